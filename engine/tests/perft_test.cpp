/*
 * Checks move generation by counting move sequences from the standard setup with either side
 * first.
 */
#include <gtest/gtest.h>

#include "movegen.h"

namespace zorvan {
namespace {

// Depth 5 (24,423,706) runs in the benchmark.
TEST(Perft, FromTheStandardSetup) {
    // Indexed by depth, so entry 0 is never read.
    const uint64_t expected[] = {1, 28, 784, 23900, 725133};
    for (Side first : {Side::Player1, Side::Player2})
        for (int depth = 1; depth <= 4; ++depth)
            EXPECT_EQ(perft(standard_setup(first), depth), expected[depth]) << "depth " << depth;
}

}  // namespace
}  // namespace zorvan
