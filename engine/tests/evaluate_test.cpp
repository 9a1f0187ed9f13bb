#include "evaluate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "fixtures.h"
#include "movegen.h"

namespace zorvan {
namespace {

using testing::board;
using testing::sq;

// Hand-worked positions: every component is summed by hand in the comment.
struct EvalCase {
    const char* what;
    Board position;
    Side p;
    int base;
    int relicor;
};

void PrintTo(const EvalCase& c, std::ostream* os) {
    *os << c.what;
}

class Evaluation : public ::testing::TestWithParam<EvalCase> {};

TEST_P(Evaluation, ScoresAsWorkedByHand) {
    const EvalCase& c = GetParam();
    const EvalParts e = eval_components(GameState(c.position), c.p);
    EXPECT_EQ(e.base, c.base) << c.what;
    EXPECT_EQ(e.relicor, c.relicor) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Terms, Evaluation,
    ::testing::Values(
        // Material 500 - 100, placement 20 - 12, the Judge hangs to the Bear on
        // move (-500), the Bear to the Judge not on move (+55), mobility 2 x (13 - 5).
        EvalCase{"a hanging Judge with the enemy to move",
                 board({{"r3-s0", "J1"}, {"r3-s1", "B2m"}}, Side::Player2), Side::Player1, -21, 0},
        // The same with the Judge's side to move: -275 and +100.
        EvalCase{"a hanging Judge with its own side to move",
                 board({{"r3-s0", "J1"}, {"r3-s1", "B2m"}}, Side::Player1), Side::Player1, 249, 0},
        EvalCase{"the same position seen from the other side",
                 board({{"r3-s0", "J1"}, {"r3-s1", "B2m"}}, Side::Player2), Side::Player2, 21, 0},
        // Base: 400, no placement for the plain carrier, Bear -6, no hanging
        // penalty for the carrier, Bear hangs +55, mobility 2 x (13 - 5), the
        // Bear one step from the carrier -4 x 9.
        // Relicor: attacked with the enemy to move -550,000, ring 4 +2,000, unguarded -20,000.
        EvalCase{"a carrier never hangs and is not placed",
                 board({{"r4-s8", "J1o"}, {"r4-s9", "B2m"}}, Side::Player2), Side::Player1, 429,
                 -568000},
        // Base: Judge -20 placed, hangs to the supernova not on move +275,
        // mobility 2 x (79 - 8), the Judge three steps from the carrier -4 x 7.
        // Relicor: attacked on the hub with the enemy to move -950,000 - 50,000,
        // unguarded -20,000.
        EvalCase{"a carrier attacked on the hub",
                 board({{"center", "J1o"}, {"r3-s0", "J2"}}, Side::Player2), Side::Player1, 369,
                 -1020000},
        // Base: -20 + 275, mobility 2 x (11 - 7), two steps from the carrier
        // -4 x 8. Relicor: attacked one ring out -500,000 - 50,000, ring 1
        // -120,000, unguarded -20,000.
        EvalCase{"a carrier attacked one ring out",
                 board({{"r1-s0", "J1o"}, {"r3-s0", "J2"}}, Side::Player2), Side::Player1, 231,
                 -690000},
        // Base: 350 - 100 - 500, placement 10 - 6 - 20, the Cannon hangs to the
        // Bear not on move -192, mobility 2 x (17 - 21); two ships against one
        // and 250 up, the enemy presses: eight ships gone -8 x 80, its Bear one
        // step from the Cannon -12 x 9. Relicor: the Cannon aims at the enemy
        // carrier over the platform +2,500 + 1,500; the carrier is attacked
        // with us to move +8,000 + 2,000 (it is guarded: no bonus).
        EvalCase{"a Cannon aiming through a platform",
                 board({{"r5-s0", "A1"}, {"r4-s0", "B2"}, {"r3-s0", "J2o"}}, Side::Player1),
                 Side::Player1, -1214, 14000},
        // Base: 350 - 500, 10 - 20, the Cannon hangs to the Judge -192,
        // mobility 2 x (16 - 13), two steps from the carrier +4 x 8. No
        // platform: no aim, no attack on the carrier.
        EvalCase{"a Cannon with no platform aims at nothing",
                 board({{"r5-s0", "A1"}, {"r3-s0", "J2o"}}, Side::Player1), Side::Player1, -314,
                 0}),
    [](const ::testing::TestParamInfo<EvalCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(*c) ? *c : '_';
        return name;
    });

int score(const Board& b, Side p) {
    return bot_evaluate(GameState(b), p);
}

TEST(Evaluation, AGuardedSupernovaBeatsASafeCarrierOnRingOne) {
    const int supernova =
        score(board({{"center", "J1o"}, {"r1-s4", "B1m"}, {"r5-s0", "B2m"}}), Side::Player1);
    const int ring_one =
        score(board({{"r1-s8", "J1o"}, {"r1-s4", "B1m"}, {"r5-s0", "B2m"}}), Side::Player1);
    EXPECT_GT(supernova, ring_one);
}

TEST(Evaluation, AStarScoresMoreCloserToTheHub) {
    EXPECT_GT(score(board({{"r1-s0", "J1ox"}, {"r5-s8", "B2m"}}), Side::Player1),
              score(board({{"r4-s0", "J1ox"}, {"r5-s8", "B2m"}}), Side::Player1));
}

TEST(Evaluation, ACapturableStarCostsMoreThanThreeHundredThousand) {
    const int safe =
        score(board({{"r3-s4", "J1ox"}, {"r5-s12", "B2m"}}, Side::Player2), Side::Player1);
    const int attacked =
        score(board({{"r3-s4", "J1ox"}, {"r3-s5", "B2m"}}, Side::Player2), Side::Player1);
    EXPECT_LT(attacked, safe - 300000);
    const int enemy_safe = score(board({{"r3-s4", "J2ox"}, {"r5-s12", "B1m"}}), Side::Player1);
    const int enemy_attacked = score(board({{"r3-s4", "J2ox"}, {"r3-s5", "B1m"}}), Side::Player1);
    EXPECT_GT(enemy_attacked, enemy_safe + 300000);
}

TEST(LeafEval, TheCapturedRelicorOnTheHubIsMate) {
    const GameState g(board({{"center", "C2x"}, {"r3-s0", "J1ox"}, {"r3-s1", "A1"}}));
    EXPECT_EQ(leaf_eval(g, Side::Player2, 1), MATE);
    EXPECT_EQ(leaf_eval(g, Side::Player1, 3), -MATE);
}

TEST(LeafEval, ContemptGrowsWithDifficultyAndPieces) {
    const GameState g(standard_setup(Side::Player1));  // 18 pieces
    const int plain = bot_evaluate(g, Side::Player2);
    EXPECT_EQ(leaf_eval(g, Side::Player2, 1) - plain, 0);
    EXPECT_EQ(leaf_eval(g, Side::Player2, 2) - plain, 4 * 15);
    EXPECT_EQ(leaf_eval(g, Side::Player2, 3) - plain, CONTEMPT_BASE + 6 * CONTEMPT_FACTOR);
}

TEST(LeafEval, TheStandardSetupIsBalanced) {
    for (Side first : {Side::Player1, Side::Player2}) {
        const GameState g(standard_setup(first));
        EXPECT_EQ(bot_evaluate(g, Side::Player1), bot_evaluate(g, Side::Player2));
    }
}

TEST(HubPressure, CountsTheHubPiecesCaptures) {
    const GameState g(
        board({{"center", "J1o"}, {"r2-s0", "B2"}, {"r1-s4", "B2"}, {"r1-s5", "B1"}}));
    EXPECT_EQ(hub_pressure(g, Side::Player1), 2);  // by contact on r1-s4, along line 0 on r2-s0
    EXPECT_EQ(hub_pressure(g, Side::Player2), 0);
    EXPECT_EQ(native_carrier(g.board, Side::Player1), CENTER);
    EXPECT_EQ(native_carrier(g.board, Side::Player2), NO_SQ);
}

class CarrierHangFilter : public ::testing::Test {
  protected:
    // Player 1's carrier on r3-s0 is shielded from the Cruiser on r3-s8 by the
    // Bears on r3-s4 and r3-s12; the Bear on r5-s5 shields nothing.
    GameState g{board(
        {{"r3-s0", "J1o"}, {"r3-s4", "B1"}, {"r3-s12", "B1"}, {"r5-s5", "B1"}, {"r3-s8", "C2"}})};
};

TEST_F(CarrierHangFilter, DropsMovesThatOpenTheCruisersPath) {
    const std::vector<MoveCmd> all = get_all_moves_for_player(g, Side::Player1);
    const std::vector<MoveCmd> kept = filter_carrier_hangs(g, Side::Player1, all);
    const auto was_kept = [&](const MoveCmd& m) {
        return std::find(kept.begin(), kept.end(), m) != kept.end();
    };
    int shield_moves = 0;
    for (const MoveCmd& m : all) {
        if (m.from == sq("r5-s5")) EXPECT_TRUE(was_kept(m));
        if (m.from == sq("r3-s4") || m.from == sq("r3-s12")) {
            ++shield_moves;
            EXPECT_EQ(was_kept(m), ring_of(m.to) == 3) << int(m.from) << ">" << int(m.to);
        }
    }
    EXPECT_EQ(shield_moves, 24);
    // Kept moves stay in generation order.
    for (size_t i = 1; i < kept.size(); ++i)
        EXPECT_LT(std::find(all.begin(), all.end(), kept[i - 1]),
                  std::find(all.begin(), all.end(), kept[i]));
}

TEST_F(CarrierHangFilter, KeepsEverythingWhenEveryMoveHangs) {
    const std::vector<MoveCmd> leaving = {
        {MoveKind::Move, uint8_t(sq("r3-s4")), uint8_t(sq("r2-s4")), false},
        {MoveKind::Move, uint8_t(sq("r3-s4")), uint8_t(sq("r4-s4")), false}};
    EXPECT_EQ(filter_carrier_hangs(g, Side::Player1, leaving), leaving);
}

TEST_F(CarrierHangFilter, LeavesCandidatesAloneWithoutACarrier) {
    const std::vector<MoveCmd> moves = get_all_moves_for_player(g, Side::Player2);
    EXPECT_EQ(filter_carrier_hangs(g, Side::Player2, moves), moves);
}

}  // namespace
}  // namespace zorvan
