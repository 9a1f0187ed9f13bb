// The playout search that Expert runs on boards the endgame solver does not
// take, unless Expert is far ahead (alpha-beta finishes those): a tree
// search with PUCT selection whose leaves are scored by the static
// evaluation (no random playouts), backed up along the path taken. Its
// choice is checked by alpha-beta before it is played (root.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "position.h"
#include "rng.h"
#include "search.h"
#include "types.h"

namespace zorvan {

constexpr double MCTS_C_PUCT = 1.5;              // exploration weight
constexpr double MCTS_POLICY_SCALE = 250000;     // ordering points per unit of a prior's log-weight
constexpr double MCTS_POLICY_FLOOR = -3;         // the lowest log-weight: quiet moves keep a share
constexpr double MCTS_BASE_NORM = 1000;          // scale of the base component of a leaf
constexpr double MCTS_RELICOR_NORM = 80000;      // scale of the Relicor component
constexpr uint32_t MCTS_EXPAND_THRESH = 1;       // visits before a leaf grows children
constexpr double MCTS_FPU_REDUCTION = 0.2;       // an unvisited child: its parent's value less this
constexpr size_t MCTS_ARENA_BYTES = 160u << 20;  // the tree's memory budget
constexpr size_t MCTS_NODE_HEADROOM = 256;       // kept free for the last expansion
constexpr size_t MCTS_MAX_DESCENT = 512;         // longest path of one simulation
constexpr size_t MCTS_DESCENT_CHECK = 32;        // plies of a descent between clock reads
constexpr size_t EARLY_MCTS_TOP_K = 5;           // root children the early draw picks from

// A tree node keeps no position: a simulation replays the moves on its path
// from the root, which costs a few board copies, far less than the
// evaluation at its end. So a node is a few dozen bytes and the tree can
// keep growing for the whole of Expert's think time.
struct MctsNode {
    MoveCmd move;
    Side mover;  // the side that played `move`; visits and values are its
    bool expanded = false;
    bool terminal = false;      // known to end the simulation there
    int8_t terminal_value = 0;  // for the side to move, when terminal
    uint16_t child_count = 0;
    uint32_t first_child = 0;  // children sit side by side in the arena
    uint32_t simulations = 0;
    float prior = 0;
    float visits = 0;
    double value_sum = 0;  // from the mover's point of view
};

// The bytes one tree node takes in the arena.
constexpr size_t MCTS_NODE_BYTES = sizeof(MctsNode);
constexpr size_t MCTS_MAX_NODES = MCTS_ARENA_BYTES / MCTS_NODE_BYTES;

struct PlayoutLimits {
    size_t max_nodes = MCTS_MAX_NODES;
    size_t headroom = MCTS_NODE_HEADROOM;
};

// What one playout search did, for tests and tools.
struct PlayoutReport {
    size_t nodes = 0;          // the arena's size at the end
    uint64_t simulations = 0;  // recorded ones (an abandoned one is not counted)
    bool out_of_room = false;  // an expansion would not have fitted: the search stopped
    struct RootChild {
        MoveCmd move;
        double visits;
        float prior;
        double value_sum;  // the bot's
    };
    std::vector<RootChild> root;  // in candidate order
};

// One prior per move, in the moves' order, from the ordering scores of the
// side to move (killer row 0): weight exp(max(FLOOR, (score - top) / SCALE)).
// The scores span millions (a capture 1e6, a quiet move a few points), so a
// plain softmax would hand the first capture everything; the floor keeps
// every quiet move within e^3 of the best.
std::vector<float> mcts_compute_policy(const Search& s, const GameState& g,
                                       const std::vector<MoveCmd>& moves);
// tanh(base / 1000) + tanh(Relicor / 80000), clamped to [-1, 1], for `side`.
double mcts_value(const GameState& g, Side side);
// What an unvisited child is taken to be worth, given its parent's mean value
// for the side choosing: a little less than the parent, never below a loss.
// A static evaluation at the leaves makes the parent's value a fair guess
// for its children, and the reduction keeps the visited best in front.
double first_play_value(double parent_value);
// A game decided on the board, or the side to move without a move.
bool mcts_is_terminal(const GameState& g, Side side);

// Searches the candidates until the deadline of the search controls (the
// whole call's) and returns the most visited root child, or while early one
// of the best few by a weighted draw; nothing when there are no candidates.
// The tree's size is recorded in the controls' playout_nodes.
std::optional<MoveCmd> mcts_search(Search& s, const GameState& g,
                                   const std::vector<MoveCmd>& candidates, bool early, Rng& rng,
                                   const PlayoutLimits& limits = {},
                                   PlayoutReport* report = nullptr);

// The root choice's hook: the playout search with the usual limits.
std::optional<MoveCmd> playout_search(Search& s, const GameState& g,
                                      const std::vector<MoveCmd>& candidates, bool early, Rng& rng);

}  // namespace zorvan
