// Move ordering: the killer and history tables, and the score that puts the
// moves most likely to matter first. Scores always take the bot's opponent as
// the enemy, also when the opponent's own moves are being ordered.
#pragma once

#include <cstdint>
#include <vector>

#include "position.h"
#include "types.h"

namespace zorvan {

constexpr int MAX_PLY = 32;  // killer rows; deeper plies share the last row

inline int killer_row(int ply) {
    return ply < MAX_PLY - 1 ? ply : MAX_PLY - 1;
}

// Two quiet-move slots per ply row that recently caused a cutoff.
class KillerTable {
  public:
    KillerTable() { clear(); }
    // A pass is never stored; a new pair pushes the first slot into the second.
    void store(int row, const MoveCmd& m);
    // 2 for the first slot, 1 for the second, 0 when the move is no killer here.
    int rank(int row, const MoveCmd& m) const;
    void clear();

  private:
    struct Slot {
        int from = -1, to = -1;
    };
    Slot slots_[MAX_PLY][2];
};

// Cutoff counts per (from, to) pair, weighted by depth squared.
class HistoryTable {
  public:
    HistoryTable() { clear(); }
    void add(const MoveCmd& m, int depth);
    int at(const MoveCmd& m) const { return value_[m.from][m.to]; }
    void clear();

  private:
    int32_t value_[NSQ][NSQ];
};

struct ScoredMove {
    MoveCmd move;
    int score;
};

int move_order_score(const MoveCmd& m, const GameState& g, int row, Side bot,
                     const KillerTable& killers, const HistoryTable& history);

// Highest score first; ties by from square, then to square, ascending.
void sort_scored(std::vector<ScoredMove>& moves);

// The moves with their ordering scores, sorted.
void order_moves(const std::vector<MoveCmd>& moves, const GameState& g, int row, Side bot,
                 const KillerTable& killers, const HistoryTable& history,
                 std::vector<ScoredMove>& out);

}  // namespace zorvan
