// The engine's own random generator: xorshift64, reseeded by mixing in the
// time, a call counter and the position at every move choice, never reset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorvan {

class Rng {
  public:
    static constexpr uint64_t INITIAL_STATE = 0x2545F4914F6CDD1DULL;

    uint64_t next();
    // 0..n-1, or 0 when n is 0.
    uint64_t below(uint64_t n);
    // 0..n-1 with weights n, n-1, ..., 1: the best-ranked choice stays the
    // most likely and the others are still played sometimes.
    size_t weighted_below(size_t n);

    // Mixes the start time (or a caller's seed in its place), the call count
    // and the position key into the state. The counter and key keep the
    // stream moving when several calls land in the same millisecond.
    void reseed(uint64_t start, uint64_t position_key);

    uint64_t state() const { return state_; }
    uint64_t calls() const { return calls_; }

  private:
    uint64_t state_ = INITIAL_STATE;
    uint64_t calls_ = 0;
};

}  // namespace zorvan
