/*
 * Decides from the board whether a game is over or a move would end it. The move tests read the
 * board as it stands before the move, so call them ahead of apply_move. wins_at_once judges one
 * given move, while wins_in_one answers for a whole side without going through its move list; a
 * new way to win belongs in both.
 */
#include "outcome.h"

#include "exchange.h"
#include "topology.h"

namespace zorvan {

std::optional<Side> decided_winner(const Board& b) {
    const Piece hub = b.at(CENTER);
    if (hub.present() && hub.enemy_relicor()) return hub.player();
    const bool p1 = b.side(Side::Player1).any(), p2 = b.side(Side::Player2).any();
    // Two empty fleets compare equal, so neither side wins.
    if (p1 != p2) return p1 ? Side::Player1 : Side::Player2;
    return std::nullopt;
}

bool brings_relicor_home(const Board& b, const MoveCmd& m) {
    return m.to == CENTER && b.at(m.from).enemy_relicor();
}

bool seizes_relicor(const Board& b, const MoveCmd& m) {
    return m.capture && b.at(m.to).own_relicor();
}

bool seizes_on_hub(const Board& b, const MoveCmd& m) {
    return m.to == CENTER && seizes_relicor(b, m);
}

bool takes_last_ship(const Board& b, const MoveCmd& m) {
    // The fleet is counted before the capture, so a count of 1 is the victim itself.
    return m.capture && b.side(b.at(m.to).player()).count() == 1;
}

bool wins_at_once(const Board& b, const MoveCmd& m) {
    return brings_relicor_home(b, m) || seizes_on_hub(b, m) || takes_last_ship(b, m);
}

bool wins_in_one(const GameState& g, Side side) {
    const Board& b = g.board;
    const Side enemy = other(side);
    const BB theirs = b.side(enemy);
    if (theirs.none()) return false;

    // The captured Relicor onto the hub, by a move or by a pass to a ship there.
    const Piece hub = b.at(CENTER);
    const bool own_ship_on_hub = hub.present() && hub.player() == side;
    const BB holders = b.side(side) & b.enemy_relicor;
    bool home = false;
    for_each_sq(holders, [&](Sq h) {
        if (home) return;
        const ValidMoves& vm = g.valid_moves(h);
        // A holder already on the hub counts too. An own ship there keeps the hub out of the move
        // set, so that case is tested as a pass below.
        if ((vm.quiet | vm.captures).has(CENTER) || h == CENTER)
            home = true;
        else if (own_ship_on_hub && !b.pass_blocked[idx(side)] &&
                 topology().adjacent_bb[h].has(CENTER))
            home = true;
    });
    if (home) return true;

    // Their own Relicor's carrier taken on the hub.
    if (hub.present() && hub.player() == enemy && hub.own_relicor() &&
        attackers_of(b, CENTER, side).any())
        return true;

    // Their last ship taken.
    return theirs.count() == 1 && attackers_of(b, first_sq(theirs), side).any();
}

}  // namespace zorvan
