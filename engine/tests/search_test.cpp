/*
 * Exercises the alpha-beta search piece by piece: the transposition table and its key, move
 * reductions, move ordering, killers, then whole searches on small positions. Positions are built
 * from square and piece-code pairs, wrapped in a GameState and handed straight to the function
 * under test, without the root search. The tests that run a Search create it on a manual clock and
 * call begin() first, for player 2 as the bot and with a deadline 100000 ms ahead. Scores are from
 * the bot's side: above MATE_THRESHOLD the bot wins, below its negative it loses.
 */
#include "search.h"

#include <gtest/gtest.h>

#include "clocks.h"
#include "fixtures.h"
#include "movegen.h"
#include "node_id.h"
#include "root_search.h"

namespace zorvan {
namespace {

using testing::board;
using testing::ManualClock;
using testing::sq;

// The capture flag is taken as given, not worked out from a board, so a test that means a capture
// has to pass true itself.
MoveCmd move(const char* from, const char* to, bool capture = false) {
    return {MoveKind::Move, static_cast<uint8_t>(sq(from)), static_cast<uint8_t>(sq(to)), capture};
}
MoveCmd pass(const char* from, const char* to) {
    return {MoveKind::Pass, static_cast<uint8_t>(sq(from)), static_cast<uint8_t>(sq(to)), false};
}

// A stored result may replace a search only if it was searched at least as deep as asked and its
// bound settles the window given by alpha and beta.
TEST(TranspositionTable, AnswersOnlyProbesItCanVouchFor) {
    TranspositionTable tt;
    int score = 0;
    tt.store(1, 3, 50, Bound::Exact);
    // Depth 3 was stored, so requests for 2 and 3 are served, while a request for 4 has to be
    // searched again.
    EXPECT_TRUE(tt.lookup(1, 2, -100, 100, score));
    EXPECT_EQ(score, 50);
    EXPECT_TRUE(tt.lookup(1, 3, -100, 100, score));
    EXPECT_FALSE(tt.lookup(1, 4, -100, 100, score));

    // A lower bound of 50 means "at least 50". With beta at 50 that is already a cutoff; with beta
    // at 51 the true score could still fall inside the window, so the probe must miss.
    tt.store(2, 3, 50, Bound::Lower);
    EXPECT_TRUE(tt.lookup(2, 3, -100, 50, score));
    EXPECT_FALSE(tt.lookup(2, 3, -100, 51, score));
    // The mirror case: "at most 50" cannot raise an alpha of 50, but with alpha at 49 a score of
    // exactly 50 would still matter.
    tt.store(3, 3, 50, Bound::Upper);
    EXPECT_TRUE(tt.lookup(3, 3, 50, 100, score));
    EXPECT_FALSE(tt.lookup(3, 3, 49, 100, score));
    // Key 4 was never stored, so even the least demanding depth gets no answer.
    EXPECT_FALSE(tt.lookup(4, 0, -100, 100, score));
}

TEST(TranspositionTable, KeepsTheDeeperEntryAndEmptiesItselfWhenFull) {
    TranspositionTable tt;
    int score = 0;
    tt.store(7, 5, 10, Bound::Exact);
    tt.store(7, 4, 20, Bound::Exact);  // shallower: ignored
    ASSERT_TRUE(tt.lookup(7, 5, -100, 100, score));
    EXPECT_EQ(score, 10);
    tt.store(7, 5, 30, Bound::Exact);  // as deep: replaces
    ASSERT_TRUE(tt.lookup(7, 5, -100, 100, score));
    EXPECT_EQ(score, 30);

    // The size is checked before each store, so the loop ends with MAX_ENTRIES + 1 entries.
    // Multiplying by an odd constant gives different keys for different k, so the table really
    // grows.
    for (uint64_t k = 100; tt.size() <= TranspositionTable::MAX_ENTRIES; ++k)
        tt.store(k * 0x9E3779B97F4A7C15ULL, 1, 0, Bound::Exact);
    // Going over the limit does not empty the table by itself; the old entry survives until the
    // next store.
    EXPECT_TRUE(tt.lookup(7, 5, -100, 100, score));
    tt.store(42, 1, 0, Bound::Exact);  // one past the limit: emptied first
    EXPECT_EQ(tt.size(), 1u);
    // Key 7 was held at depth 5, so a miss at depth 1 cannot be a matter of depth: the entry is
    // gone.
    EXPECT_FALSE(tt.lookup(7, 1, -100, 100, score));
    EXPECT_TRUE(tt.lookup(42, 1, -100, 100, score));
}

// Positions with equal keys share table entries, so this test fixes which differences the search
// may ignore and which must keep two positions apart.
TEST(TranspositionKey, SeesPiecesFlagsAndTurnButNotCooldowns) {
    const Board b = board({{"r3-s0", "A1"}, {"r4-s0", "J2o"}}, Side::Player1);
    Board cruiser = board({{"r3-s0", "C1"}, {"r4-s0", "J2o"}}, Side::Player1);
    EXPECT_EQ(tt_key(b), tt_key(cruiser));  // the Cannon and the Cruiser share a letter
    Board blocked = b;
    blocked.pass_blocked[0] = true;
    // Positions that differ only in a blocked pass share an entry.
    EXPECT_EQ(tt_key(b), tt_key(blocked));
    Board turned = b;
    turned.to_move = Side::Player2;
    // The turn enters the key as one XOR with this constant, so flipping the side to move changes
    // the key by exactly that value, whatever the pieces are.
    EXPECT_EQ(tt_key(b) ^ 0x9E3779B97F4A7C15ULL, tt_key(turned));
    // From here each board differs from b in one detail: A1 gains its m flag, J2 loses its o flag,
    // or A1 stands one square further along the ring.
    EXPECT_NE(tt_key(b), tt_key(board({{"r3-s0", "A1m"}, {"r4-s0", "J2o"}}, Side::Player1)));
    EXPECT_NE(tt_key(b), tt_key(board({{"r3-s0", "A1"}, {"r4-s0", "J2"}}, Side::Player1)));
    EXPECT_NE(tt_key(b), tt_key(board({{"r3-s1", "A1"}, {"r4-s0", "J2o"}}, Side::Player1)));
}

TEST(LateMoveReduction, GrowsWithDepthAndIndex) {
    // Two rows expect no reduction: depth 2 even for move 50, and move 2 even at depth 9. At depth
    // 3 even move 200 loses just one ply, so it is still searched.
    const struct {
        int depth, index, reduction;
    } cases[] = {{4, 10, 1}, {8, 20, 2},  {10, 40, 3}, {2, 50, 0},
                 {9, 2, 0},  {3, 200, 1}, {64, 300, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(lmr_reduction(c.depth, c.index), c.reduction) << c.depth << " " << c.index;
}

struct OrderCase {
    // Serves as failure text and, with other characters turned into underscores, as the test name.
    // Two rows must therefore still differ after that replacement.
    const char* what;
    Board position;
    MoveCmd move;
    int score;
};

// GoogleTest finds this through the namespace of OrderCase, so it must stay beside the struct.
// Without it a parameter would be printed as raw bytes.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.what;
}

class Ordering : public ::testing::TestWithParam<OrderCase> {};

// The bot is player 2 throughout.
TEST_P(Ordering, ScoresEachKindOfMove) {
    const OrderCase& c = GetParam();
    KillerTable killers;
    HistoryTable history;
    // Both tables are filled the same way for each row, and each entry matches one row: the killer
    // scores 802000 and the history move 145. The killer is stored at ply 0 because the scoring
    // call below asks for ply 0.
    killers.store(0, move("r5-s2", "r4-s2"));
    history.add(move("r5-s14", "r4-s14"), 3);
    EXPECT_EQ(move_order_score(c.move, GameState(c.position), 0, Side::Player2, killers, history),
              c.score)
        << c.what;
}

// Three rows share this position so that only the move differs: the pass to r4-s1 scores 3800000,
// the step to r4-s15 4520000 and the step to r3-s0 -5000000. J1m is the lone enemy piece, so the
// threat comes from it.
const Board CARRIER_UNDER_FIRE =
    board({{"r4-s0", "J2o"}, {"r4-s1", "B2m"}, {"r4-s8", "J1m"}, {"r3-s2", "B2m"}});

// The scores are exact, so a changed weight in move_order_score needs its rows changed too.
// Similar rows come in contrasting pairs: the captured Relicor heading in earns 2980000, but
// -2000000 when the step ends under attack.
INSTANTIATE_TEST_SUITE_P(
    Rows, Ordering,
    ::testing::Values(
        OrderCase{"the captured Relicor onto the hub",
                  board({{"r1-s0", "B2mx"}, {"r4-s8", "J1mo"}}), move("r1-s0", "center"), 10000000},
        OrderCase{"the captured Relicor passed onto the hub",
                  board({{"r1-s0", "B2mx"}, {"center", "B2m"}}), pass("r1-s0", "center"), 10000000},
        OrderCase{"a seize on the hub", board({{"r1-s0", "B2m"}, {"center", "J1mo"}}),
                  move("r1-s0", "center", true), 9500000},
        OrderCase{"a seize", board({{"r3-s9", "B2m"}, {"r3-s8", "J1o"}}),
                  move("r3-s9", "r3-s8", true), 2500000},
        OrderCase{"taking back the own Relicor", board({{"r3-s9", "B2m"}, {"r3-s8", "B1mx"}}),
                  move("r3-s9", "r3-s8", true), 2400000},
        OrderCase{"a pass away from an attacked carrier", CARRIER_UNDER_FIRE,
                  pass("r4-s0", "r4-s1"), 3800000},
        OrderCase{"a quiet pass", board({{"r4-s0", "J2o"}, {"r4-s1", "B2m"}}),
                  pass("r4-s0", "r4-s1"), 600000},
        OrderCase{"the carrier stepping into an attack", CARRIER_UNDER_FIRE, move("r4-s0", "r3-s0"),
                  -5000000},
        OrderCase{"the carrier escaping an attack", CARRIER_UNDER_FIRE, move("r4-s0", "r4-s15"),
                  4520000},
        OrderCase{"a safe carrier onto the hub", board({{"r1-s0", "J2o"}}), move("r1-s0", "center"),
                  700000},
        OrderCase{"a safe carrier stepping in", board({{"r4-s0", "J2o"}}), move("r4-s0", "r3-s0"),
                  -3000000},
        OrderCase{"a safe carrier along ring 2", board({{"r2-s0", "J2o"}}), move("r2-s0", "r2-s1"),
                  -500000},
        OrderCase{"the captured Relicor heading in", board({{"r3-s0", "B2mx"}}),
                  move("r3-s0", "r2-s0"), 2980000},
        OrderCase{"the captured Relicor stepping into an attack",
                  board({{"r3-s0", "B2mx"}, {"r3-s2", "J1m"}}), move("r3-s0", "r3-s1"), -2000000},
        OrderCase{"a plain capture", board({{"r3-s0", "B2m"}, {"r3-s1", "D1m"}}),
                  move("r3-s0", "r3-s1", true), 1002900},
        OrderCase{"a pass of the captured Relicor", board({{"r3-s0", "B2mx"}, {"r2-s0", "B2m"}}),
                  pass("r3-s0", "r2-s0"), 880000},
        OrderCase{"a killer", board({{"r5-s2", "B2m"}}), move("r5-s2", "r4-s2"), 802000},
        OrderCase{"a move with history", board({{"r5-s14", "B2m"}}), move("r5-s14", "r4-s14"),
                  9 * 16 + 1},
        OrderCase{"any other move", board({{"r5-s14", "B2m"}}), move("r5-s14", "r5-s15"), 0}),
    [](const ::testing::TestParamInfo<OrderCase>& info) {
        std::string name;
        // GoogleTest accepts only letters, digits and underscores here, so "a quiet pass" becomes
        // "a_quiet_pass".
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(*c) ? *c : '_';
        return name;
    });

// The order must not depend on how the moves were generated. The score 9 comes first despite its
// high from-square; among the three sevens r5-s1 precedes r5-s3, and its move to r4-s1 precedes
// the one to r5-s2.
TEST(Ordering, BreaksTiesByFromSquareThenToSquare) {
    std::vector<ScoredMove> moves = {{move("r5-s3", "r5-s4"), 7},
                                     {move("r5-s1", "r5-s2"), 7},
                                     {move("r5-s1", "r4-s1"), 7},
                                     {move("r5-s9", "r5-s8"), 9}};
    sort_scored(moves);
    std::vector<std::string> order;
    for (const ScoredMove& m : moves)
        order.push_back(sq_str(m.move.from) + ">" + sq_str(m.move.to));
    EXPECT_EQ(order, (std::vector<std::string>{"r5-s9>r5-s8", "r5-s1>r4-s1", "r5-s1>r5-s2",
                                               "r5-s3>r5-s4"}));
}

TEST(Killers, KeepTheTwoLatestQuietPairsAndNeverAPass) {
    KillerTable k;
    k.store(3, move("r5-s0", "r4-s0"));
    k.store(3, move("r5-s1", "r4-s1"));
    // Storing it again must not fill both slots with the same pair, or r5-s0 to r4-s0 would be
    // pushed out and lose its rank of 1 below.
    k.store(3, move("r5-s1", "r4-s1"));  // already first: no shuffle
    k.store(3, pass("r4-s0", "r4-s1"));
    // Rank 2 is the latest killer, 1 the one before and 0 no match. Had the pass been stored, this
    // move would have dropped to 1.
    EXPECT_EQ(k.rank(3, move("r5-s1", "r4-s1")), 2);
    EXPECT_EQ(k.rank(3, move("r5-s0", "r4-s0")), 1);
    // Killers belong to their ply: what was stored at ply 3 is unknown at ply 2.
    EXPECT_EQ(k.rank(2, move("r5-s0", "r4-s0")), 0);
    // A ply as deep as 40 uses the last row instead of indexing past the table.
    EXPECT_EQ(killer_row(40), MAX_PLY - 1);
}

// Positions whose game is over, or which the side to move ends at once.
struct DecidedCase {
    const char* what;
    Board position;
    bool maximizing;  // the bot (player 2) to move
    // Picks the sign of the check: a win must exceed MATE_THRESHOLD, a loss must do so once
    // negated.
    bool bot_wins;
};

void PrintTo(const DecidedCase& c, std::ostream* os) {
    *os << c.what;
}

class DecidedGames : public ::testing::TestWithParam<DecidedCase> {};

// A decided game has to be seen even at depth 0, where no move is searched, so that leaves and the
// capture search never give such a position an ordinary score.
TEST_P(DecidedGames, AreScoredAsWinOrLossAtEveryDepthAndInQuiescence) {
    const DecidedCase& c = GetParam();
    ManualClock clock;
    for (int difficulty = 1; difficulty <= 3; ++difficulty) {
        for (int depth = 0; depth <= 3; ++depth) {
            // A new Search for each depth keeps an answer found at one depth from hiding a failure
            // at another.
            Search s(clock);
            s.begin(Side::Player2, difficulty, clock.now_ms() + 100000);
            Board b = c.position;
            // The side to move and the maximizing flag describe the same thing and must agree; the
            // rows leave the side out, so it is set here.
            b.to_move = c.maximizing ? Side::Player2 : Side::Player1;
            const int score = s.minimax(GameState(b), depth, -INF, INF, c.maximizing, 1).score;
            EXPECT_GT(c.bot_wins ? score : -score, MATE_THRESHOLD)
                << c.what << " at difficulty " << difficulty << " depth " << depth;
        }
        Search s(clock);
        s.begin(Side::Player2, difficulty, clock.now_ms() + 100000);
        const int q = s.quiescence(GameState(c.position), -INF, INF, c.maximizing, 3, 1);
        EXPECT_GT(c.bot_wins ? q : -q, MATE_THRESHOLD) << c.what << " in quiescence";
    }
}

// The first three games are already over, whoever is to move. Each of the other six turns on a
// single move: a step or pass onto the hub, the capture of the last ship, or the taking of a
// carrier on the hub.
INSTANTIATE_TEST_SUITE_P(
    Positions, DecidedGames,
    ::testing::Values(
        // The bot could take the hub back, but the game is already over.
        DecidedCase{"the own carrier taken on the hub",
                    board({{"center", "B1mx"}, {"r3-s0", "J2m"}, {"r5-s5", "B2m"}}), true, false},
        DecidedCase{"the own fleet gone", board({{"r3-s0", "J1o"}, {"r5-s5", "B1m"}}), true, false},
        DecidedCase{"the enemy fleet gone", board({{"r3-s0", "J2o"}}), false, true},
        DecidedCase{
            "the captured Relicor one step from the hub",
            board({{"r1-s0", "B2mx"}, {"r4-s0", "J2mo"}, {"r3-s8", "B1m"}, {"r4-s8", "D1m"}}), true,
            true},
        DecidedCase{
            "the captured Relicor one pass from the hub",
            board({{"r1-s3", "B2mx"}, {"center", "B2m"}, {"r4-s0", "J2mo"}, {"r3-s8", "B1m"}}),
            true, true},
        DecidedCase{"the last enemy ship within reach",
                    board({{"r3-s0", "B2mo"}, {"r3-s1", "B1m"}}), true, true},
        DecidedCase{"the enemy can take our carrier on the hub",
                    board({{"center", "J2mo"}, {"r1-s5", "B1m"}, {"r4-s8", "J1mo"}}), false, false},
        DecidedCase{
            "the enemy's captured Relicor one quiet step from the hub",
            board({{"r1-s8", "B1mx"}, {"r4-s8", "J1mo"}, {"r4-s0", "D2m"}, {"r5-s3", "B2m"}}),
            false, false},
        DecidedCase{
            "the enemy can pass our Relicor onto the hub",
            board({{"r1-s8", "B1mx"}, {"center", "D1m"}, {"r4-s0", "D2m"}, {"r5-s3", "B2m"}}),
            false, false}),
    [](const ::testing::TestParamInfo<DecidedCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(*c) ? *c : '_';
        return name;
    });

TEST(Minimax, ASeizeThatLetsTheEnemyWinAtOnceIsNoSeize) {
    ManualClock clock;
    Search s(clock);
    s.begin(Side::Player2, 2, clock.now_ms() + 100000);
    // The Bear can take player 1's carrier, but player 1 holds our Relicor
    // next to the empty hub.
    Board b = board({{"r3-s9", "B2m"}, {"r3-s8", "J1mo"}, {"r1-s4", "B1mx"}, {"r5-s2", "B2m"}});
    b.to_move = Side::Player2;
    const GameState g(b);
    // The capture is played by hand and the reply searched from player 1's side, hence maximizing
    // is false and the ply is 1. Player 1 still steps from r1-s4 onto the hub, so the captured
    // carrier gains nothing.
    const GameState seized = apply(g, move("r3-s9", "r3-s8", true));
    EXPECT_LT(s.minimax(seized, 2, -INF, INF, false, 1).score, -MATE_THRESHOLD);
    // The same position from the root: the seize must not be reported as a gain here either.
    const Search::Result r = s.minimax(g, 2, -INF, INF, true, 0);
    EXPECT_LT(r.score, -MATE_THRESHOLD);  // nothing saves the game here
}

// A carrier attacked by a guarded Bear, its side to move: the leaf score
// counts the threat, the capture search answers it first.
struct ThreatCase {
    const char* what;
    Board board;
    // Also passed as the maximizing flag, so it has to match the side given to the board.
    bool bot_to_move;
};

TEST(Quiescence, ACarrierUnderAttackStepsAwayBeforeTheScoreStands) {
    // The second position is the first with the two sides exchanged, so the same behaviour is
    // checked for the maximizing and the minimizing player.
    const ThreatCase cases[] = {
        {"the bot's guarded Bear attacks the enemy carrier",
         board({{"r3-s9", "B2m"},
                {"r3-s10", "B2m"},
                {"r3-s8", "J1mo"},
                {"r5-s4", "C2mo"},
                {"r5-s12", "B1m"}},
               Side::Player1),
         false},
        {"the enemy's guarded Bear attacks the bot's carrier",
         board({{"r3-s9", "B1m"},
                {"r3-s10", "B1m"},
                {"r3-s8", "J2mo"},
                {"r5-s4", "C1mo"},
                {"r5-s12", "B2m"}},
               Side::Player2),
         true},
    };
    ManualClock clock;
    for (const ThreatCase& c : cases) {
        Search s(clock);
        s.begin(Side::Player2, 2, clock.now_ms() + 100000);
        const GameState g(c.board);
        const int stand = s.leaf(g);
        // The way out is a quiet step, so a search that tried captures alone could not find it.
        // The result is compared with the leaf score of the very same position.
        const int answered = s.quiescence(g, -INF, INF, c.bot_to_move, QUIESCENCE_PLIES, 1);
        // The threat was worth thousands to the attacker; stepping away ends it.
        if (c.bot_to_move)
            EXPECT_GT(answered, stand + 2000) << c.what;
        else
            EXPECT_LT(answered, stand - 2000) << c.what;
        // Escaping only removes the threat; it must not look like a decided game.
        EXPECT_LT(std::abs(answered), MATE_THRESHOLD) << c.what;
    }
}

// A middlegame from self-play, player 2 to move. At four plies a reduced
// look at the Dragon's quiet step r3-s0 to r4-s1 once scored it best, while
// searched in full it loses the carrier.
TEST(Minimax, AReducedMoveCountsOnlyOnceTheFullDepthAgrees) {
    const Board b = board({{"center", "A1m"},
                           {"r3-s0", "D2m"},
                           {"r4-s0", "B2m"},
                           {"r4-s7", "D1"},
                           {"r4-s9", "B1m"},
                           {"r4-s15", "D2m"},
                           {"r5-s0", "C2mo"},
                           {"r5-s1", "C2"},
                           {"r5-s2", "B2"},
                           {"r5-s6", "B1"},
                           {"r5-s7", "C1"},
                           {"r5-s8", "D1mo"},
                           {"r5-s9", "C1"},
                           {"r5-s11", "B1m"},
                           {"r5-s14", "B2"}},
                          Side::Player2);
    const GameState g(b);
    ManualClock clock;
    Search s(clock);
    // Prepares one search on the shared object. Clearing the tables keeps results of the reduced
    // search from answering the full-width one. The nominal depth is set by hand, to the same 4
    // plies the root calls use, because minimax is called directly.
    auto fresh = [&](bool full_width) {
        s.begin(Side::Player2, 2, clock.now_ms() + 100000);
        s.clear_tables();
        s.ctl.full_width = full_width;
        s.ctl.nominal_depth = 4;
    };
    fresh(false);
    const Search::Result chosen = s.minimax(g, 4, -INF, INF, true, 0);
    fresh(true);
    const Search::Result best = s.minimax(g, 4, -INF, INF, true, 0);
    fresh(true);
    // One ply has been played, so 3 more at ply 1 look as far ahead as the 4-ply search from the
    // root, which makes this score comparable with best.score.
    const int chosen_in_full = s.minimax(apply(g, chosen.move), 3, -INF, INF, false, 1).score;
    EXPECT_FALSE(chosen.move == move("r3-s0", "r4-s1"));
    // Losing the carrier costs well over 100,000; what a reduced search may
    // still prune elsewhere costs a few thousand at most.
    EXPECT_GE(chosen_in_full, best.score - 10000)
        << "chosen " << sq_str(chosen.move.from) << "-" << sq_str(chosen.move.to);
}

// A full board around the hub: the bot's Bear on ring 2, its Bear with the
// captured Relicor on ring 3.
struct ExtensionCase {
    const char* what;
    bool with_relicor;  // the carrier's inward step, else the plain Bear's
    // Depth is what remains to be searched, ply the distance from the root, and nominal the depth
    // of the current iteration.
    int depth, ply, nominal;
    int expected;
};

TEST(Extensions, HubPlayOnlyInsideTheIterationOtherLinesToTheMargin) {
    const Board b = board({{"r2-s0", "B2m"},
                           {"r3-s4", "B2mx"},
                           {"r5-s0", "J2mo"},
                           {"r5-s2", "B2m"},
                           {"r5-s6", "D2m"},
                           {"r5-s8", "J1m"},
                           {"r5-s10", "B1m"},
                           {"r5-s12", "D1m"}},
                          Side::Player2);
    const GameState g(b);
    // Takes the first generated step towards the hub that captures nothing. The piece with the
    // captured Relicor may go to any inner ring; for the others the target must be ring 1 or the
    // hub, which rules out steps such as ring 5 to ring 4.
    auto inward = [&](bool carrier) {
        for (const MoveCmd& m : get_all_moves_for_player(g, Side::Player2))
            if (m.kind == MoveKind::Move && !m.capture && b.at(m.from).enemy_relicor() == carrier &&
                ring_of(m.to) < ring_of(m.from) && (carrier || ring_of(m.to) <= 1))
                return m;
        // ADD_FAILURE records the failure without leaving the function, so a value still has to be
        // returned.
        ADD_FAILURE() << "no inward move";
        return MoveCmd{};
    };
    // Hub play gains a ply at depth 3 and ply 2 of 4, but not with depth 4 left, nor once the ply
    // reaches the nominal 4. The captured Relicor is still extended at ply 9 of a nominal 4 and no
    // longer at ply 12, so such lines cannot grow without end.
    const ExtensionCase cases[] = {
        {"hub play near the horizon", false, 3, 2, 4, 1},
        {"hub play with depth to spare", false, 4, 1, 5, 0},
        {"hub play at the nominal depth", false, 3, 4, 4, 0},
        {"hub play already past it", false, 2, 6, 4, 0},
        {"the captured Relicor heads in past the nominal depth", true, 1, 9, 4, 1},
        {"the captured Relicor at the margin", true, 1, 12, 4, 0},
    };
    ManualClock clock;
    for (const ExtensionCase& c : cases) {
        Search s(clock);
        s.begin(Side::Player2, 2, clock.now_ms() + 100000);
        s.ctl.nominal_depth = c.nominal;
        const MoveCmd m = inward(c.with_relicor);
        // The call gets the board before the move and the state after it; the piece count is that
        // of the board before.
        EXPECT_EQ(s.extension(b, apply(g, m), m, c.depth, true, c.ply, b.piece_count()), c.expected)
            << c.what;
    }
}

}  // namespace
}  // namespace zorvan
