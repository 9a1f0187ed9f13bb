#include "root_search.h"

#include <cstdlib>

#include "development.h"
#include "evaluate.h"
#include "movegen.h"
#include "outcome.h"

namespace zorvan {

namespace {

enum class RootMode { Main, Endgame, Rank };

constexpr int ROOT_MAX_DEPTH = 64;
constexpr int ENDGAME_MAX_DEPTH = 24;
// Easy looks three plies ahead. Its leaf score already weighs every
// exchange on the board, so at four plies it played almost as well as
// Standard does in the same time.
constexpr int EASY_DEPTH_LIMIT = 3;
constexpr int64_t CANDIDATE_RESERVE_MS = 30;  // kept in hand before another root candidate

// Whether the root takes this candidate without searching on.
bool returned_at_once(const Search& s, const GameState& g, const MoveCmd& m, RootMode mode) {
    const Board& b = g.board;
    if (mode == RootMode::Rank) return false;
    if (brings_relicor_home(b, m)) return true;
    if (mode == RootMode::Endgame || !seizes_relicor(b, m)) return false;
    // A seize that hands the enemy a win on its next move is searched like any other.
    return seizes_on_hub(b, m) || !wins_in_one(apply(g, m), other(s.ctl.bot));
}

RootResult deepen(Search& s, const GameState& g, std::vector<MoveCmd> order, RootMode mode,
                  int max_depth, int open_margin = 0) {
    RootResult result;
    if (order.empty()) return result;
    result.best = order.front();
    const bool depth_limited = mode != RootMode::Endgame && !has_full_search(s.ctl.difficulty);

    for (int d = 1; d <= max_depth; ++d) {
        if (s.ctl.abort || s.now() > s.ctl.deadline) break;
        if (depth_limited && d > EASY_DEPTH_LIMIT) break;
        s.ctl.nominal_depth = d;

        int alpha = -INF;
        const int beta = INF;
        int best_score = -INF;
        MoveCmd best = order.front();
        std::vector<ScoredMove> scores;
        bool complete = true;
        for (size_t i = 0; i < order.size(); ++i) {
            const MoveCmd m = order[i];
            if (i > 0 && s.ctl.deadline - s.now() < CANDIDATE_RESERVE_MS) {
                complete = false;
                break;
            }
            if (returned_at_once(s, g, m, mode)) {
                result.best = m;
                return result;
            }
            const GameState child = apply(g, m);
            int score;
            if (mode == RootMode::Rank) {
                score = s.minimax(child, d - 1, -INF, INF, false, 1).score;
            } else if (i == 0) {
                score = s.minimax(child, d - 1, alpha, beta, false, 1).score;
            } else {
                // Does it beat the best so far (less the open margin, if any)?
                // A window just above that can say yes; one just below it
                // could only say "no worse".
                const int floor = open_margin > 0 ? alpha - open_margin - 1 : alpha;
                score = s.minimax(child, d - 1, floor, floor + 1, false, 1).score;
                if (score > floor && score < beta && !s.ctl.abort)
                    score = s.minimax(child, d - 1, floor, beta, false, 1).score;
            }
            if (s.ctl.abort) {
                complete = false;
                break;
            }
            scores.push_back({m, score});
            if (mode != RootMode::Rank && score > alpha) alpha = score;
            if (score > best_score) best_score = score, best = m;
        }
        if (!complete) break;

        s.ctl.last_depth = d;
        if (mode == RootMode::Rank) {
            sort_scored(scores);
            for (size_t i = 0; i < scores.size(); ++i) order[i] = scores[i].move;
        } else {
            for (size_t i = 0; i < order.size(); ++i)
                if (order[i] == best) {
                    order.erase(order.begin() + static_cast<long>(i));
                    break;
                }
            order.insert(order.begin(), best);
        }
        result = {best, best_score, std::move(scores)};
        if (std::abs(best_score) > MATE_THRESHOLD) break;
    }
    return result;
}

std::vector<MoveCmd> ordered(const Search& s, const GameState& g,
                             const std::vector<MoveCmd>& moves) {
    std::vector<ScoredMove> scored;
    s.order(moves, g, 0, scored);
    std::vector<MoveCmd> out;
    for (const ScoredMove& m : scored) out.push_back(m.move);
    return out;
}

}  // namespace

RootResult root_search(Search& s, const GameState& g, const std::vector<MoveCmd>& candidates,
                       int open_margin) {
    return deepen(s, g, candidates, RootMode::Main, ROOT_MAX_DEPTH, open_margin);
}

RootResult endgame_solver(Search& s, const GameState& g, const std::vector<MoveCmd>& candidates) {
    s.clear_tables();
    s.ctl.abort = false;
    s.ctl.full_width = true;
    RootResult r = deepen(s, g, ordered(s, g, candidates), RootMode::Endgame, ENDGAME_MAX_DEPTH);
    s.ctl.full_width = false;
    return r;
}

std::vector<ScoredMove> rank_root_moves(Search& s, const GameState& g, Side bot, int difficulty,
                                        int64_t deadline) {
    s.begin(bot, difficulty, deadline);
    std::vector<MoveCmd> moves = get_all_moves_for_player(g, bot);
    if (moves.empty()) return {};
    if (count_unmoved(g.board) >= EARLY_NOISE_UNMOVED) moves = without_passes(moves);
    moves = filter_carrier_hangs(g, bot, moves);
    s.clear_tables();
    return deepen(s, g, ordered(s, g, moves), RootMode::Rank, ROOT_MAX_DEPTH).scores;
}

}  // namespace zorvan
