#include "rng.h"

namespace zorvan {

uint64_t Rng::next() {
    uint64_t x = state_;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    state_ = x;
    return x;
}

uint64_t Rng::below(uint64_t n) {
    return n == 0 ? 0 : next() % n;
}

size_t Rng::weighted_below(size_t n) {
    if (n <= 1) return 0;
    uint64_t r = next() % (static_cast<uint64_t>(n) * (n + 1) / 2);
    for (size_t i = 0;; ++i) {
        if (r < n - i) return i;
        r -= n - i;
    }
}

void Rng::reseed(uint64_t start, uint64_t position_key) {
    ++calls_;
    state_ ^=
        ((start * 0x9E3779B97F4A7C15ULL) | 1) ^ (calls_ * 0xD1B54A32D192ED03ULL) ^ position_key;
    // xorshift never leaves zero: a mix that lands there starts the stream afresh.
    if (state_ == 0) state_ = INITIAL_STATE;
}

}  // namespace zorvan
