// ADA's move choice through compute_move, with clocks that make timing
// depend only on the search, and seeds that make the random choices repeat.
#include "root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "clocks.h"
#include "development.h"
#include "evaluate.h"
#include "exchange.h"
#include "fixtures.h"
#include "game_json.h"
#include "json_api.h"
#include "movegen.h"
#include "node_id.h"
#include "root_search.h"

namespace zorvan {
namespace {

using testing::board;
using testing::LateClock;
using testing::ManualClock;
using testing::sq;
using testing::TickClock;

std::string request(const Board& b, Side bot, int difficulty, std::optional<uint64_t> limit,
                    std::optional<uint64_t> seed = std::nullopt) {
    GameRecord record;
    record.state = GameState(b);
    Json r = Json::object();
    r["type"] = "computeMove";
    r["gameState"] = state_to_json(record);
    r["botRole"] = side_name(bot);
    r["difficulty"] = difficulty;
    if (limit) r["timeLimitMs"] = *limit;
    if (seed) r["seed"] = *seed;
    return dump(r);
}

Json parse(const std::string& text) {
    Json j;
    std::string error;
    EXPECT_TRUE(parse_json(text, j, error)) << text;
    return j;
}

// The chosen move as "from>to" ("from=to" for a pass), or "none".
std::string chosen(Engine& e, const std::string& req) {
    const Json m = parse(e.compute_move(req))["moveResult"];
    if (m.is_null()) return "none";
    return m["from"].get<std::string>() + (m["type"] == "pass" ? "=" : ">") +
           m["to"].get<std::string>();
}

Json stats(Engine& e) {
    return parse(e.search_stats());
}

const Board START = standard_setup(Side::Player2);

// Five pieces, no quick win for anyone: the Judges are on different diameters.
const Board QUIET_ENDGAME = board(
    {{"r5-s9", "J1mo"}, {"r4-s10", "B1m"}, {"r5-s3", "J2mo"}, {"r4-s2", "B2m"}, {"r3-s4", "D2m"}},
    Side::Player2);
const Board SIX_PIECES = testing::six_piece_endgame();

TEST(ComputeMove, NoMoveGivesNullAndASingleMoveIsPlayedWithoutSearching) {
    ManualClock clock;
    Engine e(clock);
    // The Cannon's every ray is blocked by a platform; only r5-s2 lies beyond one.
    const Board one = board({{"r5-s0", "A2m"},
                             {"r4-s0", "B1mx"},
                             {"r5-s1", "B1m"},
                             {"r5-s15", "J1mo"},
                             {"r5-s2", "B1m"}},
                            Side::Player2);
    ASSERT_EQ(get_all_moves_for_player(GameState(one), Side::Player2).size(), 1u);
    for (int difficulty = 1; difficulty <= 3; ++difficulty) {
        EXPECT_EQ(e.compute_move(request(one, Side::Player2, difficulty, 400)),
                  R"({"moveResult":{"type":"move","from":"r5-s0","to":"r5-s2","capture":true}})");
        EXPECT_EQ(stats(e)["nodes"], 0);
        EXPECT_EQ(stats(e)["depth"], 0);
        EXPECT_EQ(chosen(e, request(board({{"r3-s0", "J1o"}}), Side::Player2, difficulty, 400)),
                  "none");
    }
}

struct WinCase {
    const char* what;
    Board position;  // the bot is player 2
    const char* move;
};

void PrintTo(const WinCase& c, std::ostream* os) {
    *os << c.what;
}

class InstantWins : public ::testing::TestWithParam<WinCase> {};

TEST_P(InstantWins, AreTakenWithoutSearchingAtEveryDifficulty) {
    const WinCase& c = GetParam();
    ManualClock clock;
    Engine e(clock);
    for (int difficulty = 1; difficulty <= 3; ++difficulty) {
        EXPECT_EQ(chosen(e, request(c.position, Side::Player2, difficulty, 1000, 7)), c.move)
            << c.what << " at difficulty " << difficulty;
        EXPECT_EQ(stats(e)["nodes"], 0) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Positions, InstantWins,
    ::testing::Values(
        // Our carrier can be taken by the Cruiser, which changes nothing.
        WinCase{"the captured Relicor steps onto the hub",
                board({{"r1-s3", "B2mx"},
                       {"r4-s4", "J2mo"},
                       {"r4-s8", "C1m"},
                       {"r3-s8", "B1m"},
                       {"r5-s0", "D2m"},
                       {"r5-s6", "A1m"}}),
                "r1-s3>center"},
        WinCase{"the captured Relicor is passed onto the hub",
                board({{"r1-s3", "B2mx"},
                       {"center", "D2m"},
                       {"r4-s4", "J2mo"},
                       {"r3-s8", "B1m"},
                       {"r5-s6", "A1m"},
                       {"r5-s10", "C1m"}}),
                "r1-s3=center"},
        WinCase{"the enemy carrier is taken on the hub",
                board({{"center", "J1mo"},
                       {"r1-s0", "B2m"},
                       {"r4-s4", "J2mo"},
                       {"r4-s8", "C1m"},
                       {"r5-s10", "B1m"},
                       {"r5-s0", "D2m"}}),
                "r1-s0>center"},
        WinCase{"the last enemy ship is taken",
                board({{"r3-s1", "D1m"}, {"r3-s0", "B2m"}, {"r5-s6", "B2mx"}, {"r5-s10", "J2mo"}}),
                "r3-s0>r3-s1"}),
    [](const ::testing::TestParamInfo<WinCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(*c) ? *c : '_';
        return name;
    });

TEST(ComputeMove, NeverSeizesWhenTheEnemyThenWinsAtOnce) {
    // Taking player 1's carrier on r3-s8 lets its Bear carry our Relicor onto
    // the hub; taking that Bear back is the only move that does not lose.
    const Board b = board({{"r3-s9", "B2m"},
                           {"r3-s8", "J1mo"},
                           {"r1-s4", "B1mx"},
                           {"r4-s4", "J2m"},
                           {"r5-s12", "B1m"},
                           {"r5-s2", "B2m"}},
                          Side::Player2);
    // Expert's playout search needs a few hundred simulations to get past
    // the seize, which its ordering ranks first.
    for (int difficulty = 1; difficulty <= 3; ++difficulty) {
        TickClock clock(1);
        Engine e(clock);
        EXPECT_EQ(chosen(e, request(b, Side::Player2, difficulty, 1000, 1)), "r4-s4>r1-s4")
            << "difficulty " << difficulty;
    }
}

TEST(ComputeMove, NeverSeizesWithAPieceWhoseMoveLeavesTheCarrierToBeTaken) {
    // The Cruiser on r4-s8 attacks our carrier on r4-s4 along ring 4; the
    // Bear could seize player 1's carrier, but the carrier can step away.
    const Board b = board({{"r4-s4", "J2mo"},
                           {"r4-s8", "C1m"},
                           {"r3-s9", "B2m"},
                           {"r3-s8", "J1mo"},
                           {"r5-s0", "D2m"},
                           {"r5-s12", "B1m"},
                           {"r2-s14", "B1m"}},
                          Side::Player2);
    for (int difficulty = 1; difficulty <= 3; ++difficulty) {
        TickClock clock(10);
        Engine e(clock);
        const std::string m = chosen(e, request(b, Side::Player2, difficulty, 1000, 1));
        EXPECT_NE(m, "r3-s9>r3-s8") << "difficulty " << difficulty;
        EXPECT_EQ(m.substr(0, 6), "r4-s4>") << "difficulty " << difficulty;
    }
}

TEST(ComputeMove, KeepsAShieldedCarrierShielded) {
    // Our Judge carrier on r3-s0 hides from the Cruiser on r3-s8 behind the
    // Bears on r3-s4 and r3-s12.
    const Board b = board({{"r3-s0", "J2mo"},
                           {"r3-s4", "B2m"},
                           {"r3-s12", "B2m"},
                           {"r5-s5", "B2m"},
                           {"r3-s8", "C1m"},
                           {"r5-s10", "B1m"},
                           {"r4-s9", "J1mo"}},
                          Side::Player2);
    for (int difficulty = 1; difficulty <= 3; ++difficulty) {
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            TickClock clock(10);
            Engine e(clock);
            const Json m = parse(
                e.compute_move(request(b, Side::Player2, difficulty, 800, seed)))["moveResult"];
            ASSERT_TRUE(m.is_object());
            const MoveCmd cmd{m["type"] == "pass" ? MoveKind::Pass : MoveKind::Move,
                              static_cast<uint8_t>(sq(m["from"].get<std::string>().c_str())),
                              static_cast<uint8_t>(sq(m["to"].get<std::string>().c_str())),
                              m.value("capture", false)};
            const Board after = apply(GameState(b), cmd).board;
            const Sq carrier = native_carrier(after, Side::Player2);
            ASSERT_NE(carrier, NO_SQ);
            EXPECT_EQ(count_attackers(after, carrier, Side::Player1), 0)
                << "difficulty " << difficulty << " played " << m.dump();
        }
    }
}

// The clock moves 10 ms at every reading, so a call's time is the number of
// times it looked at the clock, whatever the machine's speed.
TEST(ComputeMove, StaysWithinItsBudget) {
    for (const Board& b : {START, SIX_PIECES}) {
        for (int difficulty = 1; difficulty <= 3; ++difficulty) {
            for (uint64_t budget : {400, 1200}) {
                TickClock clock(10);
                Engine e(clock);
                const int64_t before = clock.peek();
                EXPECT_NE(chosen(e, request(b, Side::Player2, difficulty, budget, 3)), "none");
                EXPECT_LE(clock.peek() - before, static_cast<int64_t>(budget))
                    << "difficulty " << difficulty << " budget " << budget;
            }
        }
    }
}

TEST(ComputeMove, BudgetFollowsTheLimitTheDifficultyAndTheFloor) {
    EXPECT_EQ(call_budget_ms(2, 0), 3500);
    EXPECT_EQ(call_budget_ms(1, 0), 1500);
    EXPECT_EQ(call_budget_ms(3, 0), 7500);
    EXPECT_EQ(call_budget_ms(7, 0), 3500);
    EXPECT_EQ(call_budget_ms(2, 50), 160);
    EXPECT_EQ(call_budget_ms(1, 900), 900);

    // Through the call: absent means 3,000 ms, 0 the difficulty's own.
    const struct {
        std::optional<uint64_t> limit;
        int64_t low, high;
    } cases[] = {{std::nullopt, 2800, 3000}, {0, 3300, 3500}, {50, 80, 160}};
    for (const auto& c : cases) {
        TickClock clock(20);
        Engine e(clock);
        const int64_t before = clock.peek();
        chosen(e, request(START, Side::Player2, 2, c.limit, 1));
        const int64_t used = clock.peek() - before;
        EXPECT_GE(used, c.low);
        EXPECT_LE(used, c.high);
    }
}

TEST(ComputeMove, EasyNeverSearchesFourPliesButItsEndgameSolverDoes) {
    ManualClock frozen;  // time never runs out
    Engine e(frozen);
    chosen(e, request(START, Side::Player2, 1, 1500, 1));
    EXPECT_EQ(stats(e)["depth"], 3);

    TickClock clock(5);
    Engine endgame(clock);
    chosen(endgame, request(QUIET_ENDGAME, Side::Player2, 1, 1500, 1));
    EXPECT_GT(stats(endgame)["depth"].get<int>(), 3);
}

TEST(ComputeMove, ExpertFarAheadDecidesByAlphaBeta) {
    // Player 2, to move, has seven ships against three and no seize to take:
    // Expert's tree gives way to the alpha-beta search alone. Level, the tree
    // chooses and alpha-beta checks its choice, so both report.
    const Board ahead = board({{"r5-s0", "J2mo"},
                               {"r5-s1", "B2m"},
                               {"r5-s15", "B2m"},
                               {"r4-s2", "D2m"},
                               {"r4-s14", "C2m"},
                               {"r3-s4", "A2m"},
                               {"r3-s12", "D2m"},
                               {"r5-s8", "J1mo"},
                               {"r4-s8", "B1m"},
                               {"r5-s9", "B1m"}},
                              Side::Player2);
    ASSERT_TRUE(clearly_ahead(ahead, Side::Player2));
    ASSERT_FALSE(endgame_board(ahead));
    for (const auto& [b, tree] : {std::pair{ahead, false}, std::pair{START, true}}) {
        TickClock clock(5);
        Engine e(clock);
        chosen(e, request(b, Side::Player2, 3, 1000, 1));
        EXPECT_GT(stats(e)["depth"].get<int>(), 0);
        EXPECT_EQ(stats(e)["mctsNodes"].get<int>() > 0, tree);
    }
}

// Alpha-beta's result on g for player 2 after `nodes` nodes, its tables
// left for the check, which may then search as far as it needs.
RootResult searched(Search& s, const GameState& g, const std::vector<MoveCmd>& moves,
                    uint64_t nodes) {
    s.ctl.max_nodes = nodes;
    s.begin(Side::Player2, 2, s.now() + 100000);
    s.clear_tables();
    const RootResult r = root_search(s, g, moves);
    s.ctl.max_nodes = MAX_NODES;
    s.ctl.abort = false;
    return r;
}

TEST(TreeCheck, OverrulesOnlyAMoveThatLosesAndOnlyWithTimeToLook) {
    // Player 1's Bear on r1-s4 carries our Relicor one step from the hub:
    // every move but taking it back loses at once, however good it looks.
    const GameState g(board({{"r3-s9", "B2m"},
                             {"r3-s8", "J1mo"},
                             {"r1-s4", "B1mx"},
                             {"r4-s4", "J2m"},
                             {"r5-s12", "B1m"},
                             {"r5-s2", "B2m"}},
                            Side::Player2));
    ManualClock clock;
    Search s(clock);
    const std::vector<MoveCmd> moves = get_all_moves_for_player(g, Side::Player2);
    const RootResult r = searched(s, g, moves, 50000);
    ASSERT_GT(r.scores.size(), 1u);
    ASSERT_EQ(sq_str(r.best.from) + ">" + sq_str(r.best.to), "r4-s4>r1-s4");
    for (const MoveCmd& m : moves)
        EXPECT_EQ(tree_move_holds(s, g, m, r), m == r.best)
            << sq_str(m.from) << ">" << sq_str(m.to);

    // Past the deadline the look is cut short, and the tree's move falls.
    const MoveCmd seize = *std::find_if(moves.begin(), moves.end(), [](const MoveCmd& m) {
        return sq_str(m.from) == "r3-s9" && sq_str(m.to) == "r3-s8";
    });
    s.ctl.deadline = clock.now_ms() - 1;
    s.ctl.nodes = 1023;  // the next node reads the clock
    EXPECT_FALSE(tree_move_holds(s, g, seize, r));
    EXPECT_TRUE(tree_move_holds(s, g, r.best, r));
}

TEST(TreeCheck, LetsAnotherPlanStand) {
    // From the start no move loses a carrier soon: whichever the tree
    // prefers, the check lets it stand, however alpha-beta ranks it.
    const GameState g(START);
    const std::vector<MoveCmd> moves = filter_carrier_hangs(
        g, Side::Player2, without_passes(get_all_moves_for_player(g, Side::Player2)));
    ManualClock clock;
    Search s(clock);
    const RootResult r = searched(s, g, moves, 200000);
    ASSERT_GT(s.ctl.last_depth, 2);
    for (const MoveCmd& m : moves)
        EXPECT_TRUE(tree_move_holds(s, g, m, r)) << sq_str(m.from) << ">" << sq_str(m.to);
}

TEST(EndgameSolver, FindsAForcedWin) {
    // Our Bear holds player 1's Relicor two steps from the hub, and nothing
    // of player 1's can stop it.
    const Board b = board(
        {{"r2-s0", "B2mx"}, {"r5-s12", "J2mo"}, {"r5-s6", "B1m"}, {"r4-s8", "D1m"}}, Side::Player2);
    for (int difficulty = 1; difficulty <= 3; ++difficulty) {
        TickClock clock(5);
        Engine e(clock);
        EXPECT_EQ(chosen(e, request(b, Side::Player2, difficulty, 1000, 1)), "r2-s0>r1-s0");

        Search s(clock);
        s.begin(Side::Player2, difficulty, clock.peek() + 1000);
        const GameState g(b);
        const RootResult r = endgame_solver(s, g, get_all_moves_for_player(g, Side::Player2));
        EXPECT_GT(r.score, MATE_THRESHOLD);
        EXPECT_EQ(sq_str(r.best.to), "r1-s0");
    }
}

TEST(EndgameSolver, FindsAMoveBetterThanTheFirstItOrders) {
    // Four ships against player 2's lone Judge carrier. Ordering puts the
    // Dragon's step onto the hub first, where the Judge takes it; quieter
    // moves keep every ship, and the solver must see that they score higher.
    const GameState g(board({{"r1-s6", "D1m"},
                             {"r3-s8", "D1m"},
                             {"r5-s6", "C1mo"},
                             {"r5-s10", "B1"},
                             {"r4-s1", "J2mo"}},
                            Side::Player1));
    ManualClock clock;
    Search s(clock);
    s.ctl.max_nodes = 300000;
    s.begin(Side::Player1, 2, clock.now_ms() + 100000);
    const std::vector<MoveCmd> moves = get_all_moves_for_player(g, Side::Player1);
    const RootResult r = endgame_solver(s, g, moves);
    const int depth = s.ctl.last_depth;
    ASSERT_GE(depth, 3);

    // The hub move searched alone, with the full window, to the same depth.
    const MoveCmd onto_hub = *std::find_if(moves.begin(), moves.end(), [](const MoveCmd& m) {
        return sq_str(m.from) == "r1-s6" && m.to == CENTER;
    });
    s.ctl.max_nodes = MAX_NODES;
    s.begin(Side::Player1, 2, clock.now_ms() + 100000);
    s.ctl.full_width = true;
    const int hub_score = s.minimax(apply(g, onto_hub), depth - 1, -INF, INF, false, 1).score;
    EXPECT_FALSE(r.best == onto_hub);
    EXPECT_GT(r.score, hub_score + 300) << "depth " << depth;
}

TEST(RootSearch, ADeadlineInTheFirstIterationLeavesTheFirstCandidate) {
    // On time for the start of the first iteration only.
    LateClock clock(1);
    Search s(clock);
    s.begin(Side::Player2, 2, 1000000 + 500);
    const GameState g(START);
    std::vector<ScoredMove> scored;
    s.order(get_all_moves_for_player(g, Side::Player2), g, 0, scored);
    std::vector<MoveCmd> ordered;
    for (const ScoredMove& m : scored) ordered.push_back(m.move);
    const RootResult r = root_search(s, g, ordered);
    EXPECT_EQ(r.best, ordered.front());
    EXPECT_TRUE(r.scores.empty());
}

TEST(RootSearch, ANodeBudgetSpentMidIterationKeepsThePreviousIteration) {
    ManualClock clock;
    const GameState g(SIX_PIECES);
    const std::vector<MoveCmd> moves = get_all_moves_for_player(g, Side::Player2);
    // Easy deepens to 3 plies: how many nodes does that take?
    const auto run = [&](uint64_t node_limit) {
        Search s(clock);
        s.ctl.max_nodes = node_limit;
        s.begin(Side::Player2, 1, clock.now_ms() + 100000);
        s.clear_tables();
        const RootResult r = root_search(s, g, moves);
        return std::make_pair(r, s.ctl);
    };
    const auto [full, full_ctl] = run(MAX_NODES);
    ASSERT_EQ(full_ctl.last_depth, 3);
    // One node short: the very last candidate of the last iteration is cut.
    const auto [cut, cut_ctl] = run(full_ctl.nodes - 1);
    EXPECT_EQ(cut_ctl.last_depth, 2);
    ASSERT_EQ(cut.scores.size(), moves.size());

    // The answer is the one a search stopping after two plies gives.
    uint64_t low = 0, high = full_ctl.nodes - 1;
    while (low + 1 < high) {  // the fewest nodes that complete two plies
        const uint64_t mid = (low + high) / 2;
        (run(mid).second.last_depth >= 2 ? high : low) = mid;
    }
    const auto [two, two_ctl] = run(high);
    ASSERT_EQ(two_ctl.last_depth, 2);
    EXPECT_EQ(cut.best, two.best);
    EXPECT_EQ(cut.score, two.score);
}

// Early in a game, three plies in: player 2's carrier may wander off, which
// loses it. The early draw must know such moves are far below the best.
const Board EARLY_GAME = board({{"r2-s1", "B2m"},
                                {"r2-s10", "B1m"},
                                {"r3-s10", "D1m"},
                                {"r3-s14", "D2m"},
                                {"r4-s0", "J2o"},
                                {"r4-s1", "D2"},
                                {"r4-s2", "B2m"},
                                {"r4-s7", "D1"},
                                {"r4-s9", "J1m"},
                                {"r5-s0", "A2"},
                                {"r5-s1", "C2"},
                                {"r5-s6", "B1"},
                                {"r5-s7", "C1"},
                                {"r5-s8", "A1"},
                                {"r5-s9", "C1o"},
                                {"r5-s10", "B1"},
                                {"r5-s14", "B2"},
                                {"r5-s15", "C2"}},
                               Side::Player2);

TEST(RootSearch, WithAnOpenMarginScoresEveryMoveWithinItExactly) {
    ManualClock clock;  // Easy stops after three plies
    for (const Board& b : {START, EARLY_GAME}) {
        const GameState g(b);
        const std::vector<MoveCmd> moves = filter_carrier_hangs(
            g, Side::Player2, without_passes(get_all_moves_for_player(g, Side::Player2)));
        Search s(clock);
        s.begin(Side::Player2, 1, clock.now_ms() + 100000);
        s.clear_tables();
        const RootResult early = root_search(s, g, moves, EARLY_OPEN_MARGIN);
        // Every candidate searched with the full window, for comparison.
        const std::vector<ScoredMove> exact =
            rank_root_moves(s, g, Side::Player2, 1, clock.now_ms() + 100000);
        ASSERT_EQ(early.scores.size(), exact.size());
        std::map<std::pair<int, int>, int> exact_score;
        for (const ScoredMove& m : exact) exact_score[{m.move.from, m.move.to}] = m.score;
        const int top = exact.front().score;
        EXPECT_EQ(early.score, top);
        for (const ScoredMove& m : early.scores) {
            const int e = exact_score[{m.move.from, m.move.to}];
            if (m.score >= early.score - EARLY_OPEN_MARGIN || e >= top - EARLY_OPEN_MARGIN)
                EXPECT_EQ(m.score, e) << sq_str(m.move.from) << ">" << sq_str(m.move.to);
        }
    }
}

TEST(RankMoves, ScoresEveryCandidateBestFirst) {
    TickClock clock(5);
    Engine e(clock);
    GameRecord record;
    record.state = GameState(START);
    const Json ranked = parse(e.rank_moves(request(START, Side::Player2, 2, 600)));
    ASSERT_TRUE(ranked.is_array());
    EXPECT_GT(ranked.size(), 3u);
    std::set<std::string> seen;
    for (size_t i = 0; i < ranked.size(); ++i) {
        const Json& m = ranked[i];
        EXPECT_EQ(m["type"], "move");  // no passes while nothing has moved
        EXPECT_TRUE(m["capture"].is_boolean());
        seen.insert(m["from"].get<std::string>() + m["to"].get<std::string>());
        if (i > 0) {
            const Json& prev = ranked[i - 1];
            ASSERT_GE(prev["score"].get<int>(), m["score"].get<int>());
            if (prev["score"] == m["score"])
                EXPECT_LE(sq(prev["from"].get<std::string>().c_str()),
                          sq(m["from"].get<std::string>().c_str()));
        }
    }
    EXPECT_EQ(seen.size(), ranked.size());
    EXPECT_GE(stats(e)["depth"].get<int>(), 1);
}

TEST(ComputeMove, VariesItsFirstMovesAndRepeatsThemForTheSameSeeds) {
    for (int difficulty = 1; difficulty <= 3; ++difficulty) {
        const auto twelve_calls = [&] {
            TickClock clock(10);
            Engine e(clock);
            std::vector<std::string> moves;
            for (uint64_t seed = 1; seed <= 12; ++seed)
                moves.push_back(chosen(e, request(START, Side::Player2, difficulty, 400, seed)));
            return moves;
        };
        const std::vector<std::string> first = twelve_calls();
        EXPECT_GE(std::set<std::string>(first.begin(), first.end()).size(), 2u)
            << "difficulty " << difficulty;
        EXPECT_EQ(twelve_calls(), first) << "difficulty " << difficulty;
    }
}

TEST(Rng, WeightedDrawsFavourTheFirstAndStayInRange) {
    Rng rng;
    EXPECT_EQ(rng.below(0), 0u);
    EXPECT_EQ(rng.weighted_below(1), 0u);
    EXPECT_EQ(rng.weighted_below(0), 0u);
    int counts[4] = {};
    for (int i = 0; i < 10000; ++i) ++counts[rng.weighted_below(4)];
    EXPECT_GT(counts[0], counts[1]);
    EXPECT_GT(counts[1], counts[2]);
    EXPECT_GT(counts[2], counts[3]);
    EXPECT_GT(counts[3], 0);
}

TEST(Rng, AReseedLandingOnZeroStartsTheStreamAfresh) {
    Rng rng;
    const uint64_t start = 12345;
    // The position key that cancels everything else out.
    const uint64_t key =
        Rng::INITIAL_STATE ^ ((start * 0x9E3779B97F4A7C15ULL) | 1) ^ 0xD1B54A32D192ED03ULL;
    rng.reseed(start, key);
    EXPECT_EQ(rng.state(), Rng::INITIAL_STATE);
    EXPECT_NE(rng.next(), 0u);
}

}  // namespace
}  // namespace zorvan
