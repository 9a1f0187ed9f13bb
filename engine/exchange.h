// Who attacks a square, how well it is guarded, and what an exchange of
// captures on it wins.
#pragma once

#include "position.h"
#include "types.h"

namespace zorvan {

constexpr int PIECE_VAL[NTYPES] = {100, 300, 500, 350,
                                   280};  // Bear, Dragon, Judge, Cannon, Cruiser
inline int piece_val(PType t) {
    return PIECE_VAL[idx(t)];
}

// The side's pieces that can capture the piece on `target`: exactly those
// whose capture set contains it. Empty unless the target holds an enemy of `side`.
BB attackers_of(const Board& b, Sq target, Side side);
inline int count_attackers(const Board& b, Sq target, Side side) {
    return attackers_of(b, target, side).count();
}

// How many of the side's other pieces could recapture on s, which holds one
// of the side's pieces.
int count_guards(const Board& b, Sq s, Side side);

// Exchange value, in piece-value points, of the capture from -> target for
// the capturing side; the first capture is forced, later ones only if they pay.
int see(const Board& b, Sq from, Sq target);

// The most the side can win by capturing on s (0 when nothing pays).
int best_see_against(const Board& b, Sq s, Side side);

}  // namespace zorvan
