/*
 * Checks the capture arithmetic on a square: who attacks it, who guards it, and what a run of
 * captures there is worth. attackers_of is compared with full move generation on random boards;
 * the guard counts and exchange values are compared with small positions worked by hand.
 */
#include "exchange.h"

#include <gtest/gtest.h>

#include <random>

#include "fixtures.h"
#include "movegen.h"
#include "node_id.h"

namespace zorvan {
namespace {

using testing::board;
using testing::names;
using testing::sq;

// Slow reference for attackers_of: generates the moves of each piece of the side and keeps the
// pieces that list target among their captures. It rests on generate_moves, so an error there can
// show up as a mismatch too.
BB attackers_by_generation(const Board& b, Sq target, Side side) {
    BB found;
    for_each_sq(b.side(side), [&](Sq s) {
        if (generate_moves(b, s).captures.has(target)) found |= BB::square(s);
    });
    return found;
}

// The outward scan must name exactly the pieces whose captures include the
// target, Stars, supernovas and unmoved Bears included.
TEST(Attackers, EqualFullMoveGenerationOnRandomPositions) {
    // The fixed seed yields the same 4,000 boards on every run, so a reported round can be
    // reproduced.
    std::mt19937 rng(99);
    for (int round = 0; round < 4000; ++round) {
        const Board b = testing::random_board(rng);
        for (Sq t = 0; t < NSQ; ++t)
            for (Side side : {Side::Player1, Side::Player2}) {
                const BB scan = attackers_of(b, t, side),
                         full = attackers_by_generation(b, t, side);
                ASSERT_TRUE(scan == full) << "round " << round << " target " << sq_str(t) << ": "
                                          << ::testing::PrintToString(names(scan)) << " vs "
                                          << ::testing::PrintToString(names(full));
            }
    }
}

TEST(Attackers, NoneOnAnEmptyOrOwnSquare) {
    const Board b = board({{"r3-s0", "B1"}, {"r3-s1", "B2"}});
    EXPECT_TRUE(attackers_of(b, sq("r3-s2"), Side::Player1).none());
    EXPECT_TRUE(attackers_of(b, sq("r3-s0"), Side::Player1).none());
    EXPECT_EQ(names(attackers_of(b, sq("r3-s1"), Side::Player1)),
              std::vector<std::string>{"r3-s0"});
}

TEST(Guards, CountTheOwnersPiecesThatCouldRecapture) {
    const Board b = board(
        {{"r2-s0", "D2"}, {"r2-s1", "B2"}, {"r4-s0", "J1"}, {"r2-s3", "D2"}, {"r5-s5", "B1"}});
    EXPECT_EQ(count_guards(b, sq("r2-s0"), Side::Player2), 1);  // the Bear; the far Dragon cannot
    EXPECT_EQ(count_guards(b, sq("r2-s1"), Side::Player2), 1);  // the Dragon two nodes round
    EXPECT_EQ(count_guards(b, sq("r5-s5"), Side::Player1), 0);
    EXPECT_EQ(count_guards(b, sq("r2-s0"), Side::Player1), 0);  // not player 1's piece
}

struct ExchangeCase {
    const char* what;
    Board position;
    const char* from;
    const char* target;
    int see;
    int best_against;  // best_see_against(target, capturing side)
};

void PrintTo(const ExchangeCase& c, std::ostream* os) {
    *os << c.what;
}

class Exchanges : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(Exchanges, ValueTheWholeSequence) {
    const ExchangeCase& c = GetParam();
    // The capturing side is read from the piece on c.from, so each case must place one there.
    const Side capturing = c.position.at(sq(c.from)).player();
    EXPECT_EQ(see(c.position, sq(c.from), sq(c.target)), c.see) << c.what;
    EXPECT_EQ(best_see_against(c.position, sq(c.target), capturing), c.best_against) << c.what;
}

// Worked with Judge 500, Dragon 300 and Bear 100. The Judge takes a defended Dragon and falls to
// the Bear, 300 - 500 = -200, but best_see_against gives 0 because no capture has to be made. In
// the recapture case the enemy Judge could take the Bear for 100 but would fall to the Judge on
// r4-s0, so it stays away and the value remains 100. Over the platform on r4-s0 the Cannon takes
// the Bear: 300 - 100 = 200.
INSTANTIATE_TEST_SUITE_P(
    Swaps, Exchanges,
    ::testing::Values(
        ExchangeCase{"an undefended Dragon is won", board({{"r4-s0", "J1"}, {"r2-s0", "D2"}}),
                     "r4-s0", "r2-s0", 300, 300},
        ExchangeCase{"a defended Dragon costs the Judge",
                     board({{"r4-s0", "J1"}, {"r2-s0", "D2"}, {"r2-s1", "B2m"}}), "r4-s0", "r2-s0",
                     -200, 0},
        ExchangeCase{"a Bear wins a Dragon that only a Bear defends",
                     board({{"r4-s0", "J1"}, {"r3-s1", "B1m"}, {"r3-s0", "D2"}, {"r2-s0", "B2m"}}),
                     "r3-s1", "r3-s0", 300, 300},
        ExchangeCase{"a recapture is made only where it pays",
                     board({{"r3-s1", "B1m"}, {"r3-s0", "B2m"}, {"r2-s0", "J2"}, {"r4-s0", "J1"}}),
                     "r3-s1", "r3-s0", 100, 100},
        ExchangeCase{"a Cannon recaptures over a platform",
                     board({{"r3-s1", "B1m"}, {"r3-s0", "D2"}, {"r4-s0", "D2"}, {"r5-s0", "A2"}}),
                     "r3-s1", "r3-s0", 200, 200},
        ExchangeCase{"an empty target is worth nothing", board({{"r3-s1", "B1m"}}), "r3-s1",
                     "r3-s0", 0, 0}));

}  // namespace
}  // namespace zorvan
