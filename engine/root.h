// ADA's move choice: the time budget of each difficulty, wins and seizures
// taken without searching, the book, the shaping of the candidate list, and
// which search decides, with some variety in the first turns.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "book.h"
#include "position.h"
#include "rng.h"
#include "root_search.h"
#include "search.h"
#include "types.h"

namespace zorvan {

constexpr int64_t SAFETY_MS = 80;  // kept back for returning the answer
constexpr int64_t MIN_BUDGET_MS = 2 * SAFETY_MS;
constexpr int EARLY_OPEN_MARGIN = 400;  // how far below the best an early move may score
constexpr int ENDGAME_PIECES = 5;       // boards this small go to the endgame solver
// ... and boards up to this many pieces where one side is down to
// LOPSIDED_SHIPS ships: there a full-width search finds the finish.
constexpr int LOPSIDED_PIECES = 7;
constexpr int LOPSIDED_SHIPS = 2;
// ... and boards up to this many pieces where one side has a single ship left.
constexpr int LONE_SHIP_PIECES = 9;
// No budget beyond a day: keeps deadline arithmetic far from overflow.
constexpr int64_t MAX_BUDGET_MS = 24LL * 60 * 60 * 1000;

// 1,500 ms at Easy, 7,500 at Expert, 3,500 for anything else.
int64_t default_budget_ms(int difficulty);
// The budget of one call: the difficulty's default for a limit of 0,
// otherwise the limit, at least MIN_BUDGET_MS.
int64_t call_budget_ms(int difficulty, uint64_t time_limit_ms);

// Fewer than this many milliseconds before the deadline: no exposure
// adjustment at all, or none for further candidates.
constexpr int64_t EXPOSURE_START_MS = 500;
constexpr int64_t EXPOSURE_STOP_MS = 20;

// The candidates after which the enemy cannot put the board back to one the
// bot moved from lately (a shuffle that would go round for ever); all of
// them when each one allows it, or when the bot is behind on material and a
// repetition would suit it.
std::vector<MoveCmd> without_repeats(const GameState& g, Side bot,
                                     const std::vector<MoveCmd>& candidates,
                                     const std::vector<Board>& recent);

// Expert on a level board gives its tree this share of the think time and
// alpha-beta the rest, less a reserve for checking the tree's move.
constexpr int64_t TREE_SHARE_PERCENT = 60;
constexpr int64_t CHECK_RESERVE_PERCENT = 10;
// How far below alpha-beta's best the tree's move may score: half a seized
// carrier, so only a lost carrier (or worse) overrules the tree, never a
// difference in plans that a shallow search judges less well.
constexpr int TREE_CHECK_MARGIN = SEIZE_SCORE / 2;

// Whether the tree's move stands against alpha-beta's result `checked` on
// g: it is alpha-beta's best, or a null-window look at alpha-beta's last
// depth finds it at most TREE_CHECK_MARGIN below that best. A look cut
// short by the deadline does not stand.
bool tree_move_holds(Search& s, const GameState& g, const MoveCmd& tree_move,
                     const RootResult& checked);

// Whether the endgame solver decides on this board.
bool endgame_board(const Board& b);

struct MoveChoiceInput {
    const GameState* position = nullptr;
    Side bot = Side::Player2;
    int difficulty = 2;
    uint64_t time_limit_ms = 0;
    std::optional<uint64_t> seed;                // stands in for the start time when reseeding
    const std::vector<Board>* recent = nullptr;  // boards the bot moved from lately
    bool playout = true;  // Expert's playout search; off only to compare without it
};

// The bot's move, or nothing when it has no legal move. The whole call,
// move generation and filters included, stays within the budget.
std::optional<MoveCmd> compute_best_move(Search& s, Rng& rng, const OpeningBook& book,
                                         const MoveChoiceInput& in);

}  // namespace zorvan
