#include "movegen.h"

#include "slides.h"
#include "topology.h"

namespace zorvan {

ValidMoves generate_moves(const Board& b, Sq s) {
    const Piece p = b.at(s);
    if (!p.present()) return {};
    const Topology& t = topology();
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
                cannon_quiet = r.quiet | c.quiet;
                jumps = r.target | c.target;
                break;
            }
        }
        // A supernova adds the Judge's reach from the hub to its own.
        if (s == CENTER && p.carrier()) reach |= radial_slide(CENTER, occ);
    }
    return {(reach & ~occ) | cannon_quiet, (reach | jumps) & enemy};
}

BB get_pass_targets(const Board& b, Sq s) {
    const Piece p = b.at(s);
    if (!p.present() || !p.carrier() || b.pass_blocked[idx(p.player())]) return BB();
    return topology().adjacent_bb[s] & b.side(p.player());
}

std::vector<MoveCmd> get_all_moves_for_player(const GameState& g, Side side) {
    std::vector<MoveCmd> moves;
    moves.reserve(64);
    for_each_sq(g.board.side(side), [&](Sq from) {
        const ValidMoves& vm = g.valid_moves(from);
        const auto add = [&](MoveKind kind, bool capture) {
            return [&, kind, capture](Sq to) {
                moves.push_back(
                    {kind, static_cast<uint8_t>(from), static_cast<uint8_t>(to), capture});
            };
        };
        for_each_sq(vm.quiet, add(MoveKind::Move, false));
        for_each_sq(vm.captures, add(MoveKind::Move, true));
        for_each_sq(get_pass_targets(g.board, from), add(MoveKind::Pass, false));
    });
    return moves;
}

uint64_t perft(const Board& b, int depth) {
    if (depth <= 0) return 1;
    const Side side = b.to_move;
    uint64_t nodes = 0;
    // The last ply is counted, not played.
    if (depth == 1) {
        for_each_sq(b.side(side), [&](Sq from) {
            const ValidMoves vm = generate_moves(b, from);
            nodes += vm.quiet.count() + vm.captures.count() + get_pass_targets(b, from).count();
        });
        return nodes;
    }
    for_each_sq(b.side(side), [&](Sq from) {
        const ValidMoves vm = generate_moves(b, from);
        for_each_sq(vm.quiet | vm.captures,
                    [&](Sq to) { nodes += perft(apply_move(b, from, to), depth - 1); });
        for_each_sq(get_pass_targets(b, from),
                    [&](Sq to) { nodes += perft(apply_pass_move(b, from, to), depth - 1); });
    });
    return nodes;
}

}  // namespace zorvan
