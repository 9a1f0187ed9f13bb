// The opening's measure: how many ships have never moved, and the rule that
// keeps an undeveloped side moving ships rather than passing its Relicor.
#pragma once

#include <vector>

#include "position.h"
#include "types.h"

namespace zorvan {

// A position is early while at least this many ships of both sides have never moved.
constexpr int EARLY_NOISE_UNMOVED = 12;

inline int count_unmoved(const Board& b) {
    return (b.occupied() & ~b.moved).count();
}

// The moves without passes, unless nothing else would remain.
inline std::vector<MoveCmd> without_passes(const std::vector<MoveCmd>& moves) {
    std::vector<MoveCmd> kept;
    for (const MoveCmd& m : moves)
        if (m.kind != MoveKind::Pass) kept.push_back(m);
    return kept.empty() ? moves : kept;
}

}  // namespace zorvan
