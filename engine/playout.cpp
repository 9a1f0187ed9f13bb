#include "playout.h"

#include <algorithm>
#include <cmath>

#include "evaluate.h"
#include "movegen.h"
#include "outcome.h"

namespace zorvan {

double first_play_value(double parent_value) {
    return std::max(-1.0, parent_value - MCTS_FPU_REDUCTION);
}

std::vector<float> mcts_compute_policy(const Search& s, const GameState& g,
                                       const std::vector<MoveCmd>& moves) {
    std::vector<float> priors(moves.size(), 0.0f);
    if (moves.empty()) return priors;
    std::vector<double> scores(moves.size());
    double top = -HUGE_VAL;
    for (size_t i = 0; i < moves.size(); ++i) {
        scores[i] = s.order_score_for(moves[i], g, 0, g.to_move());
        top = std::max(top, scores[i]);
    }
    double sum = 0;
    if (std::isfinite(top)) {
        for (size_t i = 0; i < moves.size(); ++i) {
            scores[i] =
                std::exp(std::max(MCTS_POLICY_FLOOR, (scores[i] - top) / MCTS_POLICY_SCALE));
            sum += scores[i];
        }
    }
    for (size_t i = 0; i < moves.size(); ++i)
        priors[i] = sum < 1e-10 ? static_cast<float>(1.0 / moves.size())
                                : static_cast<float>(scores[i] / sum);
    return priors;
}

double mcts_value(const GameState& g, Side side) {
    const EvalParts e = eval_components(g, side);
    const double v = std::tanh(e.base / MCTS_BASE_NORM) + std::tanh(e.relicor / MCTS_RELICOR_NORM);
    return std::clamp(v, -1.0, 1.0);
}

bool mcts_is_terminal(const GameState& g, Side side) {
    return decided_winner(g.board).has_value() || get_all_moves_for_player(g, side).empty();
}

namespace {

// WebAssembly memory grows and is never handed back, so the arena is reserved
// once at full size and reused by every later search rather than reserved
// afresh (which would leave holes as other allocations settle around it).
// Engines run one call at a time (one per worker), so they share the arena.
std::vector<MctsNode>& arena_for(size_t max_nodes) {
    static std::vector<MctsNode> arena;
    arena.clear();
    if (arena.capacity() < max_nodes) {
        std::vector<MctsNode>().swap(arena);
        arena.reserve(max_nodes);
    }
    return arena;
}

Board board_after(const Board& b, const MoveCmd& m) {
    return m.kind == MoveKind::Pass ? apply_pass_move(b, m.from, m.to)
                                    : apply_move(b, m.from, m.to);
}

class Tree {
  public:
    Tree(Search& s, const PlayoutLimits& limits, std::vector<MctsNode>& arena)
        : s_(s), limits_(limits), nodes_(arena) {}

    // Children for every move of g's side to move, in the moves' order; false
    // when they would not fit in the arena.
    bool add_children(const GameState& g, const std::vector<MoveCmd>& moves) {
        if (nodes_.size() + moves.size() > limits_.max_nodes) return false;
        const std::vector<float> priors = mcts_compute_policy(s_, g, moves);
        const Side mover = g.to_move();
        for (size_t i = 0; i < moves.size(); ++i) {
            MctsNode n;
            n.move = moves[i];
            n.mover = mover;
            n.prior = priors[i];
            nodes_.push_back(n);
        }
        return true;
    }

    bool may_grow() const { return nodes_.size() + limits_.headroom <= limits_.max_nodes; }

    // PUCT over the children [first, first + count); the first on ties.
    // `parent_value` is the parent's mean value for the side choosing here.
    uint32_t select(uint32_t first, uint32_t count, double parent_visits,
                    double parent_value) const {
        const double explore = MCTS_C_PUCT * std::sqrt(std::max(parent_visits, 1.0));
        const double unvisited = first_play_value(parent_value);
        uint32_t best = first;
        double best_score = -HUGE_VAL;
        for (uint32_t i = first; i < first + count; ++i) {
            const MctsNode& c = nodes_[i];
            const double q = c.visits > 0 ? c.value_sum / c.visits : unvisited;
            const double score = q + explore * c.prior / (1 + c.visits);
            if (score > best_score) best_score = score, best = i;
        }
        return best;
    }

