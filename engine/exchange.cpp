#include "exchange.h"

#include <algorithm>

#include "movegen.h"
#include "slides.h"
#include "topology.h"

namespace zorvan {

// Scans outward from the target along each kind of attack instead of
// generating every piece's moves; only a supernova on the hub, whose merged
// reach the scans cannot express, gets full move generation.
BB attackers_of(const Board& b, Sq target, Side side) {
    const Piece victim = b.at(target);
    if (!victim.present() || victim.player() == side) return BB();
    const Topology& t = topology();
    const BB occ = b.occupied();
    const BB mine = b.side(side);
    const BB stars = b.stars();
    const BB plain = mine & ~stars;
    const BB bears = b.by_type[idx(PType::Bear)] & plain;
    const BB dragons = b.by_type[idx(PType::Dragon)] & plain;
    const BB judges = b.by_type[idx(PType::Judge)];
    const BB cannons = b.by_type[idx(PType::Cannon)] & plain;
    const BB cruisers = b.by_type[idx(PType::Cruiser)];

    BB found = (t.radial_bb[target] & (bears | (cruisers & plain))) |
               (t.circular_bb[target] & (bears | (judges & plain))) |
               (t.two_step_bb[target] & (dragons | (bears & ~b.moved)));
    // Each scan runs only when the side has a piece that attacks that way.
    if ((mine & (judges | stars)).any())
        found |= radial_slide(target, occ) & mine & (judges | stars);
    if ((mine & (cruisers | stars)).any())
        found |= circular_slide(target, occ) & mine & (cruisers | stars);
    if (cannons.any())
        found |=
            (cannon_radial(target, occ).target | cannon_circular(target, occ).target) & cannons;

    const Piece hub = b.at(CENTER);
    if (hub.present() && hub.player() == side && hub.carrier() && !hub.star() &&
        generate_moves(b, CENTER).captures.has(target))
        found |= BB::square(CENTER);
    return found;
}

int count_guards(const Board& b, Sq s, Side side) {
    const Piece p = b.at(s);
    if (!p.present() || p.player() != side) return 0;
    // Hand the piece to the enemy and count who could then take it.
    Board flipped = b;
    flipped.remove(s);
    flipped.put(s, Piece{static_cast<uint8_t>(p.bits ^ Piece::OWNER)});
    return count_attackers(flipped, s, side);
}

int see(const Board& b, Sq from, Sq target) {
    if (!b.at(from).present() || !b.at(target).present()) return 0;
    Board scratch = b;
    int gain[NSQ + 1];
    int depth = 0;
    gain[0] = piece_val(scratch.at(target).type());
    Side capturing = other(scratch.at(from).player());
    scratch.move_piece(from, target);
    for (;;) {
        const BB attackers = attackers_of(scratch, target, capturing);
        if (attackers.none()) break;
        // The cheapest attacker recaptures; ties go to the lowest square.
        Sq cheapest = -1;
        int cheapest_val = 0;
        for_each_sq(attackers, [&](Sq a) {
            const int v = piece_val(scratch.at(a).type());
            if (cheapest < 0 || v < cheapest_val) cheapest = a, cheapest_val = v;
        });
        ++depth;
        gain[depth] = piece_val(scratch.at(target).type()) - gain[depth - 1];
        scratch.move_piece(cheapest, target);
        capturing = other(capturing);
    }
    for (int d = depth - 1; d >= 0; --d) gain[d] = std::min(gain[d], -gain[d + 1]);
    return gain[0];
}

int best_see_against(const Board& b, Sq s, Side side) {
    // No exchange wins more than the piece on s, so one that wins all of it ends the search.
    const int most = b.at(s).present() ? piece_val(b.at(s).type()) : 0;
    int best = 0;
    for_each_sq(attackers_of(b, s, side), [&](Sq a) {
        if (best < most) best = std::max(best, see(b, a, s));
    });
    return best;
}

}  // namespace zorvan
