/*
 * Checks how a board changes under a move, a capture, a Relicor pass and a null move, and checks
 * the opening layout. Each test writes its boards in short piece strings, applies one function and
 * compares the returned board with strings in the same notation. Where a rule has several cases, a
 * table of structs feeds one parameterised test. Some tests also look at the square sets beside
 * at(), because both views of a board have to agree.
 */
#include "position.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "node_id.h"

namespace zorvan {
namespace {

using testing::board;
using testing::piece;
using testing::sq;

// The Bear goes in as B1 and comes out as B1m: a move sets the has-moved mark on the piece and in
// the moved set.
TEST(ApplyMove, MovesMarksAndHandsTheTurnOver) {
    const Board b = apply_move(standard_setup(Side::Player1), sq("r3-s8"), sq("r1-s8"));
    EXPECT_FALSE(b.at(sq("r3-s8")).present());
    EXPECT_EQ(b.at(sq("r1-s8")), piece("B1m"));
    EXPECT_EQ(b.to_move, Side::Player2);
    EXPECT_TRUE(b.by_type[idx(PType::Bear)].has(sq("r1-s8")));
    EXPECT_TRUE(b.moved.has(sq("r1-s8")));
}

// In the piece strings, o marks a carrier of its own side's Relicor, x a carrier of the enemy's,
// and m a piece that has moved. The flags are relative to the piece's side.
struct CaptureCase {
    const char* what;
    const char* mover;
    const char* victim;
    const char* after;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CaptureCase. Failures then name the case by its text.
void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.what;
}

class Captures : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(Captures, TakeOverTheVictimsRelicors) {
    const CaptureCase& c = GetParam();
    // The extra B2 on r5-s5 leaves player 2 a piece after the capture, so no case becomes the
    // last-piece case tested further down.
    const Board b = apply_move(board({{"r3-s0", c.mover}, {"r3-s1", c.victim}, {"r5-s5", "B2"}}),
                               sq("r3-s0"), sq("r3-s1"));
    EXPECT_EQ(b.at(sq("r3-s1")), piece(c.after)) << c.what;
    EXPECT_EQ(b.own_relicor.has(sq("r3-s1")), piece(c.after).own_relicor());
    EXPECT_EQ(b.enemy_relicor.has(sq("r3-s1")), piece(c.after).enemy_relicor());
}

// Because the flags are relative, they swap on capture: a victim's o becomes the taker's x, and
// its x becomes o. The result is added to what the taker held, so C1o taking J2o ends as C1mox.
INSTANTIATE_TEST_SUITE_P(
    Relicors, Captures,
    ::testing::Values(CaptureCase{"a plain victim gives nothing", "C1", "B2", "C1m"},
                      CaptureCase{"the victim's own Relicor is captured", "C1", "J2o", "C1mx"},
                      CaptureCase{"a Relicor the victim took comes home", "C1", "B2x", "C1mo"},
                      CaptureCase{"taking a Star makes a Star", "C1", "J2ox", "C1mox"},
                      CaptureCase{"a carrier taking a carrier becomes a Star", "C1o", "J2o",
                                  "C1mox"}));

// With no enemy piece left to answer, the turn does not change hands.
TEST(ApplyMove, TakingTheLastEnemyPieceKeepsTheTurn) {
    const Board b = apply_move(board({{"r3-s0", "C1"}, {"r3-s1", "B2"}}), sq("r3-s0"), sq("r3-s1"));
    EXPECT_EQ(b.to_move, Side::Player1);
}

TEST(ApplyPass, HandsEveryRelicorOverAndBlocksTheNextPass) {
    Board start = board({{"r4-s8", "J1ox"}, {"r3-s8", "B1"}, {"r1-s0", "B2"}});
    // No PassWhich is given here, and both Relicors go over.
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
    // Player 2's reply comes first so that the turn is back with player 1, whose own move from
    // r4-s8 then lifts the block.
    EXPECT_FALSE(later.pass_blocked[idx(Side::Player1)]);
}

struct SplitPassCase {
    const char* what;
    const char* carrier;
    const char* receiver;
    PassWhich which;
    const char* carrierAfter;
    const char* receiverAfter;
};

void PrintTo(const SplitPassCase& c, std::ostream* os) {
    *os << c.what;
}

class SplitPasses : public ::testing::TestWithParam<SplitPassCase> {};

// A split pass costs the same as a full one: the side is blocked from passing next and the turn
// changes.
TEST_P(SplitPasses, HandOnlyTheNamedRelicor) {
    const SplitPassCase& c = GetParam();
    const Board start = board({{"r4-s8", c.carrier}, {"r3-s8", c.receiver}, {"r1-s0", "B2"}});
    const Board b = apply_pass_move(start, sq("r4-s8"), sq("r3-s8"), c.which);
    EXPECT_EQ(b.at(sq("r4-s8")), piece(c.carrierAfter));
    EXPECT_EQ(b.at(sq("r3-s8")), piece(c.receiverAfter));
    EXPECT_TRUE(b.pass_blocked[idx(Side::Player1)]);
    EXPECT_EQ(b.to_move, Side::Player2);
}

// Only the named flag leaves the carrier, and the receiver adds it to its own: D1mx passing Enemy
// to B1o gives D1m and B1ox. The m marks stay as they were.
INSTANTIATE_TEST_SUITE_P(
    Which, SplitPasses,
    ::testing::Values(
        SplitPassCase{"star keeps the captured Relicor", "J1ox", "B1", PassWhich::Own, "J1x",
                      "B1o"},
        SplitPassCase{"star keeps its own Relicor", "J1ox", "B1", PassWhich::Enemy, "J1o", "B1x"},
        SplitPassCase{"star hands both", "J1ox", "B1", PassWhich::Both, "J1", "B1ox"},
        SplitPassCase{"single carrier, own", "J1o", "B1", PassWhich::Own, "J1", "B1o"},
        SplitPassCase{"single carrier, captured", "D1mx", "B1", PassWhich::Enemy, "D1m", "B1x"},
        SplitPassCase{"receiver keeps its own flag", "D1mx", "B1o", PassWhich::Enemy, "D1m",
                      "B1ox"}));

TEST(ApplyPass, AllMatchesTheUnsplitPass) {
    const Board start = board({{"r4-s8", "J1ox"}, {"r3-s8", "B1"}, {"r1-s0", "B2"}});
    const Board both = apply_pass_move(start, sq("r4-s8"), sq("r3-s8"), PassWhich::Both);
    const Board plain = apply_pass_move(start, sq("r4-s8"), sq("r3-s8"));
    for (Sq s = 0; s < NSQ; ++s) EXPECT_EQ(both.at(s), plain.at(s)) << s;
}

// The result is the overlap of the carrier's flags and the named ones, so asking for a Relicor it
// doesn't hold yields 0.
TEST(PassedRelicors, NothingWhenTheCarrierLacksTheNamedFlag) {
    EXPECT_EQ(passed_relicors(piece("J1o"), PassWhich::Enemy), 0);
    EXPECT_EQ(passed_relicors(piece("D1x"), PassWhich::Own), 0);
    EXPECT_EQ(passed_relicors(piece("B1"), PassWhich::Both), 0);
    EXPECT_EQ(passed_relicors(piece("J1ox"), PassWhich::Both),
              Piece::OWN_RELICOR | Piece::ENEMY_RELICOR);
}

// The words are read without a side: p1 stands for Own and p2 for Enemy in both directions.
// Matching is exact, so a capital letter, a trailing space or an empty word is refused.
TEST(PassWhichNames, ReadTheWireWords) {
    const std::pair<const char*, PassWhich> known[] = {
        {"both", PassWhich::Both}, {"p1", PassWhich::Own}, {"p2", PassWhich::Enemy}};
    for (const auto& [name, which] : known) {
        PassWhich got = PassWhich::Both;
        EXPECT_TRUE(pass_which_from_name(name, got)) << name;
        EXPECT_EQ(got, which) << name;
        EXPECT_STREQ(pass_which_name(which), name);
    }
    PassWhich got = PassWhich::Both;
    for (const char* bad : {"", "P1", "p3", "both "}) {
        EXPECT_FALSE(pass_which_from_name(bad, got)) << bad;
    }
}

// Unlike a normal move, a null move leaves a pass block standing, and it switches sides even when
// the other side has no piece to move.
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
