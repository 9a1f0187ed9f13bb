// The searches run from the root: iterative deepening over the root
// candidates, the endgame solver, and the full ranking of every root move.
#pragma once

#include <vector>

#include "ordering.h"
#include "position.h"
#include "search.h"

namespace zorvan {

struct RootResult {
    MoveCmd best;
    int score = 0;
    // Every candidate's score in the last iteration that counted (empty when
    // none did): exact for the first and for re-searched candidates, a
    // null-window bound for the rest.
    std::vector<ScoredMove> scores;
};

// Iterative deepening over candidates already ordered, for up to 64 plies
// (3 at Easy). A move that brings the captured Relicor home or seizes the
// enemy's is returned at once. Only complete iterations count; with none,
// the first candidate stands.
//
// With an open margin, every candidate that scores within that margin of the
// best gets an exact score, not just a bound: later candidates are tested
// against the best score less the margin instead of against the best score.
RootResult root_search(Search& s, const GameState& g, const std::vector<MoveCmd>& candidates,
                       int open_margin = 0);

// For boards of five pieces or fewer: clears the tables, orders the
// candidates and deepens to 24 plies at any difficulty, full width (no null
// move, no reductions) so that a win or loss it reports is one it saw.
RootResult endgame_solver(Search& s, const GameState& g, const std::vector<MoveCmd>& candidates);

// Every root move of `bot` with an exact score, best first, for offline tools.
// The search stops at `deadline`; passes are dropped while the board is
// undeveloped and moves that would hang the bot's carrier are filtered out.
std::vector<ScoredMove> rank_root_moves(Search& s, const GameState& g, Side bot, int difficulty,
                                        int64_t deadline);

}  // namespace zorvan
