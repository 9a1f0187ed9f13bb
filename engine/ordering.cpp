/*
 * Gives each move a score and sorts the list by it, so that the most urgent moves come first.
 * move_order_score is a ladder of early returns: the first rule that fits decides, so the order of
 * the tests matters as much as the numbers. Killers and history count only for moves that no
 * earlier rule has claimed. order_moves scores each move once, before sort_scored, because some
 * attack tests play the move on a board copy.
 */
#include "ordering.h"

#include <algorithm>

#include "exchange.h"

namespace zorvan {

void KillerTable::store(int row, const MoveCmd& m) {
    if (m.kind == MoveKind::Pass) return;
    Slot* s = slots_[row];
    // Without this test one move could fill both slots. A move found in the second slot trades
    // places with the first.
    if (s[0].from == m.from && s[0].to == m.to) return;
    s[1] = s[0];
    s[0] = Slot{m.from, m.to};
}

int KillerTable::rank(int row, const MoveCmd& m) const {
    if (m.kind == MoveKind::Pass) return 0;
    const Slot* s = slots_[row];
    if (s[0].from == m.from && s[0].to == m.to) return 2;
    if (s[1].from == m.from && s[1].to == m.to) return 1;
    return 0;
}

void KillerTable::clear() {
    for (auto& row : slots_) row[0] = row[1] = Slot{};
}

void HistoryTable::add(const MoveCmd& m, int depth) {
    // Only values up to 45,000 are ever read; stopping far above that keeps
    // the sum from overflowing in a long search.
    int32_t& v = value_[m.from][m.to];
    v = std::min(v + depth * depth, 1 << 30);
}

void HistoryTable::clear() {
    for (auto& row : value_)
        for (int32_t& v : row) v = 0;
}

int move_order_score(const MoveCmd& m, const GameState& g, int row, Side bot,
                     const KillerTable& killers, const HistoryTable& history) {
    const Board& b = g.board;
    const Side enemy = other(bot);
    const Piece mover = b.at(m.from);
    const Piece victim = m.capture ? b.at(m.to) : Piece();
    const int to_ring = ring_of(m.to);
    const bool pass = m.kind == MoveKind::Pass;

    if (mover.enemy_relicor() && m.to == CENTER) return 10000000;
    if (victim.own_relicor() && m.to == CENTER) return 9500000;
    if (victim.own_relicor()) return 2500000;
    if (victim.enemy_relicor()) return 2400000;

    if (pass && mover.own_relicor()) {
        const bool carrier_attacked = attackers_of(b, m.from, enemy).any();
        const bool receiver_attacked = attackers_of(b, m.to, enemy).any();
        if (carrier_attacked && !receiver_attacked) return 3800000;
        if (!carrier_attacked && !receiver_attacked) return 600000;
        return 50;
    }

    const int from_ring = ring_of(m.from);
    // Whether the enemy could take the mover on its destination after the move.
    const auto attacked_there = [&] {
        // The move is played out first because leaving m.from, or taking on m.to, can open or
        // close lines of attack.
        return attackers_of(apply_move(b, m.from, m.to), m.to, enemy).any();
    };
    bool there_known = false, there = false;
    if (!pass && mover.own_relicor()) {
        there = attacked_there();
        there_known = true;
        if (there) return -5000000;
        // A threatened carrier with a safe square to go to ranks behind only the two hub wins,
        // outer rings first: ring 4 scores 4,520,000.
        if (attackers_of(b, m.from, enemy).any()) return 4500000 + to_ring * 5000;
        // A carrier of both Relicors skips these penalties, since it has to move inward to reach
        // the hub.
        if (!mover.enemy_relicor()) {
            if (m.to == CENTER) return 700000;
            if (to_ring < from_ring) return -3000000;
            if (to_ring <= 1) return -2000000;
            if (to_ring == 2) return -500000;
        }
    }

    if (!pass && !m.capture && mover.enemy_relicor()) {
        if (!there_known) there = attacked_there();
        // Inner rings score higher: a safe step to ring 1 gives 2,990,000, one to ring 3 gives
        // 2,970,000.
        if (to_ring < from_ring) return (there ? 2000000 : 3000000) - to_ring * 10000;
        if (there) return -2000000;
    }

    if (m.capture) return 1000000 + 10 * piece_val(victim.type()) - piece_val(mover.type());
    if (pass && mover.enemy_relicor()) return 900000 - to_ring * 10000;
    if (const int k = killers.rank(row, m)) return 800000 + 1000 * k;
    // History is clipped to 45,000 * 16 = 720,000 so that it stays below the second killer's
    // 801,000. One history point outweighs the ring term.
    return std::min(history.at(m), 45000) * 16 + (5 - to_ring);
}

void sort_scored(std::vector<ScoredMove>& moves) {
    std::sort(moves.begin(), moves.end(), [](const ScoredMove& a, const ScoredMove& b) {
        if (a.score != b.score) return a.score > b.score;
        // std::sort is not stable, so equal scores need fixed tie rules for a repeatable order.
        if (a.move.from != b.move.from) return a.move.from < b.move.from;
        return a.move.to < b.move.to;
    });
}

void order_moves(const std::vector<MoveCmd>& moves, const GameState& g, int row, Side bot,
                 const KillerTable& killers, const HistoryTable& history,
                 std::vector<ScoredMove>& out) {
    out.clear();
    for (const MoveCmd& m : moves)
        out.push_back({m, move_order_score(m, g, row, bot, killers, history)});
    sort_scored(out);
}

}  // namespace zorvan
