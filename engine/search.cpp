#include "search.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "exchange.h"
#include "movegen.h"
#include "outcome.h"

namespace zorvan {

namespace {

constexpr int LMR_DEPTHS = 65, LMR_INDEXES = 256;

struct LmrTable {
    int8_t value[LMR_DEPTHS][LMR_INDEXES];
    LmrTable() {
        for (int d = 0; d < LMR_DEPTHS; ++d)
            for (int i = 0; i < LMR_INDEXES; ++i) {
                int r = 0;
                if (d >= 3 && i >= 3) {
                    r = static_cast<int>(std::floor(0.5 + std::log(d) * std::log(i) * 0.4));
                    r = std::min(r, d - 2);
                }
                value[d][i] = static_cast<int8_t>(r);
            }
    }
};

// Quiescence runs a few plies past the recursion limit.
constexpr int PLY_SLOTS = MAX_SEARCH_PLY + QUIESCENCE_PLIES + 4;

}  // namespace

int lmr_reduction(int depth, int i) {
    static const LmrTable table;
    if (depth < 3 || i < 3) return 0;
    if (depth < LMR_DEPTHS && i < LMR_INDEXES) return table.value[depth][i];
    const int r = static_cast<int>(std::floor(0.5 + std::log(depth) * std::log(i) * 0.4));
    return std::min(r, depth - 2);
}

Search::Search(const Clock& clock)
    : leaves_(LEAF_ENTRIES), moves_(PLY_SLOTS), ordered_(PLY_SLOTS), captures_(PLY_SLOTS) {
    ctl.clock = &clock;
}

void Search::begin(Side bot, int difficulty, int64_t deadline) {
    // Remembered leaf scores belong to one bot side and difficulty.
    if (bot != ctl.bot || difficulty != ctl.difficulty)
        for (LeafEntry& e : leaves_) e.used = false;
    ctl.bot = bot;
    ctl.difficulty = difficulty;
    ctl.deadline = deadline;
    ctl.abort = false;
    ctl.nodes = 0;
    ctl.last_depth = 0;
    ctl.full_width = false;
}

void Search::clear_tables() {
    tt_.clear();
    killers_.clear();
    history_.clear();
}

int Search::leaf(const GameState& g) {
    const Board& b = g.board;
    uint64_t words[SQUARE_WORDS] = {};
    std::memcpy(words, b.squares, sizeof b.squares);
    const uint64_t key = tt_key(b);
    LeafEntry& e = leaves_[(key ^ (key >> 32)) & (LEAF_ENTRIES - 1)];
    bool same = e.used && e.key == key && e.to_move == b.to_move;
    for (int i = 0; same && i < SQUARE_WORDS; ++i) same = e.squares[i] == words[i];
    if (same) return e.score;
    e.key = key;
    std::memcpy(e.squares, words, sizeof words);
    e.to_move = b.to_move;
    e.used = true;
    e.score = leaf_eval(g, ctl.bot, ctl.difficulty);
    return e.score;
}

bool Search::check_timeout() {
    if (ctl.abort) return true;
    ++ctl.nodes;
    if (ctl.nodes > ctl.max_nodes) {
        ctl.abort = true;
        return true;
    }
    if ((ctl.nodes & 1023) == 0 && now() > ctl.deadline) {
        ctl.abort = true;
        return true;
    }
    return false;
}

bool Search::settled(const GameState& g, bool maximizing, int ply, int& score) const {
    if (const auto winner = decided_winner(g.board)) {
        score = *winner == ctl.bot ? MATE - ply : -(MATE - ply);
        return true;
    }
    const Side mover = maximizing ? ctl.bot : other(ctl.bot);
    if (wins_in_one(g, mover)) {
        score = maximizing ? MATE - ply : -(MATE - ply);
        return true;
    }
    return false;
}

// Its own Relicor's carrier can be taken, or the enemy holds its Relicor.
bool Search::in_danger(const Board& b, Side side) const {
    return carrier_attacked(b, side) || (b.side(other(side)) & b.enemy_relicor).any();
}

int Search::extension(const Board& b, const GameState& child, const MoveCmd& m, int depth,
                      bool maximizing, int ply, int pieces) const {
    if (ply >= ctl.nominal_depth + EXT_MARGIN) return 0;
    const Piece mover = b.at(m.from);
    const bool normal = m.kind == MoveKind::Move;
    const int from_ring = ring_of(m.from), to_ring = ring_of(m.to);
    // The captured Relicor heads for the hub.
    if (normal && !m.capture && mover.enemy_relicor() && to_ring < from_ring) return 1;
    // Our carrier steps where it can be taken.
    if (maximizing && normal && mover.own_relicor() && !mover.enemy_relicor() &&
        attackers_of(child.board, m.to, other(ctl.bot)).any())
        return 1;
    // Play around the hub near the horizon, while the board is still full.
    // Only inside the iteration's own depth: past it, each shuffle into ring 1
    // would keep the depth from falling and feed on itself to the margin.
    if (ply < ctl.nominal_depth && depth <= 3 && pieces >= 8 &&
        (to_ring <= 1 || (maximizing && from_ring <= 1)))
        return 1;
    if (m.capture && b.at(m.to).carrier()) return 1;
    return 0;
}

Search::Result Search::minimax(const GameState& g, int depth, int alpha, int beta, bool maximizing,
                               int ply) {
    if (check_timeout()) return {};
    int score;
    if (settled(g, maximizing, ply, score)) return {score, {}};
    if (ply >= MAX_SEARCH_PLY) return {leaf(g), {}};

    const Board& b = g.board;
    const uint64_t key = tt_key(b);
    if (tt_.lookup(key, depth, alpha, beta, score)) return {score, {}};

    const bool full = has_full_search(ctl.difficulty);
    if (depth <= 0)
        return {full ? quiescence(g, alpha, beta, maximizing, QUIESCENCE_PLIES, ply) : leaf(g), {}};

    const Side mover = maximizing ? ctl.bot : other(ctl.bot);
    std::vector<MoveCmd>& moves = moves_[ply];
    get_all_moves_for_player(g, mover, moves);
    if (moves.empty()) return {leaf(g), {}};

    if (full && !ctl.full_width && depth >= 3 && ply > 0 && !in_danger(b, mover)) {
        const int r =
            minimax(apply_null_move(g), depth - 1 - NULL_MOVE_R, alpha, beta, !maximizing, ply + 1)
                .score;
        if (ctl.abort) return {};
        if (maximizing && r >= beta) return {beta, {}};
        if (!maximizing && r <= alpha) return {alpha, {}};
    }

    if (has_futility(ctl.difficulty) && depth == 1) {
        const int e = leaf(g);
        if (maximizing && e + FUTILITY_MARGIN <= alpha)
            return {std::max(e, quiescence(g, alpha, beta, true, QUIESCENCE_PLIES, ply)), {}};
        if (!maximizing && e - FUTILITY_MARGIN >= beta)
            return {std::min(e, quiescence(g, alpha, beta, false, QUIESCENCE_PLIES, ply)), {}};
    }

    const int row = killer_row(ply);
    std::vector<ScoredMove>& ordered = ordered_[ply];
    order(moves, g, row, ordered);
    const int alpha_in = alpha, beta_in = beta;
    const int pieces = b.piece_count();
    Result best{maximizing ? -INF : INF, ordered.front().move};

    for (size_t i = 0; i < ordered.size() && !ctl.abort; ++i) {
        const MoveCmd m = ordered[i].move;
        // Winning moves were already found on entry; this keeps the loop honest.
        if (wins_at_once(b, m)) return {maximizing ? MATE - ply : -(MATE - ply), m};
        const GameState child = apply(g, m);
        // Taking the enemy's carrier is worth the seize score, unless it
        // leaves them a win on their next move.
        if (maximizing && seizes_relicor(b, m) && !wins_in_one(child, other(ctl.bot)))
            return {SEIZE_SCORE + depth, m};

        int ext = 0, red = 0;
        if (full) {
            ext = extension(b, child, m, depth, maximizing, ply, pieces);
            if (!ctl.full_width && !m.capture && m.kind == MoveKind::Move &&
                !killers_.rank(row, m) && !b.at(m.from).carrier())
                red = lmr_reduction(depth, static_cast<int>(i));
        }
        const int full_depth = std::max(0, depth - 1 + ext);
        const int child_depth = std::max(0, full_depth - red);
        // The null window below the best so far: at a minimising node a
        // result under beta is the one that improves on it.
        const auto scout = [&](int d) {
            return maximizing ? minimax(child, d, alpha, alpha + 1, false, ply + 1).score
                              : minimax(child, d, beta - 1, beta, true, ply + 1).score;
        };

        int s;
        if (i == 0) {
            s = minimax(child, child_depth, alpha, beta, !maximizing, ply + 1).score;
        } else {
            s = scout(child_depth);
            // A reduced move only counts once the full depth agrees.
            if (red > 0 && !ctl.abort && (maximizing ? s > alpha : s < beta)) s = scout(full_depth);
            if (s > alpha && s < beta && !ctl.abort)
                s = minimax(child, full_depth, alpha, beta, !maximizing, ply + 1).score;
        }
        if (ctl.abort) break;

        if (maximizing ? s > best.score : s < best.score) best = {s, m};
        if (maximizing)
            alpha = std::max(alpha, s);
        else
            beta = std::min(beta, s);
        if (beta <= alpha) {
            killers_.store(row, m);
            history_.add(m, depth);
            break;
        }
    }
    if (ctl.abort) return {};

    Bound bound = Bound::Exact;
    if (maximizing) {
        if (best.score <= alpha_in)
            bound = Bound::Upper;
        else if (best.score >= beta_in)
            bound = Bound::Lower;
    } else {
        if (best.score >= beta_in)
            bound = Bound::Lower;
        else if (best.score <= alpha_in)
            bound = Bound::Upper;
    }
    tt_.store(key, depth, best.score, bound);
    return best;
}

bool Search::carrier_attacked(const Board& b, Side side) const {
    const Sq carrier = native_carrier(b, side);
    return carrier != NO_SQ && attackers_of(b, carrier, other(side)).any();
}

namespace {

// The capture search's fail-hard window: true when r cuts the node off,
// otherwise the window narrows to it.
bool narrows_to_cutoff(bool maximizing, int r, int& alpha, int& beta) {
    if (maximizing) {
        if (r >= beta) return true;
        alpha = std::max(alpha, r);
    } else {
        if (r <= alpha) return true;
        beta = std::min(beta, r);
    }
    return false;
}

}  // namespace

// A side whose carrier is attacked has no quiet position to stand on: the
// leaf score would count the carrier as good as lost (or, for the attacker,
// as good as won) when the defender may simply step away. So it answers the
// threat first: every move after which the carrier is safe, each followed by
// the usual capture search. With no such move the leaf score stands.
int Search::evasions(const GameState& g, int alpha, int beta, bool maximizing, int plies, int ply) {
    const Side mover = maximizing ? ctl.bot : other(ctl.bot);
    std::vector<MoveCmd>& moves = moves_[ply];
    get_all_moves_for_player(g, mover, moves);
    bool any = false;
    for (const MoveCmd& m : moves) {
        if (ctl.abort) break;
        const GameState child = apply(g, m);
        if (carrier_attacked(child.board, mover)) continue;
        any = true;
        const int r = quiescence(child, alpha, beta, !maximizing, plies - 1, ply + 1);
        if (ctl.abort) break;
        if (narrows_to_cutoff(maximizing, r, alpha, beta)) return maximizing ? beta : alpha;
    }
    if (ctl.abort) return 0;
    if (!any) return leaf(g);
    return maximizing ? alpha : beta;
}

int Search::quiescence(const GameState& g, int alpha, int beta, bool maximizing, int plies,
                       int ply) {
    if (check_timeout()) return 0;
    int score;
    if (settled(g, maximizing, ply, score)) return score;
    if (plies > 0 && carrier_attacked(g.board, maximizing ? ctl.bot : other(ctl.bot)))
        return evasions(g, alpha, beta, maximizing, plies, ply);
    const int stand = leaf(g);
    if (narrows_to_cutoff(maximizing, stand, alpha, beta)) return maximizing ? beta : alpha;
    if (plies <= 0) return stand;

    const Board& b = g.board;
    const Side mover = maximizing ? ctl.bot : other(ctl.bot);
    // Deeper calls use the lists of deeper plies, so this one stays intact.
    std::vector<ScoredMove>& captures = captures_[ply];
    captures.clear();
    for_each_sq(b.side(mover), [&](Sq from) {
        for_each_sq(g.valid_moves(from).captures, [&](Sq to) {
            const Piece victim = b.at(to);
            const bool urgent = maximizing ? victim.own_relicor() : victim.enemy_relicor();
            const int priority = urgent ? 1000000000 : see(b, from, to);
            if (priority >= 0)
                captures.push_back(
                    {{MoveKind::Move, static_cast<uint8_t>(from), static_cast<uint8_t>(to), true},
                     priority});
        });
    });
    sort_scored(captures);

    for (const ScoredMove& c : captures) {
        if (ctl.abort) break;
        const int r = quiescence(apply(g, c.move), alpha, beta, !maximizing, plies - 1, ply + 1);
        if (ctl.abort) break;
        if (narrows_to_cutoff(maximizing, r, alpha, beta)) return maximizing ? beta : alpha;
    }
    if (ctl.abort) return 0;
    return maximizing ? alpha : beta;
}

}  // namespace zorvan
