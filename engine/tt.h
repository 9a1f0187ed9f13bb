// The transposition table: search results keyed by a 64-bit position key,
// each with the depth it was searched to and whether its score is exact or a
// bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "position.h"

namespace zorvan {

enum class Bound : uint8_t { Exact = 0, Lower = 1, Upper = 2 };

// FNV-1a over each piece's square, type letter, side and flags, XORed over the
// pieces, and flipped when player2 is to move. The letter is "c" for both the
// Cannon and the Cruiser; cooldowns are not part of the key.
uint64_t tt_key(const Board& b);

// A map from key to entry holding at most MAX_ENTRIES entries: it empties
// itself before taking one more. Open addressing over a fixed array; a
// generation stamp empties it without touching every slot.
class TranspositionTable {
  public:
    static constexpr size_t MAX_ENTRIES = 150000;

    TranspositionTable();

    // A hit needs an entry at least as deep as asked: an exact score always
    // answers, a lower bound only at or above beta, an upper bound only at or
    // below alpha.
    bool lookup(uint64_t key, int depth, int alpha, int beta, int& score) const;
    // Replaces an entry for the same key only with one at least as deep.
    void store(uint64_t key, int depth, int score, Bound bound);
    void clear();
    size_t size() const { return entries_; }

  private:
    struct Slot {
        uint64_t key;
        int32_t score;
        int16_t depth;
        uint8_t bound;
        uint8_t generation;  // the slot is in use when it equals the table's
    };
    static constexpr size_t SLOTS = size_t{1} << 18;  // load stays under 0.6

    size_t find(uint64_t key) const;

    std::vector<Slot> slots_;
    size_t entries_ = 0;
    uint8_t generation_ = 1;
};

}  // namespace zorvan