    Search& s_;
    const PlayoutLimits& limits_;
    std::vector<MctsNode>& nodes_;
};

// Visits, then prior, highest first; then from and to squares ascending.
bool ranks_before(const MctsNode& a, const MctsNode& b) {
    if (a.visits != b.visits) return a.visits > b.visits;
    if (a.prior != b.prior) return a.prior > b.prior;
    if (a.move.from != b.move.from) return a.move.from < b.move.from;
    return a.move.to < b.move.to;
}

}  // namespace

std::optional<MoveCmd> mcts_search(Search& s, const GameState& g,
                                   const std::vector<MoveCmd>& candidates, bool early, Rng& rng,
                                   const PlayoutLimits& limits, PlayoutReport* report) {
    if (candidates.empty()) return std::nullopt;
    std::vector<MctsNode>& arena = arena_for(limits.max_nodes);
    Tree tree(s, limits, arena);
    // The root is no node: its children come first in the arena.
    if (!tree.add_children(g, candidates)) return std::nullopt;
    const uint32_t root_count = static_cast<uint32_t>(candidates.size());
    double root_visits = 0, root_value_sum = 0;
    uint64_t simulations = 0;
    bool out_of_room = false;
    std::vector<uint32_t> path;
    std::vector<MoveCmd> moves;
    path.reserve(MCTS_MAX_DESCENT);

    // The search's node limit (far out of reach in play; small under the
    // fuzzer) caps the simulations too, whatever the clock says.
    while (!out_of_room && simulations < s.ctl.max_nodes && s.now() < s.ctl.deadline) {
        const bool may_grow = tree.may_grow();

        // Descent, replaying each chosen move on the board, with a look at
        // the clock every MCTS_DESCENT_CHECK plies.
        path.clear();
        Board board = g.board;
        uint32_t first = 0, count = root_count;
        double parent_visits = root_visits;
        double parent_value = root_visits > 0 ? root_value_sum / root_visits : 0;
        bool late = false;
        while (path.size() < MCTS_MAX_DESCENT) {
            if (path.size() % MCTS_DESCENT_CHECK == MCTS_DESCENT_CHECK - 1 &&
                s.now() >= s.ctl.deadline) {
                late = true;
                break;
            }
            if (count == 0) break;
            const uint32_t next = tree.select(first, count, parent_visits, parent_value);
            path.push_back(next);
            const MctsNode& n = arena[next];
            board = board_after(board, n.move);
            first = n.first_child;
            count = n.expanded ? n.child_count : 0;
            parent_visits = n.visits;
            // n's value is its mover's; its children are chosen by the side to move
            const double mean = n.visits > 0 ? n.value_sum / n.visits : 0;
            parent_value = board.to_move == n.mover ? mean : -mean;
        }
        if (late) break;  // the half-done simulation is not recorded

        // The leaf's value for its side to move.
        MctsNode& leaf = arena[path.back()];
        const Side side = board.to_move;
        double value;
        if (leaf.terminal) {
            value = leaf.terminal_value;
        } else {
            const GameState at(board);
            const std::optional<Side> winner = decided_winner(at.board);
            if (!winner) get_all_moves_for_player(at, side, moves);
            if (winner || moves.empty()) {
                leaf.terminal = true;
                leaf.terminal_value = !winner ? 0 : *winner == side ? 1 : -1;
                value = leaf.terminal_value;
            } else {
                if (may_grow && leaf.simulations >= MCTS_EXPAND_THRESH && !leaf.expanded) {
                    const uint32_t children = static_cast<uint32_t>(arena.size());
                    if (!tree.add_children(at, moves)) {
                        out_of_room = true;
                        break;
                    }
                    // add_children never reallocates, so `leaf` still stands.
                    leaf.expanded = true;
                    leaf.first_child = children;
                    leaf.child_count = static_cast<uint16_t>(moves.size());
                }
                // The evaluation is the bot's own (it weighs the bot's
                // Relicor far more closely than the enemy's), so it is read
                // for the bot and turned to the side to move; each side's
                // own reading would not be comparable across plies.
                const double for_bot = mcts_value(at, s.ctl.bot);
                value = side == s.ctl.bot ? for_bot : -for_bot;
            }
        }

        // Backup: each node takes the value from its mover's side. Sides
        // usually alternate, but after the other side's last ship is taken
        // the mover stays to move.
        for (size_t i = path.size(); i-- > 0;) {
            MctsNode& n = arena[path[i]];
            n.value_sum += n.mover == side ? value : -value;
            n.visits += 1;
            n.simulations += 1;
        }
        root_visits += 1;
        // the root's children are the bot's moves: their values are the bot's
        root_value_sum += side == s.ctl.bot ? value : -value;
        ++simulations;
    }
    s.ctl.playout_nodes = arena.size();

    if (report) {
        report->nodes = arena.size();
        report->simulations = simulations;
        report->out_of_room = out_of_room;
        report->root.clear();
        for (uint32_t i = 0; i < root_count; ++i)
            report->root.push_back(
                {arena[i].move, arena[i].visits, arena[i].prior, arena[i].value_sum});
    }

    uint32_t best = 0;
    for (uint32_t i = 1; i < root_count; ++i)
        if (arena[i].visits > arena[best].visits) best = i;
    if (!early || root_count < 2) return arena[best].move;

    std::vector<const MctsNode*> ranked;
    for (uint32_t i = 0; i < root_count; ++i) ranked.push_back(&arena[i]);
    std::sort(ranked.begin(), ranked.end(),
              [](const MctsNode* a, const MctsNode* b) { return ranks_before(*a, *b); });
    const size_t keep = std::min(ranked.size(), EARLY_MCTS_TOP_K);
    return ranked[rng.weighted_below(keep)]->move;
}

std::optional<MoveCmd> playout_search(Search& s, const GameState& g,
                                      const std::vector<MoveCmd>& candidates, bool early,
                                      Rng& rng) {
    return mcts_search(s, g, candidates, early, rng);
}

}  // namespace zorvan
