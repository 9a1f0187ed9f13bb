/*
 * Checks move generation in two ways: against move sets written out by hand for chosen positions,
 * and against slower or separate routes to the same answer on random boards. The hand-written
 * cases share one test body and compare sorted node names. Further tests cover the count of moves,
 * what a GameState remembers between calls, the targets of a Relicor pass, and the order of the
 * full move list. The random tests use fixed seeds, so a failing round comes back on the next run.
 */
#include "movegen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "fixtures.h"
#include "node_id.h"

namespace zorvan {
namespace {

using testing::board;
using testing::names;
using testing::sq;
using Names = std::vector<std::string>;

// One piece's expected moves. Both lists are compared as whole vectors, so they must be in
// ascending square order, not text order: "center" first, and r1-s9 before r1-s10.
struct MoveSetCase {
    const char* what;
    Board position;
    const char* from;
    Names quiet;
    Names captures;
};

// Found by argument-dependent lookup, so it must stay in the same namespace as MoveSetCase.
// Without it a failure would dump the Board's bytes.
void PrintTo(const MoveSetCase& c, std::ostream* os) {
    *os << c.what;
}

// Quiet moves not checked by a case.
const Names ANY = {"*"};

class MoveSets : public ::testing::TestWithParam<MoveSetCase> {};

// A case whose quiet list is ANY has only its captures checked. An empty quiet list is different:
// it demands that there are no quiet moves.
TEST_P(MoveSets, MatchTheRules) {
    const MoveSetCase& c = GetParam();
    const ValidMoves vm = generate_moves(c.position, sq(c.from));
    if (c.quiet != ANY) EXPECT_EQ(names(vm.quiet), c.quiet);
    EXPECT_EQ(names(vm.captures), c.captures);
}

// The standard setup with one difference, the moved flag on the Bear, so the gap between the first
// two cases comes from that flag alone.
Board setup_with_moved_bear() {
    Board b = standard_setup(Side::Player1);
    b.remove(sq("r3-s8"));
    b.put(sq("r3-s8"), testing::piece("B1m"));
    return b;
}

const Names RING5_BUT_S0 = {"r5-s1",  "r5-s2",  "r5-s3",  "r5-s4",  "r5-s5",
                            "r5-s6",  "r5-s7",  "r5-s8",  "r5-s9",  "r5-s10",
                            "r5-s11", "r5-s12", "r5-s13", "r5-s14", "r5-s15"};

// Appends without sorting, so all squares of a must come before those of b, as r4-s0 comes before
// ring 5.
Names with(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// In the hub case the Cannon on r5-s0 moves quietly to r4-s0, meets its own Bear on r3-s0, jumps
// it, passes the empty r2-s0 and r1-s0 and takes on the hub. In the case of the Cannon alone on
// its ring, the enemy on r4-s0 is the platform: it cannot be taken itself, but r3-s0 behind it
// can. The Judge stopped by its own piece on r1-s0 gets no further than r2-s0, so the enemy on
// r2-s8 beyond the hub stays out of reach.
INSTANTIATE_TEST_SUITE_P(
    Edges, MoveSets,
    ::testing::Values(
        MoveSetCase{"an unmoved Bear steps one or two nodes",
                    standard_setup(Side::Player1),
                    "r3-s8",
                    {"r1-s8", "r2-s7", "r2-s8", "r2-s9", "r3-s6", "r3-s7", "r3-s9", "r3-s10"},
                    {}},
        MoveSetCase{"a Bear that has moved steps one node",
                    setup_with_moved_bear(),
                    "r3-s8",
                    {"r2-s8", "r3-s7", "r3-s9"},
                    {}},
        MoveSetCase{"a Dragon on ring 1 jumps round through the hub",
                    board({{"r1-s0", "D1"}}),
                    "r1-s0",
                    {"center", "r1-s1", "r1-s2", "r1-s3", "r1-s4", "r1-s5", "r1-s6", "r1-s7",
                     "r1-s8", "r1-s9", "r1-s10", "r1-s11", "r1-s12", "r1-s13", "r1-s14", "r1-s15",
                     "r2-s1", "r2-s15", "r3-s0"},
                    {}},
        MoveSetCase{"a Judge is stopped short of the hub by its own piece",
                    board({{"r4-s0", "J2"}, {"r1-s0", "B2"}, {"r2-s8", "B1"}}),
                    "r4-s0",
                    {"r2-s0", "r3-s0", "r4-s1", "r4-s15", "r5-s0"},
                    {}},
        MoveSetCase{"a Judge slides through the empty hub to the far side",
                    board({{"r4-s0", "J2"}, {"r5-s8", "B1"}}),
                    "r4-s0",
                    {"center", "r1-s0", "r1-s8", "r2-s0", "r2-s8", "r3-s0", "r3-s8", "r4-s1",
                     "r4-s8", "r4-s15", "r5-s0"},
                    {"r5-s8"}},
        MoveSetCase{"a Cannon jumps its own Bear to take on the hub",
                    board({{"r5-s0", "A2"}, {"r3-s0", "B2"}, {"center", "B1"}}),
                    "r5-s0",
                    with({"r4-s0"}, RING5_BUT_S0),
                    {"center"}},
        MoveSetCase{"a Cannon never captures by contact",
                    board({{"r5-s0", "A2"}, {"r5-s1", "B1"}, {"r4-s0", "B1"}}),
                    "r5-s0",
                    {"r5-s2", "r5-s3", "r5-s4", "r5-s5", "r5-s6", "r5-s7", "r5-s8", "r5-s9",
                     "r5-s10", "r5-s11", "r5-s12", "r5-s13", "r5-s14", "r5-s15"},
                    {}},
        MoveSetCase{"a Cannon alone on its ring reaches all of it",
                    board({{"r5-s0", "A1"}, {"r4-s0", "B2"}, {"r3-s0", "B2"}}),
                    "r5-s0",
                    RING5_BUT_S0,
                    {"r3-s0"}},
        MoveSetCase{"a supernova Cannon takes by contact and by jump",
                    board({{"center", "A1o"}, {"r2-s0", "B2"}, {"r4-s0", "B2"}}),
                    "center",
                    ANY,
                    {"r2-s0", "r4-s0"}},
        MoveSetCase{"a Star Cannon takes by contact",
                    board({{"r3-s4", "A1ox"},
                           {"r3-s5", "B2"},
                           {"r3-s3", "B2"},
                           {"r2-s4", "B2"},
                           {"r4-s4", "B2"}}),
                    "r3-s4",
                    {},
                    {"r2-s4", "r3-s3", "r3-s5", "r4-s4"}},
        MoveSetCase{"a Star Bear slides and loses its two-node step",
                    board({{"r4-s4", "B1ox"}, {"r3-s4", "B1"}, {"r4-s6", "B2"}, {"r4-s1", "B1"}}),
                    "r4-s4",
                    {"r4-s2", "r4-s3", "r4-s5", "r5-s4"},
                    {"r4-s6"}},
        MoveSetCase{"a Bear given a Relicor keeps its two-node first move",
                    board({{"r3-s4", "B1o"}}),
                    "r3-s4",
                    {"r1-s4", "r2-s3", "r2-s4", "r2-s5", "r3-s2", "r3-s3", "r3-s5", "r3-s6",
                     "r4-s3", "r4-s4", "r4-s5", "r5-s4"},
                    {}},
        MoveSetCase{
            "a supernova Dragon jumps its own piece",
            board({{"center", "D1o"},
                   {"r1-s4", "B1"},
                   {"r1-s5", "B1"},
                   {"r1-s3", "B1"},
                   {"r1-s6", "B2"}}),
            "center",
            {"r1-s0",  "r1-s1",  "r1-s2",  "r1-s7",  "r1-s8",  "r1-s9",  "r1-s10", "r1-s11",
             "r1-s12", "r1-s13", "r1-s14", "r1-s15", "r2-s0",  "r2-s1",  "r2-s2",  "r2-s3",
             "r2-s4",  "r2-s5",  "r2-s6",  "r2-s7",  "r2-s8",  "r2-s9",  "r2-s10", "r2-s11",
             "r2-s12", "r2-s13", "r2-s14", "r2-s15", "r3-s0",  "r3-s1",  "r3-s2",  "r3-s7",
             "r3-s8",  "r3-s9",  "r3-s10", "r3-s11", "r3-s12", "r3-s13", "r3-s14", "r3-s15",
             "r4-s0",  "r4-s1",  "r4-s2",  "r4-s7",  "r4-s8",  "r4-s9",  "r4-s10", "r4-s11",
             "r4-s12", "r4-s13", "r4-s14", "r4-s15", "r5-s0",  "r5-s1",  "r5-s2",  "r5-s7",
             "r5-s8",  "r5-s9",  "r5-s10", "r5-s11", "r5-s12", "r5-s13", "r5-s14", "r5-s15"},
            {"r1-s6"}},
        MoveSetCase{"an empty node has no moves", board({{"r1-s0", "B1"}}), "r1-s1", {}, {}}),
    [](const ::testing::TestParamInfo<MoveSetCase>& info) {
        // Descriptions must still differ once spaces and punctuation have become underscores, as
        // GoogleTest rejects duplicate names.
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(*c) ? *c : '_';
        return name;
    });

// The square-set generator against the rules walked node by node.
TEST(MoveGeneration, EqualsTheReferenceWalkOnRandomPositions) {
    std::mt19937 rng(7);
    for (int round = 0; round < 4000; ++round) {
        const Board b = testing::random_board(rng);
        // Covers empty squares too, where both generators must agree that there is nothing to
        // move.
        for (Sq s = 0; s < NSQ; ++s) {
            const ValidMoves fast = generate_moves(b, s), slow = testing::reference_moves(b, s);
            // Compares the square sets directly. The names are built only when the assertion
            // fails, which keeps the many passing rounds cheap.
            ASSERT_TRUE(fast.quiet == slow.quiet && fast.captures == slow.captures)
                << "round " << round << " square " << sq_str(s) << ": quiet "
                << ::testing::PrintToString(names(fast.quiet)) << " vs "
                << ::testing::PrintToString(names(slow.quiet)) << ", captures "
                << ::testing::PrintToString(names(fast.captures)) << " vs "
                << ::testing::PrintToString(names(slow.captures));
        }
    }
}

// count_moves works from the Board alone and must match the length of the built list, passes
// included. Both sides are asked on each board, so the result must not depend on whose turn it is.
TEST(MoveGeneration, CountingMatchesTheMoveList) {
    std::mt19937 rng(31);
    for (int round = 0; round < 20000; ++round) {
        const Board b = testing::random_board(rng);
        const GameState g(b);
        for (Side side : {Side::Player1, Side::Player2})
            ASSERT_EQ(count_moves(b, side), get_all_moves_for_player(g, side).size())
                << "round " << round;
    }
}

// The captures of g are read before the move is applied, so that a remembered answer exists and
// could leak into the new state. The moved Bear on r3-s0 reaches only one node: it attacks r3-s1,
// but no longer attacks once the enemy stands on r3-s2. A copy holds the same position and must
// give the same answer as g.
TEST(MoveGeneration, MemoServesOnlyItsOwnPosition) {
    const GameState g(board({{"r3-s0", "B1m"}, {"r3-s1", "B2"}}));
    EXPECT_EQ(names(g.valid_moves(sq("r3-s0")).captures), Names{"r3-s1"});
    const GameState moved = apply_move(g, sq("r3-s1"), sq("r3-s2"));
    EXPECT_EQ(names(moved.valid_moves(sq("r3-s0")).captures), Names{});
    const GameState copy = g;
    EXPECT_EQ(names(copy.valid_moves(sq("r3-s0")).captures), Names{"r3-s1"});
}

// The Judge on r4-s8 has friends on r3-s8 and r4-s9, an enemy on r5-s8 and nothing on r4-s7, so
// two targets remain. The Bear on r1-s0 carries the enemy's Relicor, which can be passed as well,
// and the hub counts as its neighbour. The cooldown then stops passes for the whole side, not for
// one piece.
TEST(PassTargets, NeedACarrierFriendlyNeighboursAndNoCooldown) {
    Board b = board({{"r4-s8", "J1o"},
                     {"r3-s8", "B1"},
                     {"r4-s9", "D1"},
                     {"r5-s8", "B2"},
                     {"center", "C1"},
                     {"r1-s0", "B1x"}});
    EXPECT_EQ(names(get_pass_targets(b, sq("r4-s8"))), (Names{"r3-s8", "r4-s9"}));
    EXPECT_EQ(names(get_pass_targets(b, sq("r3-s8"))), Names{});  // carries nothing
    EXPECT_EQ(names(get_pass_targets(b, sq("r1-s0"))), Names{"center"});
    b.pass_blocked[idx(Side::Player1)] = true;
    EXPECT_EQ(names(get_pass_targets(b, sq("r4-s8"))), Names{});
}

// Turns each move into a short text such as "take r3-s8>r2-s8", so that a wrong order is easy to
// read in a failure.
std::vector<std::string> describe(const std::vector<MoveCmd>& moves) {
    std::vector<std::string> out;
    for (const MoveCmd& m : moves)
        out.push_back((m.kind == MoveKind::Pass ? "pass "
                       : m.capture              ? "take "
                                                : "move ") +
                      sq_str(m.from) + ">" + sq_str(m.to));
    return out;
}

// Player 2 is to move, but the list is asked for player 1. Each piece's moves stay together: the
// Judge on r4-s8 is hemmed in by two friends and two enemies, so it has two captures and then two
// passes, and no quiet move. The Cruiser on r4-s9 runs along the ring past r4-s15 to r4-s0 and on
// until it takes on r4-s7. Its quiet moves are still listed by square, so r4-s0 comes before
// r4-s10.
TEST(MoveList, PiecesAscendingThenQuietCapturesPasses) {
    const GameState g(board({{"r4-s8", "J1o"},
                             {"r3-s8", "B1m"},
                             {"r2-s8", "B2"},
                             {"r4-s7", "B2"},
                             {"r5-s8", "B2m"},
                             {"r4-s9", "C1m"}},
                            Side::Player2));
    EXPECT_EQ(
        describe(get_all_moves_for_player(g, Side::Player1)),
        (Names{"move r3-s8>r3-s7",  "move r3-s8>r3-s9",  "take r3-s8>r2-s8",  "take r4-s8>r4-s7",
               "take r4-s8>r5-s8",  "pass r4-s8>r3-s8",  "pass r4-s8>r4-s9",  "move r4-s9>r3-s9",
               "move r4-s9>r4-s0",  "move r4-s9>r4-s1",  "move r4-s9>r4-s2",  "move r4-s9>r4-s3",
               "move r4-s9>r4-s4",  "move r4-s9>r4-s5",  "move r4-s9>r4-s6",  "move r4-s9>r4-s10",
               "move r4-s9>r4-s11", "move r4-s9>r4-s12", "move r4-s9>r4-s13", "move r4-s9>r4-s14",
               "move r4-s9>r4-s15", "move r4-s9>r5-s9",  "take r4-s9>r4-s7"}));
}

}  // namespace
}  // namespace zorvan
