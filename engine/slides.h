// Sliding reach computed from occupancy bits instead of walking rays.
//
// A radial ray from a ring square runs along one diameter: the square's line
// from ring 5 in to ring 1, the hub, then the opposite line from ring 1 out to
// ring 5. We pack that diameter into 11 bits (position 0 = ring 5 of the
// square's line, 5 = hub, 10 = ring 5 of the opposite line), so the inward ray
// walks upward through the bits and the outward ray downward.
//
// A circular ray walks a ring; we double the ring's 16 bits into 32 so that a
// walk in either direction is a walk through consecutive bits, meeting the
// moving piece's own copy at the end, which stops it as the rules require.
#pragma once

#include <cstdint>

#include "bitboard.h"
#include "types.h"

// Hot helpers are forced inline: without it the WebAssembly build passes
// every square set through memory.
#define ZORVAN_INLINE inline __attribute__((always_inline))

namespace zorvan {

struct Reach {
    BB quiet;   // squares passed over that are destinations (all empty)
    BB target;  // the first piece met after a platform (Cannon), of either side
};

namespace slide_detail {

ZORVAN_INLINE uint64_t top_bit(uint64_t x) {
    return uint64_t{1} << (63 - __builtin_clzll(x));
}

// Bits lo..hi inclusive.
ZORVAN_INLINE uint64_t span(int lo, int hi) {
    return (hi < lo) ? 0 : ((~uint64_t{0} >> (63 - hi)) & ~((uint64_t{1} << lo) - 1));
}

// Slide from bit p upward through bits p+1..top: empties and the first piece.
ZORVAN_INLINE uint64_t slide_up(uint64_t occ, int p, int top) {
    const uint64_t s = span(p + 1, top);
    const uint64_t block = occ & s;
    if (!block) return s;
    const uint64_t first = block & (~block + 1);
    return s & ((first << 1) - 1);
}

// Slide from bit p downward through bits p-1..bottom.
ZORVAN_INLINE uint64_t slide_down(uint64_t occ, int p, int bottom) {
    const uint64_t s = span(bottom, p - 1);
    const uint64_t block = occ & s;
    if (!block) return s;
    return s & ~(top_bit(block) - 1);
}

struct Jump {
    uint64_t quiet, target;
};

// Cannon walk upward: empties before the platform, then the next piece after it.
ZORVAN_INLINE Jump jump_up(uint64_t occ, int p, int top) {
    const uint64_t s = span(p + 1, top);
    const uint64_t block = occ & s;
    if (!block) return {s, 0};
    const uint64_t platform = block & (~block + 1);
    const uint64_t rest = block ^ platform;
    return {s & (platform - 1), rest & (~rest + 1)};
}

ZORVAN_INLINE Jump jump_down(uint64_t occ, int p, int bottom) {
    const uint64_t s = span(bottom, p - 1);
    const uint64_t block = occ & s;
    if (!block) return {s, 0};
    const uint64_t platform = top_bit(block);
    const uint64_t rest = block ^ platform;
    return {s & ~((platform << 1) - 1), rest ? top_bit(rest) : 0};
}

// Bits ring 1..5 of line l (bit r - 1 for ring r).
ZORVAN_INLINE uint32_t line_bits(BB occ, int l) {
    const uint64_t x = (occ.lo >> l) & 0x0001000100010001ULL;
    // Multiplying gathers the four stride-16 bits into bits 48..51, no carries.
    const uint32_t inner = static_cast<uint32_t>((x * 0x0001000200040008ULL) >> 48) & 15;
    return inner | static_cast<uint32_t>((occ.hi >> l) & 1) << 4;
}

constexpr uint8_t REV5[32] = {0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30,
                              1, 17, 9, 25, 5, 21, 13, 29, 3, 19, 11, 27, 7, 23, 15, 31};

// Squares of line l whose ring bits are set (bit r - 1 for ring r).
ZORVAN_INLINE BB line_squares(uint32_t bits, int l) {
    const uint64_t inner = (bits & 1) | (uint64_t{(bits >> 1) & 1} << 16) |
                           (uint64_t{(bits >> 2) & 1} << 32) | (uint64_t{(bits >> 3) & 1} << 48);
    return BB(inner << l, uint64_t{(bits >> 4) & 1} << l);
}

ZORVAN_INLINE uint32_t diameter_bits(BB occ, int l) {
    return REV5[line_bits(occ, l)] | static_cast<uint32_t>((occ.hi >> 16) & 1) << 5 |
           line_bits(occ, (l + 8) & 15) << 6;
}

ZORVAN_INLINE BB diameter_squares(uint64_t bits, int l) {
    BB b = line_squares(REV5[bits & 31], l) |
           line_squares(static_cast<uint32_t>(bits >> 6), (l + 8) & 15);
    if (bits & 32) b.hi |= BB::HUB_BIT;
    return b;
}

ZORVAN_INLINE uint32_t fold_ring(uint64_t doubled, int line) {
    return static_cast<uint32_t>((doubled | (doubled >> 16)) & 0xFFFF) & ~(1u << line);
}

}  // namespace slide_detail

// Every square a slider on s reaches along its radial rays: the empty squares
// and the first piece on each ray.
ZORVAN_INLINE BB radial_slide(Sq s, BB occ) {
    using namespace slide_detail;
    if (s == CENTER) {
        // From the hub: ring 1 always, then outward while the line stays empty.
        const BB empty = ~occ;
        BB reach = BB::ring(1);
        BB front = reach & empty;
        for (int k = 0; k < 4; ++k) {
            front = front.outward();
            reach |= front;
            front &= empty;
        }
        return reach;
    }
    const int l = line_of(s), p = 5 - ring_of(s);
    const uint64_t d = diameter_bits(occ, l);
    return diameter_squares(slide_up(d, p, 10) | slide_down(d, p, 0), l);
}

ZORVAN_INLINE BB circular_slide(Sq s, BB occ) {
    using namespace slide_detail;
    if (s == CENTER) return BB();
    const int r = ring_of(s), l = line_of(s);
    const uint64_t o = occ.ring_bits(r);
    const uint64_t d = o | (o << 16);
    return BB::from_ring_bits(r, fold_ring(slide_up(d, l, l + 16) | slide_down(d, l + 16, l), l));
}

ZORVAN_INLINE Reach cannon_radial(Sq s, BB occ) {
    using namespace slide_detail;
    if (s == CENTER) {
        const BB empty = ~occ;
        BB quiet = BB::ring(1) & empty, front = quiet;
        for (int k = 0; k < 4; ++k) {
            front = front.outward() & empty;
            quiet |= front;
        }
        // The platform of each line is the first piece met.
        const BB platforms = (BB::ring(1) | quiet.outward()) & occ;
        BB target, beyond = platforms.outward();
        for (int k = 0; k < 4; ++k) {
            target |= beyond & occ;
            beyond = (beyond & empty).outward();
        }
        return {quiet, target};
    }
    const int l = line_of(s), p = 5 - ring_of(s);
    const uint64_t d = diameter_bits(occ, l);
    const Jump in = jump_up(d, p, 10), out = jump_down(d, p, 0);
    return {diameter_squares(in.quiet | out.quiet, l), diameter_squares(in.target | out.target, l)};
}

ZORVAN_INLINE Reach cannon_circular(Sq s, BB occ) {
    using namespace slide_detail;
    if (s == CENTER) return {};
    const int r = ring_of(s), l = line_of(s);
    const uint64_t o = occ.ring_bits(r);
    const uint64_t d = o | (o << 16);
    const Jump cw = jump_up(d, l, l + 16), ccw = jump_down(d, l + 16, l);
    return {BB::from_ring_bits(r, fold_ring(cw.quiet | ccw.quiet, l)),
            BB::from_ring_bits(r, fold_ring(cw.target | ccw.target, l))};
}

}  // namespace zorvan
