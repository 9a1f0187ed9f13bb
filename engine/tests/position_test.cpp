#include "position.h"

#include <gtest/gtest.h>

#include "fixtures.h"

namespace zorvan {
namespace {

using testing::board;
using testing::piece;
using testing::sq;

TEST(ApplyMove, MovesMarksAndHandsTheTurnOver) {
    const Board b = apply_move(standard_setup(Side::Player1), sq("r3-s8"), sq("r1-s8"));
    EXPECT_FALSE(b.at(sq("r3-s8")).present());
    EXPECT_EQ(b.at(sq("r1-s8")), piece("B1m"));
    EXPECT_EQ(b.to_move, Side::Player2);
    EXPECT_TRUE(b.by_type[idx(PType::Bear)].has(sq("r1-s8")));
    EXPECT_TRUE(b.moved.has(sq("r1-s8")));
}

struct CaptureCase {
    const char* what;
    const char* mover;
    const char* victim;
    const char* after;
};

void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.what;
}

class Captures : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(Captures, TakeOverTheVictimsRelicors) {
    const CaptureCase& c = GetParam();
    const Board b = apply_move(board({{"r3-s0", c.mover}, {"r3-s1", c.victim}, {"r5-s5", "B2"}}),
                               sq("r3-s0"), sq("r3-s1"));
    EXPECT_EQ(b.at(sq("r3-s1")), piece(c.after)) << c.what;
    EXPECT_EQ(b.own_relicor.has(sq("r3-s1")), piece(c.after).own_relicor());
    EXPECT_EQ(b.enemy_relicor.has(sq("r3-s1")), piece(c.after).enemy_relicor());
}

INSTANTIATE_TEST_SUITE_P(
    Relicors, Captures,
    ::testing::Values(CaptureCase{"a plain victim gives nothing", "C1", "B2", "C1m"},
                      CaptureCase{"the victim's own Relicor is captured", "C1", "J2o", "C1mx"},
                      CaptureCase{"a Relicor the victim took comes home", "C1", "B2x", "C1mo"},
                      CaptureCase{"taking a Star makes a Star", "C1", "J2ox", "C1mox"},
                      CaptureCase{"a carrier taking a carrier becomes a Star", "C1o", "J2o",
                                  "C1mox"}));

TEST(ApplyMove, TakingTheLastEnemyPieceKeepsTheTurn) {
    const Board b = apply_move(board({{"r3-s0", "C1"}, {"r3-s1", "B2"}}), sq("r3-s0"), sq("r3-s1"));
    EXPECT_EQ(b.to_move, Side::Player1);
}

TEST(ApplyPass, HandsEveryRelicorOverAndBlocksTheNextPass) {
    Board start = board({{"r4-s8", "J1ox"}, {"r3-s8", "B1"}, {"r1-s0", "B2"}});
    const Board b = apply_pass_move(start, sq("r4-s8"), sq("r3-s8"));
    EXPECT_EQ(b.at(sq("r4-s8")), piece("J1"));
    EXPECT_EQ(b.at(sq("r3-s8")), piece("B1ox"));  // has-moved untouched
    EXPECT_TRUE(b.pass_blocked[idx(Side::Player1)]);
    EXPECT_FALSE(b.pass_blocked[idx(Side::Player2)]);
    EXPECT_EQ(b.to_move, Side::Player2);
    EXPECT_TRUE(b.stars().has(sq("r3-s8")));
    EXPECT_FALSE(b.own_relicor.has(sq("r4-s8")));

    // The side's next normal move clears its cooldown.
    const Board later =
        apply_move(apply_move(b, sq("r1-s0"), sq("r1-s1")), sq("r4-s8"), sq("r4-s9"));
    EXPECT_FALSE(later.pass_blocked[idx(Side::Player1)]);
}

TEST(ApplyNullMove, OnlySwitchesTheSide) {
    Board b = board({{"r3-s0", "C1"}});
    b.pass_blocked[0] = true;
    const Board n = apply_null_move(b);
    EXPECT_EQ(n.to_move, Side::Player2);  // even with no player-2 piece
    EXPECT_TRUE(n.pass_blocked[0]);
    EXPECT_EQ(n.at(sq("r3-s0")), piece("C1"));
}

TEST(StandardSetup, HasEighteenShipsAndTwoCarriers) {
    const Board b = standard_setup(Side::Player2);
    EXPECT_EQ(b.piece_count(), 18);
    EXPECT_EQ(b.to_move, Side::Player2);
    EXPECT_EQ(b.at(sq("r4-s8")), piece("J1o"));
    EXPECT_EQ(b.at(sq("r4-s0")), piece("J2o"));
    EXPECT_EQ(b.at(sq("r5-s8")), piece("A1"));
    EXPECT_EQ(b.at(sq("r3-s0")), piece("B2"));
    EXPECT_EQ(b.own_relicor.count(), 2);
}

}  // namespace
}  // namespace zorvan
