// The playout search: its node arena and budget, priors, values of decided
// games for either side to move, and its answer. Clocks count readings, so
// the number of simulations never depends on the machine.
#include "playout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "clocks.h"
#include "fixtures.h"
#include "game_json.h"
#include "json_api.h"
#include "movegen.h"
#include "node_id.h"

namespace zorvan {
namespace {

using testing::board;
using testing::LateClock;
using testing::SlowClock;

const Board START = standard_setup(Side::Player2);
const Board SIX_PIECES = testing::six_piece_endgame();

std::string text(const MoveCmd& m) {
    return sq_str(m.from) + (m.kind == MoveKind::Pass ? "=" : ">") + sq_str(m.to);
}

// A playout search of `g` for its side to move that may read the clock
// `readings` times before the deadline has passed.
struct PlayoutRun {
    std::optional<MoveCmd> move;
    PlayoutReport report;
};
PlayoutRun run(const Board& b, int readings, PlayoutLimits limits = {}, bool early = false,
               uint64_t seed = 1) {
    LateClock clock(readings);
    Search s(clock);
    s.begin(b.to_move, 3, clock.now_ms() + 1000);
    const GameState g(b);
    Rng rng;
    rng.reseed(seed, 0);
    PlayoutRun r;
    r.move =
        mcts_search(s, g, get_all_moves_for_player(g, b.to_move), early, rng, limits, &r.report);
    EXPECT_EQ(s.ctl.playout_nodes, r.report.nodes);
    return r;
}

TEST(PlayoutTree, ANodeIsSmallSoTheTreeKeepsGrowing) {
    // Nodes keep no position, so millions fit the memory budget.
    EXPECT_LE(MCTS_NODE_BYTES, 48u);
    EXPECT_LE(MCTS_MAX_NODES * MCTS_NODE_BYTES, MCTS_ARENA_BYTES);
    EXPECT_GE(MCTS_MAX_NODES, 2000000u);
}

// An unvisited child is worth a little less than its parent, never below a
// loss; with a good parent it still looks better than a visited bad sibling.
TEST(PlayoutTree, FirstPlayIsTheParentsValueLessAReduction) {
    const double cases[][2] = {{0.5, 0.3}, {0.0, -0.2}, {-0.7, -0.9}, {-0.95, -1.0}, {1.0, 0.8}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(first_play_value(c[0]), c[1]) << c[0];
}

TEST(PlayoutTree, WithTheFirstPlayRuleMostRootMovesAreTried) {
    for (const Board& b : {START, SIX_PIECES}) {
        const PlayoutRun r = run(b, 6000);
        size_t tried = 0;
        for (const auto& c : r.report.root) tried += c.visits > 0;
        EXPECT_GT(tried * 2, r.report.root.size()) << tried << " of " << r.report.root.size();
    }
}

TEST(PlayoutPriors, FollowTheMoversOrderingScoresAndSumToOne) {
    LateClock clock(1000);
    Search s(clock);
    // The bot is player 1; the priors are read at a node where player 2 moves.
    s.begin(Side::Player1, 3, 0);
    const GameState g(SIX_PIECES);
    const Side mover = Side::Player2;
    const std::vector<MoveCmd> moves = get_all_moves_for_player(g, mover);
    const std::vector<float> priors = mcts_compute_policy(s, g, moves);
    ASSERT_EQ(priors.size(), moves.size());
    const auto score = [&](const MoveCmd& m) { return s.order_score_for(m, g, 0, mover); };
    double sum = 0;
    for (size_t i = 0; i < moves.size(); ++i) {
        sum += priors[i];
        for (size_t j = 0; j < moves.size(); ++j) {
            if (score(moves[j]) == score(moves[i])) EXPECT_EQ(priors[i], priors[j]);
            if (score(moves[j]) < score(moves[i])) EXPECT_LE(priors[j], priors[i]);
        }
        // However far below the best, a move keeps e^-3 of the best's weight.
        EXPECT_GT(priors[i] * moves.size(), 0.04f) << text(moves[i]);
    }
    EXPECT_NEAR(sum, 1.0, 1e-5);
    EXPECT_TRUE(mcts_compute_policy(s, g, {}).empty());
}

// The search must look beyond the first-ordered move: on positions with
// captures and Relicor passes on offer, the priors' effective number of moves
// (1 / sum of squares) stays well above one.
TEST(PlayoutPriors, AreNeverOneHot) {
    LateClock clock(1000);
    Search s(clock);
    s.begin(Side::Player1, 3, 0);
    for (const GameState& g : {GameState(SIX_PIECES), GameState(standard_setup(Side::Player1))}) {
        const std::vector<MoveCmd> moves = get_all_moves_for_player(g, g.to_move());
        const std::vector<float> priors = mcts_compute_policy(s, g, moves);
        double squares = 0;
        for (float p : priors) squares += double(p) * p;
        EXPECT_GT(1 / squares, 2.0);
        EXPECT_LT(*std::max_element(priors.begin(), priors.end()), 0.75f);
    }
}

TEST(PlayoutValue, StaysWithinOneAndFavoursTheSideAhead) {
    const GameState up(board({{"r5-s1", "J1o"}, {"r5-s5", "J1"}, {"r5-s11", "J2o"}}));
    EXPECT_GT(mcts_value(up, Side::Player1), 0.2);
    EXPECT_LT(mcts_value(up, Side::Player2), -0.2);
    std::mt19937 rng(3);
    for (int i = 0; i < 100; ++i) {
        const GameState g(testing::random_board(rng));
        for (Side side : {Side::Player1, Side::Player2}) {
            const double v = mcts_value(g, side);
            EXPECT_TRUE(v >= -1 && v <= 1) << v;
        }
    }
}

// The evaluation weighs a side's own Relicor closely and the enemy's lightly,
// so the two sides' readings of one position are not each other's negation.
// Every leaf is read for the bot: after one simulation the only root child
// holds the bot's own value of the position after its move.
TEST(PlayoutValue, LeavesAreReadForTheBotWhoeverIsToMove) {
    // The bot's Judge hands its Relicor to a lone Bear on ring 4.
    const Board b = board({{"r5-s0", "J2mo"},
                           {"r4-s0", "B2m"},
                           {"r5-s2", "B2m"},
                           {"r5-s14", "B2m"},
                           {"r5-s8", "A1o"},
                           {"r4-s7", "D1m"},
                           {"r5-s6", "B1"},
                           {"r5-s9", "C1"}},
                          Side::Player2);
    const GameState g(b);
    const MoveCmd hand_over{MoveKind::Pass, static_cast<uint8_t>(testing::sq("r5-s0")),
                            static_cast<uint8_t>(testing::sq("r4-s0")), false};
    const GameState after = apply(g, hand_over);
    const double for_bot = mcts_value(after, Side::Player2);
    ASSERT_GT(std::abs(for_bot + mcts_value(after, Side::Player1)), 0.05)
        << "the two readings should differ here";

    LateClock clock(1000);
    Search s(clock);
    s.begin(Side::Player2, 3, clock.now_ms() + 1000);
    s.ctl.max_nodes = 1;  // one simulation
    Rng rng;
    PlayoutReport report;
    mcts_search(s, g, {hand_over}, false, rng, PlayoutLimits{}, &report);
    ASSERT_EQ(report.simulations, 1u);
    ASSERT_EQ(report.root.size(), 1u);
    EXPECT_NEAR(report.root[0].value_sum, for_bot, 1e-9);
}

// Both decided games: the mover keeps the turn after taking the last ship,
// and hands it over after bringing the Relicor home; either way the tree
// credits the winner.
struct DecidingMove {
    const char* name;
    Board board;
    const char* winning;
};
void PrintTo(const DecidingMove& c, std::ostream* out) {
    *out << c.name;
}
class GamesDecidedInTheTree : public ::testing::TestWithParam<DecidingMove> {};

TEST_P(GamesDecidedInTheTree, AreCreditedToTheWinnerWhoeverMovesNext) {
    const DecidingMove& c = GetParam();
    const GameState g(c.board);
    const PlayoutRun r = run(c.board, 3000);
    ASSERT_TRUE(r.move);
    EXPECT_EQ(text(*r.move), c.winning);
    EXPECT_TRUE(mcts_is_terminal(apply(g, *r.move), apply(g, *r.move).to_move()));
}

INSTANTIATE_TEST_SUITE_P(Positions, GamesDecidedInTheTree,
                         ::testing::Values(DecidingMove{"the_last_enemy_ship_taken",
                                                        board({{"r4-s0", "B1m"},
                                                               {"r4-s1", "B2m"},
                                                               {"r5-s8", "J2mo"},
                                                               {"r2-s4", "C2m"},
                                                               {"r3-s12", "D2m"}},
                                                              Side::Player2),
                                                        "r4-s1>r4-s0"},
                                           DecidingMove{"the_captured_Relicor_brought_home",
                                                        board({{"r1-s3", "B2mx"},
                                                               {"r5-s8", "J2mo"},
                                                               {"r3-s12", "J1m"},
                                                               {"r4-s5", "D1m"},
                                                               {"r5-s14", "C1m"}},
                                                              Side::Player2),
                                                        "r1-s3>center"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlayoutSearch, StopsGrowingAtItsBudgetAndGoesOnSimulating) {
    const PlayoutLimits limits{3000, 256};
    const PlayoutRun r = run(SIX_PIECES, 20000, limits);
    ASSERT_TRUE(r.move);
    EXPECT_LE(r.report.nodes, limits.max_nodes);
    EXPECT_GT(r.report.nodes + limits.headroom, limits.max_nodes - 100) << "grew to the budget";
    EXPECT_FALSE(r.report.out_of_room);
    EXPECT_GT(r.report.simulations, 15000u);
}

TEST(PlayoutSearch, AnExpansionThatWouldNotFitEndsTheSearchWithWhatItHas) {
    const GameState g(SIX_PIECES);
    const size_t roots = get_all_moves_for_player(g, Side::Player2).size();
    const PlayoutRun r = run(SIX_PIECES, 20000, {roots + 3, 0});
    ASSERT_TRUE(r.move);
    EXPECT_TRUE(r.report.out_of_room);
    EXPECT_EQ(r.report.nodes, roots);
    EXPECT_LT(r.report.simulations, 100u);
    // Root candidates that do not fit at all leave the choice to alpha-beta.
    EXPECT_FALSE(run(SIX_PIECES, 20000, {roots - 1, 0}).move);
}

TEST(PlayoutSearch, ReturnsTheMostVisitedRootChildOutsideTheEarlyPhase) {
    for (const Board& b : {START, SIX_PIECES}) {
        const PlayoutRun r = run(b, 4000);
        ASSERT_TRUE(r.move);
        size_t best = 0;
        for (size_t i = 1; i < r.report.root.size(); ++i)
            if (r.report.root[i].visits > r.report.root[best].visits) best = i;
        EXPECT_EQ(*r.move, r.report.root[best].move);
        EXPECT_EQ(run(b, 4000).move, r.move) << "the same clock gives the same move";
    }
}

TEST(PlayoutSearch, DrawsAmongTheBestFiveRootChildrenWhileEarly) {
    std::set<std::string> played;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        const PlayoutRun r = run(START, 2000, {}, true, seed);
        ASSERT_TRUE(r.move);
        std::vector<PlayoutReport::RootChild> ranked = r.report.root;
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            if (a.visits != b.visits) return a.visits > b.visits;
            if (a.prior != b.prior) return a.prior > b.prior;
            if (a.move.from != b.move.from) return a.move.from < b.move.from;
            return a.move.to < b.move.to;
        });
        bool in_top = false;
        for (size_t i = 0; i < EARLY_MCTS_TOP_K; ++i) in_top = in_top || ranked[i].move == *r.move;
        EXPECT_TRUE(in_top) << text(*r.move);
        played.insert(text(*r.move));
    }
    EXPECT_GE(played.size(), 2u);
}

TEST(PlayoutSearch, ExpertOnASixPieceEndgameKeepsTheTreeWithinItsBudget) {
    // Forty readings per millisecond: tens of thousands of simulations in
    // the 1,500 ms budget, enough for the tree to reach its node budget.
    SlowClock clock(40);
    Engine e(clock);
    GameRecord record;
    record.state = GameState(SIX_PIECES);
    Json req = Json::object();
    req["type"] = "computeMove";
    req["gameState"] = state_to_json(record);
    req["botRole"] = "player2";
    req["difficulty"] = 3;
    req["timeLimitMs"] = 1500;
    req["seed"] = 5;
    const int64_t before = clock.peek();
    Json answer, stats;
    std::string error;
    ASSERT_TRUE(parse_json(e.compute_move(dump(req)), answer, error));
    ASSERT_TRUE(answer["moveResult"].is_object());
    EXPECT_LE(clock.peek() - before, 1500);
    ASSERT_TRUE(parse_json(e.search_stats(), stats, error));
    const size_t nodes = stats["mctsNodes"].get<size_t>();
    EXPECT_LE(nodes, MCTS_MAX_NODES);
    EXPECT_GT(nodes, 10000u) << "the tree grew";
    EXPECT_GT(stats["depth"].get<int>(), 0) << "alpha-beta checked the tree's move";
}

}  // namespace
}  // namespace zorvan
