#include "root.h"

#include <algorithm>
#include <cstdlib>

#include "development.h"
#include "evaluate.h"
#include "exchange.h"
#include "movegen.h"
#include "outcome.h"
#include "playout.h"
#include "root_search.h"
#include "tt.h"

namespace zorvan {

namespace {

// Raises candidates that keep the own carrier covered and lowers those that
// leave it exposed, the more so the nearer the hub it stands.
void adjust_for_exposure(Search& s, const GameState& g, std::vector<ScoredMove>& candidates) {
    const Board& b = g.board;
    const Side bot = s.ctl.bot, enemy = other(bot);
    if (s.ctl.deadline - s.now() <= EXPOSURE_START_MS) return;
    const Sq c = native_carrier(b, bot);
    if (c == NO_SQ) return;
    const int a0 = count_attackers(b, c, enemy);
    const int g0 = count_guards(b, c, bot);
    const int r = ring_of(c);
    bool out_of_time = false;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (i > 0 && !out_of_time) out_of_time = s.ctl.deadline - s.now() < EXPOSURE_STOP_MS;
        if (out_of_time) break;
        const MoveCmd& m = candidates[i].move;
        if (m.from == c) continue;
        const Board after = m.kind == MoveKind::Pass ? apply_pass_move(b, m.from, m.to)
                                                     : apply_move(b, m.from, m.to);
        const int a1 = count_attackers(after, c, enemy);
        const int g1 = count_guards(after, c, bot);
        int adjust = 0;
        if (a0 > 0) {
            if (a1 == 0)
                adjust += 1000000;
            else if (a1 < a0)
                adjust += 500000;
            else if (a1 == a0 && !m.capture)
                adjust -= 400000;
        }
        if (a1 > a0) adjust -= a1 * 500000;
        if (m.capture && g1 < g0 && a0 > 0) adjust -= 200000;
        if (r <= 1 && g1 == 0) adjust -= 700000;
        if (r == 0 && a1 > 0) adjust -= 3000000;
        if (r <= 2 && g1 < 2) adjust -= 200000;
        if (r <= 3 && g1 < 3) {
            if (r <= 1 && g1 <= 1) adjust -= 400000;
            if (r <= 2 && g1 == 0) adjust -= 300000;
        }
        candidates[i].score += adjust;
    }
    sort_scored(candidates);
}

// While early, one of the moves scoring within EARLY_OPEN_MARGIN of the best,
// the better ones more often.
MoveCmd early_pick(std::vector<ScoredMove> scores, Rng& rng) {
    sort_scored(scores);
    size_t count = 1;
    while (count < scores.size() && scores[count].score >= scores[0].score - EARLY_OPEN_MARGIN)
        ++count;
    return scores[rng.weighted_below(count)].move;
}

}  // namespace

namespace {

bool same_board(const Board& a, const Board& b) {
    if (a.to_move != b.to_move || a.pass_blocked[0] != b.pass_blocked[0] ||
        a.pass_blocked[1] != b.pass_blocked[1])
        return false;
    for (Sq s = 0; s < NSQ; ++s)
        if (a.at(s).bits != b.at(s).bits) return false;
    return true;
}

int fleet_value(const Board& b, Side side) {
    int sum = 0;
    for_each_sq(b.side(side), [&](Sq s) { sum += piece_val(b.at(s).type()); });
    return sum;
}

}  // namespace

std::vector<MoveCmd> without_repeats(const GameState& g, Side bot,
                                     const std::vector<MoveCmd>& candidates,
                                     const std::vector<Board>& recent) {
    if (recent.empty() || candidates.size() < 2) return candidates;
    if (fleet_value(g.board, bot) < fleet_value(g.board, other(bot))) return candidates;
    std::vector<MoveCmd> kept;
    std::vector<MoveCmd> replies;
    for (const MoveCmd& m : candidates) {
        const GameState after = apply(g, m);
        bool repeats = false;
        if (!decided_winner(after.board)) {
            get_all_moves_for_player(after, after.to_move(), replies);
            for (size_t i = 0; i < replies.size() && !repeats; ++i) {
                const Board back = apply(after, replies[i]).board;
                for (const Board& r : recent) repeats = repeats || same_board(back, r);
            }
        }
        if (!repeats) kept.push_back(m);
    }
    return kept.empty() ? candidates : kept;
}

bool endgame_board(const Board& b) {
    const int n = b.piece_count();
    if (n <= ENDGAME_PIECES) return true;
    const int fewest = std::min(b.side(Side::Player1).count(), b.side(Side::Player2).count());
    return (n <= LOPSIDED_PIECES && fewest <= LOPSIDED_SHIPS) ||
           (n <= LONE_SHIP_PIECES && fewest <= 1);
}

int64_t default_budget_ms(int difficulty) {
    return difficulty == 1 ? 1500 : difficulty == 3 ? 7500 : 3500;
}

int64_t call_budget_ms(int difficulty, uint64_t time_limit_ms) {
    if (time_limit_ms == 0) return default_budget_ms(difficulty);
    if (time_limit_ms > static_cast<uint64_t>(MAX_BUDGET_MS)) return MAX_BUDGET_MS;
    return std::max(static_cast<int64_t>(time_limit_ms), MIN_BUDGET_MS);
}

