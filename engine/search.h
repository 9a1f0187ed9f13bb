// The alpha-beta search: minimax with principal-variation null windows, a
// transposition table, killer and history ordering, null-move pruning,
// late-move reductions, futility pruning at Expert, extensions for Relicor
// play, and a quiescence search of captures (a side whose carrier is attacked
// first answers the threat). It always maximises for the bot's side and
// minimises for its opponent.
//
// A reduced move that beats the best so far is searched again at the full
// depth before it counts: a shallow look that misses the refuting reply must
// not choose the move. The endgame solver searches full width (no null move,
// no reductions), so that what it finds holds to its depth.
#pragma once

#include <cstdint>
#include <vector>

#include "clock.h"
#include "evaluate.h"
#include "ordering.h"
#include "position.h"
#include "tt.h"
#include "types.h"

namespace zorvan {

constexpr int MATE_THRESHOLD = 4000000;  // a root score beyond this is a forced result
constexpr int EXT_MARGIN = 8;            // no extension this many plies past the nominal depth
constexpr uint64_t MAX_NODES = 50000000;
constexpr int NULL_MOVE_R = 2;
constexpr int FUTILITY_MARGIN = 600;
constexpr int MAX_SEARCH_PLY = 128;
constexpr int QUIESCENCE_PLIES = 3;
constexpr int SEIZE_SCORE = 80000;  // plus the remaining depth
constexpr int INF = 1000000000;     // beyond every score

// What each difficulty searches with: Easy plain alpha-beta, Standard adds
// quiescence, null move, reductions and extensions, Expert futility pruning.
inline bool has_full_search(int difficulty) {
    return difficulty >= 2;
}
inline bool has_futility(int difficulty) {
    return difficulty >= 3;
}

// floor(0.5 + ln(depth) ln(i) 0.4), 0 below depth 3 or index 3, at most depth - 2.
int lmr_reduction(int depth, int i);

struct SearchControls {
    const Clock* clock = nullptr;
    int64_t deadline = 0;
    int difficulty = 2;
    Side bot = Side::Player2;
    bool abort = false;
    uint64_t nodes = 0;
    uint64_t max_nodes = MAX_NODES;
    int nominal_depth = 0;  // of the root iteration in progress
    int last_depth = 0;     // of the last iteration that counted
    uint64_t playout_nodes = 0;
    bool full_width = false;  // no null move or reductions: the endgame solver's search
};

class Search {
  public:
    explicit Search(const Clock& clock);

    struct Result {
        int score = 0;
        MoveCmd move;
    };

    // Starts a search for `bot`: the abort flag and node counter are reset.
    void begin(Side bot, int difficulty, int64_t deadline);
    void clear_tables();

    Result minimax(const GameState& g, int depth, int alpha, int beta, bool maximizing, int ply);
    int quiescence(const GameState& g, int alpha, int beta, bool maximizing, int plies, int ply);

    // Counts a node; true when the search must stop (time, nodes or an earlier stop).
    bool check_timeout();
    int64_t now() const { return ctl.clock->now_ms(); }

    // The leaf score for the bot at the search's difficulty, remembered for
    // positions met again (transpositions, and the futility test followed by
    // quiescence on the same node).
    int leaf(const GameState& g);

    void order(const std::vector<MoveCmd>& moves, const GameState& g, int row,
               std::vector<ScoredMove>& out) const {
        order_moves(moves, g, row, ctl.bot, killers_, history_, out);
    }
    // One move's ordering score, with the tables as the last search left them.
    int order_score(const MoveCmd& m, const GameState& g, int row) const {
        return move_order_score(m, g, row, ctl.bot, killers_, history_);
    }
    // The same, with `mover` as the side whose ships and carrier it weighs.
    int order_score_for(const MoveCmd& m, const GameState& g, int row, Side mover) const {
        return move_order_score(m, g, row, mover, killers_, history_);
    }

    // 1 when move m from b (giving child) is searched a ply deeper, else 0.
    int extension(const Board& b, const GameState& child, const MoveCmd& m, int depth,
                  bool maximizing, int ply, int pieces) const;

    SearchControls ctl;

  private:
    // The score of a node whose game is already over, or whose side to move
    // can end it at once; false otherwise.
    bool settled(const GameState& g, bool maximizing, int ply, int& score) const;
    bool in_danger(const Board& b, Side side) const;
    bool carrier_attacked(const Board& b, Side side) const;
    int evasions(const GameState& g, int alpha, int beta, bool maximizing, int plies, int ply);

    // Leaf scores by position: the score depends only on the pieces and the
    // side to move (for one bot side and difficulty), so an entry counts only
    // when both match exactly.
    // The 81 square bytes in whole words, so that comparing them is a few
    // word compares in every build.
    static constexpr int SQUARE_WORDS = (NSQ + 7) / 8;
    struct LeafEntry {
        uint64_t key;
        uint64_t squares[SQUARE_WORDS];
        Side to_move;
        bool used;
        int score;
    };
    static constexpr size_t LEAF_ENTRIES = size_t{1} << 12;

    TranspositionTable tt_;
    std::vector<LeafEntry> leaves_;
    KillerTable killers_;
    HistoryTable history_;
    // One move list per ply, reused so that the search does not allocate.
    std::vector<std::vector<MoveCmd>> moves_;
    std::vector<std::vector<ScoredMove>> ordered_;
    std::vector<std::vector<ScoredMove>> captures_;
};

}  // namespace zorvan
