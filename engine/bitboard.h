// A set of squares in two 64-bit words, laid out ring by ring:
//   lo bit (s - 1)  for rings 1-4 (squares 1..64), 16 bits per ring, bit = line;
//   hi bits 0-15    for ring 5 (squares 65..80);
//   hi bit 16       for the hub.
// So a ring is one 16-bit field and "one ring outward" is a shift by 16.
#pragma once

#include <cstdint>

#include "types.h"

namespace zorvan {

inline int popcount64(uint64_t x) {
    return __builtin_popcountll(x);
}
inline int ctz64(uint64_t x) {
    return __builtin_ctzll(x);
}

struct BB {
    uint64_t lo = 0;
    uint64_t hi = 0;

    static constexpr uint64_t HUB_BIT = uint64_t{1} << 16;
    static constexpr uint64_t HI_MASK = 0x1FFFF;  // ring 5 and the hub

    constexpr BB() = default;
    constexpr BB(uint64_t l, uint64_t h) : lo(l), hi(h) {}

    static constexpr BB square(Sq s) {
        return s == CENTER ? BB(0, HUB_BIT)
               : s <= 64   ? BB(uint64_t{1} << (s - 1), 0)
                           : BB(0, uint64_t{1} << (s - 65));
    }
    static constexpr BB all() { return BB(~uint64_t{0}, HI_MASK); }
    // The 16 squares of ring r (1..5).
    static constexpr BB ring(int r) {
        return r == 5 ? BB(0, 0xFFFF) : BB(uint64_t{0xFFFF} << (16 * (r - 1)), 0);
    }

    constexpr BB operator|(BB o) const { return BB(lo | o.lo, hi | o.hi); }
    constexpr BB operator&(BB o) const { return BB(lo & o.lo, hi & o.hi); }
    constexpr BB operator^(BB o) const { return BB(lo ^ o.lo, hi ^ o.hi); }
    constexpr BB operator~() const { return BB(~lo, ~hi & HI_MASK); }
    BB& operator|=(BB o) {
        lo |= o.lo, hi |= o.hi;
        return *this;
    }
    BB& operator&=(BB o) {
        lo &= o.lo, hi &= o.hi;
        return *this;
    }
    BB& operator^=(BB o) {
        lo ^= o.lo, hi ^= o.hi;
        return *this;
    }
    constexpr bool operator==(BB o) const { return lo == o.lo && hi == o.hi; }
    constexpr bool operator!=(BB o) const { return !(*this == o); }

    constexpr bool any() const { return (lo | hi) != 0; }
    constexpr bool none() const { return (lo | hi) == 0; }
    constexpr bool has(Sq s) const { return ((*this) & square(s)).any(); }
    int count() const { return popcount64(lo) + popcount64(hi); }

    // The 16 line bits of ring r (1..5).
    constexpr uint32_t ring_bits(int r) const {
        return static_cast<uint32_t>(r == 5 ? hi & 0xFFFF : (lo >> (16 * (r - 1))) & 0xFFFF);
    }
    static constexpr BB from_ring_bits(int r, uint32_t bits) {
        return r == 5 ? BB(0, bits & 0xFFFF) : BB(uint64_t{bits & 0xFFFF} << (16 * (r - 1)), 0);
    }

    // Every square moved one ring outward; ring 5 falls off the board and the
    // hub does not move (the hub's outward step is all of ring 1, not a shift).
    constexpr BB outward() const { return BB(lo << 16, lo >> 48); }
};

// Visits the squares of a set in ascending square order: the hub first, then
// rings 1-4, then ring 5.
template <class F>
inline void for_each_sq(BB b, F&& f) {
    if (b.hi & BB::HUB_BIT) f(CENTER);
    for (uint64_t x = b.lo; x; x &= x - 1) f(ctz64(x) + 1);
    for (uint64_t x = b.hi & 0xFFFF; x; x &= x - 1) f(ctz64(x) + 65);
}

// The lowest square of a non-empty set.
inline Sq first_sq(BB b) {
    if (b.hi & BB::HUB_BIT) return CENTER;
    if (b.lo) return ctz64(b.lo) + 1;
    return ctz64(b.hi) + 65;
}

}  // namespace zorvan
