/*
 * Builds destination sets as bitboards from the occupied squares and the fixed topology tables.
 * piece_moves gives one piece's quiet moves and captures, pass_targets its handovers, and
 * perft_from plays both on board copies. count_for reaches the same totals by piece kind, and
 * perft takes its last ply from it, so a change to a movement rule must go into both piece_moves
 * and count_for. The move list of a side reads the position's memo instead.
 */
#include "movegen.h"

#include "slides.h"
#include "topology.h"

namespace zorvan {

namespace {

// Inlined into perft; everything else calls generate_moves.
ZORVAN_INLINE ValidMoves piece_moves(const Board& b, Sq s, const Topology& t) {
    const Piece p = b.at(s);
    if (!p.present()) return {};
    const BB occ = b.occupied();
    const BB enemy = b.side(other(p.player()));

    BB reach;  // steps and slides: empty squares and the first piece of each ray
    BB jumps;  // Cannon targets beyond a platform
    BB cannon_quiet;
    if (p.star()) {
        // A Star slides along every ray whatever its type.
        reach = radial_slide(s, occ) | circular_slide(s, occ);
    } else {
        switch (p.type()) {
            case PType::Bear:
                reach = t.adjacent_bb[s];
                // The two-step squares are open only until the Bear has moved. Neither set looks
                // at occ, so a piece standing between does not block the longer step.
                if (!p.has_moved()) reach |= t.two_step_bb[s];
                break;
            case PType::Dragon:
                reach = t.two_step_bb[s];
                break;
            case PType::Judge:
                reach = radial_slide(s, occ) | t.circular_bb[s];
                break;
            case PType::Cruiser:
                reach = circular_slide(s, occ) | t.radial_bb[s];
                break;
            case PType::Cannon: {
                const Reach r = cannon_radial(s, occ), c = cannon_circular(s, occ);
                // Quiet squares and targets stay apart because a target must never become a quiet
                // move; cannon_quiet also skips the occupancy mask below.
                cannon_quiet = r.quiet | c.quiet;
                jumps = r.target | c.target;
                break;
            }
        }
        // A supernova adds the Judge's reach from the hub to its own.
        if (s == CENTER && p.carrier()) reach |= radial_slide(CENTER, occ);
    }
    // reach can hold pieces of either side, so the masks sort it: with three empty squares, one
    // own piece and one enemy in reach, the result is three quiet moves and one capture.
    return {(reach & ~occ) | cannon_quiet, (reach | jumps) & enemy};
}

ZORVAN_INLINE BB pass_targets(const Board& b, Sq s, const Topology& t) {
    const Piece p = b.at(s);
    // A receiver that already carries a Relicor is not ruled out here.
    if (!p.present() || !p.carrier() || b.pass_blocked[idx(p.player())]) return BB();
    return t.adjacent_bb[s] & b.side(p.player());
}

// Counted by piece kind, without listing: every destination that is not an
// own piece is a move or a capture.
ZORVAN_INLINE uint64_t count_for(const Board& b, Side side, const Topology& t) {
    const BB own = b.side(side), occ = b.occupied(), not_own = ~own;
    BB plain = own & ~b.stars();
    uint64_t n = 0;
    // A supernova's merged reach is generated in full.
    const Piece hub = b.at(CENTER);
    // A star on the hub is left to the star loop, since its slides already include the radial
    // reach.
    if (hub.present() && hub.player() == side && hub.carrier() && !hub.star()) {
        const ValidMoves vm = piece_moves(b, CENTER, t);
        n += vm.quiet.count() + vm.captures.count();
        plain &= ~BB::square(CENTER);
    }
    for_each_sq(plain & b.by_type[idx(PType::Bear)], [&](Sq s) {
        BB reach = t.adjacent_bb[s];
        if (!b.moved.has(s)) reach |= t.two_step_bb[s];
        n += (reach & not_own).count();
    });
    for_each_sq(plain & b.by_type[idx(PType::Dragon)],
                [&](Sq s) { n += (t.two_step_bb[s] & not_own).count(); });
    for_each_sq(plain & b.by_type[idx(PType::Judge)],
                [&](Sq s) { n += ((radial_slide(s, occ) | t.circular_bb[s]) & not_own).count(); });
    for_each_sq(plain & b.by_type[idx(PType::Cruiser)],
                [&](Sq s) { n += ((circular_slide(s, occ) | t.radial_bb[s]) & not_own).count(); });
    for_each_sq(plain & b.by_type[idx(PType::Cannon)], [&](Sq s) {
        const Reach r = cannon_radial(s, occ), c = cannon_circular(s, occ);
        // This agrees with piece_moves as long as targets are occupied squares, because not_own
        // also lets empty ones through.
        n += (r.quiet | c.quiet | ((r.target | c.target) & not_own)).count();
    });
    for_each_sq(own & b.stars(), [&](Sq s) {
        n += ((radial_slide(s, occ) | circular_slide(s, occ)) & not_own).count();
    });
    // A piece holding both Relicors is visited once, so each neighbour counts as one pass, as in
    // pass_targets.
    if (!b.pass_blocked[idx(side)])
        for_each_sq(own & (b.own_relicor | b.enemy_relicor),
                    [&](Sq s) { n += (t.adjacent_bb[s] & own).count(); });
    return n;
}

// depth must be at least 1; perft itself answers for 0 and below. A won position does not end the
// walk, which goes on to full depth, and a side without moves adds nothing.
uint64_t perft_from(const Board& b, int depth, const Topology& t) {
    const Side side = b.to_move;
    uint64_t nodes = 0;
    // The last ply is counted, not played.
    if (depth == 1) return count_for(b, side, t);
    for_each_sq(b.side(side), [&](Sq from) {
        const ValidMoves vm = piece_moves(b, from, t);
        for_each_sq(vm.quiet | vm.captures,
                    [&](Sq to) { nodes += perft_from(apply_move(b, from, to), depth - 1, t); });
        for_each_sq(pass_targets(b, from, t), [&](Sq to) {
            nodes += perft_from(apply_pass_move(b, from, to), depth - 1, t);
        });
    });
    return nodes;
}

}  // namespace

ValidMoves generate_moves(const Board& b, Sq s) {
    return piece_moves(b, s, topology());
}

BB get_pass_targets(const Board& b, Sq s) {
    return pass_targets(b, s, topology());
}

std::vector<MoveCmd> get_all_moves_for_player(const GameState& g, Side side) {
    std::vector<MoveCmd> moves;
    moves.reserve(64);
    get_all_moves_for_player(g, side, moves);
    return moves;
}

void get_all_moves_for_player(const GameState& g, Side side, std::vector<MoveCmd>& moves) {
    moves.clear();
    for_each_sq(g.board.side(side), [&](Sq from) {
        const ValidMoves& vm = g.valid_moves(from);
        const auto add = [&](MoveKind kind, bool capture) {
            // kind and capture are copied because they are parameters of add and end when it
            // returns; from and moves outlive the loops, so references to them are enough.
            return [&, kind, capture](Sq to) {
                moves.push_back(
                    {kind, static_cast<uint8_t>(from), static_cast<uint8_t>(to), capture});
            };
        };
        for_each_sq(vm.quiet, add(MoveKind::Move, false));
        for_each_sq(vm.captures, add(MoveKind::Move, true));
        for_each_sq(get_pass_targets(g.board, from), add(MoveKind::Pass, false));
    });
}

uint64_t count_moves(const Board& b, Side side) {
    return count_for(b, side, topology());
}

uint64_t perft(const Board& b, int depth) {
    return depth <= 0 ? 1 : perft_from(b, depth, topology());
}

}  // namespace zorvan