bool tree_move_holds(Search& s, const GameState& g, const MoveCmd& tree_move,
                     const RootResult& checked) {
    if (tree_move == checked.best || checked.scores.empty()) return true;
    const int floor = checked.score - TREE_CHECK_MARGIN;
    const int depth = std::max(1, s.ctl.last_depth);
    const int score = s.minimax(apply(g, tree_move), depth - 1, floor - 1, floor, false, 1).score;
    return !s.ctl.abort && score >= floor;
}

namespace {

// Alpha-beta's choice among the candidates, ordered with the exposure
// adjustment; while early every move within the open margin of the best is
// scored exactly, so that the early draw knows how far below it each one is.
RootResult alpha_beta(Search& s, const GameState& g, const std::vector<MoveCmd>& candidates,
                      bool early) {
    s.clear_tables();
    std::vector<ScoredMove> scored;
    s.order(candidates, g, 0, scored);
    adjust_for_exposure(s, g, scored);
    std::vector<MoveCmd> ordered;
    for (const ScoredMove& m : scored) ordered.push_back(m.move);
    return root_search(s, g, ordered, early ? EARLY_OPEN_MARGIN : 0);
}

// Expert on a level board. The tree weighs quiet plans better than
// alpha-beta does, but its static leaves can miss a short tactic against a
// carrier. So the tree chooses with most of the time, alpha-beta searches
// the same candidates with the rest, and the tree's move stands unless it
// is found losing far more than alpha-beta's best (see tree_move_holds).
std::optional<MoveCmd> checked_tree_move(Search& s, const GameState& g,
                                         const std::vector<MoveCmd>& candidates, bool early,
                                         Rng& rng) {
    const int64_t start = s.now(), deadline = s.ctl.deadline, span = deadline - start;
    s.ctl.deadline = start + span * TREE_SHARE_PERCENT / 100;
    const std::optional<MoveCmd> tree = playout_search(s, g, candidates, early, rng);
    // The check's own look is kept out of alpha-beta's time.
    s.ctl.deadline = deadline - span * CHECK_RESERVE_PERCENT / 100;
    s.ctl.abort = false;
    const RootResult checked = alpha_beta(s, g, candidates, false);
    s.ctl.deadline = deadline;
    s.ctl.abort = false;
    if (!tree) return checked.best;
    return tree_move_holds(s, g, *tree, checked) ? *tree : checked.best;
}

}  // namespace

std::optional<MoveCmd> compute_best_move(Search& s, Rng& rng, const OpeningBook& book,
                                         const MoveChoiceInput& in) {
    const GameState& g = *in.position;
    const Board& b = g.board;
    const Side bot = in.bot;

    // The deadline comes first: everything below counts against the budget.
    const int64_t start = s.now();
    const uint64_t start_wall = static_cast<uint64_t>(s.ctl.clock->wall_ms());
    s.begin(bot, in.difficulty,
            start + call_budget_ms(in.difficulty, in.time_limit_ms) - SAFETY_MS);

    const std::vector<MoveCmd> moves = get_all_moves_for_player(g, bot);
    if (moves.empty()) return std::nullopt;
    if (moves.size() == 1) return moves.front();

    // The Relicor home, the enemy's carrier taken on the hub, or its last
    // ship taken: the game is won, whatever else is on the board.
    for (const MoveCmd& m : moves)
        if (wins_at_once(b, m)) return m;

    rng.reseed(in.seed ? *in.seed : start_wall, tt_key(b));
    const int unmoved = count_unmoved(b);
    const bool early = unmoved >= EARLY_NOISE_UNMOVED;

    if (const auto m = book_move(book, g, moves, early, rng)) return m;

    // Develop before passing; the threshold varies the turn of the first pass.
    const int opening_threshold = EARLY_NOISE_UNMOVED + static_cast<int>(rng.below(5));
    std::vector<MoveCmd> candidates = unmoved >= opening_threshold ? without_passes(moves) : moves;
    candidates = filter_carrier_hangs(g, bot, candidates);
    if (in.recent) candidates = without_repeats(g, bot, candidates, *in.recent);

    // Seize the enemy's Relicor when it is safe to, and when the enemy cannot
    // answer by winning on the spot.
    for (const MoveCmd& m : candidates)
        if (seizes_relicor(b, m) && !wins_in_one(apply(g, m), other(bot))) return m;

    if (endgame_board(b)) return endgame_solver(s, g, candidates).best;

    // Far ahead, Expert finishes the game by alpha-beta: the tree's leaf
    // values are flat by then, and the steps that close the net are worth
    // too little in them to be told apart.
    if (in.difficulty >= 3 && in.playout && !clearly_ahead(b, bot))
        if (const auto m = checked_tree_move(s, g, candidates, early, rng)) return m;

    const RootResult r = alpha_beta(s, g, candidates, early);
    // A forced line is never randomised away.
    if (early && r.scores.size() > 1 && std::abs(r.score) <= MATE_THRESHOLD)
        return early_pick(r.scores, rng);
    return r.best;
}

}  // namespace zorvan
