// Games must go somewhere. Level fleets build towards the enemy's carrier.
// A side far ahead must go on to win: it closes on the enemy's carrier and
// takes away its room, welcomes even trades, keeps its guards only against
// ships that could come, hands lopsided boards to the endgame solver, and
// never shuffles back to a board it moved from.
#include <gtest/gtest.h>

#include "clocks.h"
#include "evaluate.h"
#include "exchange.h"
#include "fixtures.h"
#include "game_json.h"
#include "json_api.h"
#include "movegen.h"
#include "node_id.h"
#include "outcome.h"
#include "request_json.h"
#include "root.h"

namespace zorvan {
namespace {

using testing::board;
using testing::TickClock;

// The legal move of the side to move from one node to another.
MoveCmd legal_move(const GameState& g, const std::string& from, const std::string& to) {
    for (const MoveCmd& m : get_all_moves_for_player(g, g.to_move()))
        if (sq_str(m.from) == from && sq_str(m.to) == to) return m;
    ADD_FAILURE() << from << " to " << to << " is not legal";
    return MoveCmd{};
}

// Player 1 is a Judge, a Cruiser and a Dragon up; player 2 has its carrier
// on r5-s8 and one Bear. The Dragon stands far from or near the carrier.
Board ahead_with_dragon_on(const char* dragon) {
    return board({{"r5-s0", "J1mo"},
                  {"r4-s1", "J1m"},
                  {"r4-s15", "C1m"},
                  {dragon, "D1m"},
                  {"r5-s8", "J2mo"},
                  {"r4-s9", "B2m"}});
}

TEST(Progress, TheSideClearlyAheadEarnsForClosingOnTheEnemyCarrier) {
    const Board far = ahead_with_dragon_on("r5-s3"), near = ahead_with_dragon_on("r5-s6");
    EXPECT_TRUE(clearly_ahead(far, Side::Player1));
    EXPECT_FALSE(clearly_ahead(far, Side::Player2));
    EXPECT_GT(press_bonus(near, Side::Player1), press_bonus(far, Side::Player1));
    EXPECT_EQ(press_bonus(far, Side::Player2), 0);

    // With even fleets nobody is pressed forward.
    const Board even =
        board({{"r5-s0", "J1mo"}, {"r5-s6", "D1m"}, {"r5-s8", "J2mo"}, {"r4-s9", "D2m"}});
    EXPECT_FALSE(clearly_ahead(even, Side::Player1));
    EXPECT_EQ(press_bonus(even, Side::Player1), 0);

    // One ship more is enough with a clear lead, or with any lead once the
    // side has a third more ships; a lead without a ship more is not.
    const struct {
        Board b;
        bool ahead;
        const char* what;
    } cases[] = {
        {board({{"r5-s0", "J1mo"},
                {"r4-s1", "C1m"},
                {"r4-s15", "D1m"},
                {"r5-s8", "J2mo"},
                {"r4-s9", "B2m"}}),
         true, "a Cruiser and a Dragon against a Bear"},
        {board({{"r5-s0", "J1mo"},
                {"r4-s1", "B1m"},
                {"r4-s15", "B1m"},
                {"r5-s8", "J2mo"},
                {"r4-s9", "B2m"}}),
         true, "two Bears against one: three ships against two"},
        {board({{"r5-s0", "J1mo"},
                {"r4-s1", "B1m"},
                {"r4-s2", "B1m"},
                {"r4-s3", "B1m"},
                {"r4-s15", "B1m"},
                {"r5-s8", "J2mo"},
                {"r4-s9", "B2m"},
                {"r4-s10", "B2m"},
                {"r4-s11", "B2m"}}),
         false, "four Bears against three: a Bear up, five ships against four"},
        {board({{"r5-s0", "J1mo"},
                {"r4-s1", "B1m"},
                {"r4-s15", "B1m"},
                {"r5-s8", "J2mo"},
                {"r4-s9", "J2m"}}),
         false, "two Bears against a Judge: more ships, less material"},
        {board({{"r5-s0", "J1mo"}, {"r4-s1", "J1m"}, {"r5-s8", "J2mo"}, {"r4-s9", "B2m"}}), false,
         "a Judge against a Bear"},
    };
    for (const auto& c : cases) EXPECT_EQ(clearly_ahead(c.b, Side::Player1), c.ahead) << c.what;

    // The enemy's Relicor already taken: the enemy's ships are the target.
    const Board taken = board({{"r5-s0", "J1mox"},
                               {"r4-s1", "J1m"},
                               {"r4-s15", "C1m"},
                               {"r5-s6", "D1m"},
                               {"r3-s8", "B2m"}});
    const Board taken_far = board({{"r5-s0", "J1mox"},
                                   {"r4-s1", "J1m"},
                                   {"r4-s15", "C1m"},
                                   {"r5-s2", "D1m"},
                                   {"r3-s8", "B2m"}});
    EXPECT_GT(press_bonus(taken, Side::Player1), press_bonus(taken_far, Side::Player1));
}

TEST(Progress, LevelFleetsEarnForBuildingTowardsTheEnemyCarrier) {
    const auto even_with_dragon_on = [](const char* dragon) {
        return board({{"r5-s0", "J1mo"}, {dragon, "D1m"}, {"r5-s8", "J2mo"}, {"r4-s9", "D2m"}});
    };
    const Board far = even_with_dragon_on("r5-s3"), near = even_with_dragon_on("r5-s6");
    EXPECT_GT(siege_bonus(near, Side::Player1), siege_bonus(far, Side::Player1));
    EXPECT_EQ(siege_bonus(near, Side::Player2), siege_bonus(far, Side::Player2));
    // With the enemy's Relicor taken there is no carrier to build towards.
    EXPECT_EQ(
        siege_bonus(board({{"r5-s0", "J1mox"}, {"r5-s6", "D1m"}, {"r4-s9", "D2m"}}), Side::Player1),
        0);
}

TEST(Progress, EverySquareTakenFromTheEnemyCarriersRoomCounts) {
    // Player 2's lone Judge carrier on r5-s8 steps along ring 5 and slides
    // down its diameter. Far off, player 1's Bear covers none of that; next
    // to r5-s7 it takes that square away.
    const auto hunted_by = [](const char* bear) {
        return board({{"r5-s4", "J1mo"},
                      {"r5-s3", "D1m"},
                      {"r4-s4", "D1m"},
                      {bear, "B1m"},
                      {"r5-s8", "J2mo"}});
    };
    const Sq carrier = testing::sq("r5-s8");
    const Board free = hunted_by("r4-s3"), cornered = hunted_by("r5-s6");
    EXPECT_EQ(carrier_room(free, carrier, Side::Player1),
              static_cast<int>(generate_moves(free, carrier).quiet.count()));
    EXPECT_EQ(carrier_room(cornered, carrier, Side::Player1),
              carrier_room(free, carrier, Side::Player1) - 1);
    EXPECT_GT(press_bonus(cornered, Side::Player1), press_bonus(free, Side::Player1));
}

TEST(Progress, EvenTradesBringAWonGameNearer) {
    // Player 1 far ahead trades a Bear for a Bear: the press bonus rises.
    const Board before = board({{"r5-s4", "J1mo"},
                                {"r5-s3", "D1m"},
                                {"r4-s4", "D1m"},
                                {"r5-s1", "B1m"},
                                {"r5-s8", "J2mo"},
                                {"r3-s12", "B2m"}});
    const Board after =
        board({{"r5-s4", "J1mo"}, {"r5-s3", "D1m"}, {"r4-s4", "D1m"}, {"r5-s8", "J2mo"}});
    ASSERT_TRUE(clearly_ahead(before, Side::Player1));
    EXPECT_GT(press_bonus(after, Side::Player1), press_bonus(before, Side::Player1));
}

TEST(Progress, GuardsCountOnlyAgainstShipsThatCouldCome) {
    // Player 2 is down to its carrier alone: a second guard earns nothing.
    const auto relicor = [](const char* second_guard) {
        const Board b = board({{"r5-s0", "J1mo"},
                               {"r5-s1", "B1m"},
                               {second_guard, "B1m"},
                               {"r4-s4", "C1m"},
                               {"r5-s8", "J2mo"}});
        return eval_components(GameState(b), Side::Player1).relicor;
    };
    EXPECT_EQ(relicor("r5-s15"), relicor("r3-s5"));

    // Far ahead, one guard is kept and the rest go forward, however many
    // ships the enemy still has.
    const auto ahead = [](const char* second_guard) {
        const Board b = board({{"r5-s0", "J1mo"},
                               {"r5-s1", "B1m"},
                               {second_guard, "B1m"},
                               {"r4-s4", "C1m"},
                               {"r3-s3", "J1m"},
                               {"r4-s6", "A1m"},
                               {"r5-s8", "J2mo"},
                               {"r5-s9", "B2m"},
                               {"r5-s7", "B2m"}});
        EXPECT_TRUE(clearly_ahead(b, Side::Player1));
        return eval_components(GameState(b), Side::Player1).relicor;
    };
    EXPECT_EQ(ahead("r5-s15"), ahead("r3-s5"));

    // Level, three guards hold the carrier: a fourth only keeps a ship home.
    const auto level = [](const char* dragon, int guards) {
        const Board b = board({{"r5-s0", "J1mo"},
                               {"r5-s1", "B1m"},
                               {"r5-s15", "B1m"},
                               {"r4-s0", "B1m"},
                               {dragon, "D1m"},
                               {"r5-s8", "J2mo"},
                               {"r4-s9", "B2m"},
                               {"r4-s7", "B2m"},
                               {"r3-s8", "D2m"},
                               {"r5-s9", "D2m"}});
        EXPECT_FALSE(clearly_ahead(b, Side::Player1) || clearly_ahead(b, Side::Player2));
        EXPECT_EQ(count_guards(b, testing::sq("r5-s0"), Side::Player1), guards) << dragon;
        return eval_components(GameState(b), Side::Player1).relicor;
    };
    EXPECT_EQ(level("r5-s2", 4), level("r3-s5", 3));
}

// The first `own` of player 1's ships and the first `enemy` of player 2's.
Board fleets(size_t own, size_t enemy) {
    static const std::pair<const char*, const char*> ones[] = {
        {"r5-s0", "J1mo"}, {"r4-s1", "B1m"}, {"r4-s15", "C1m"}, {"r3-s3", "D1m"}, {"r3-s5", "A1m"},
        {"r3-s13", "A1m"}, {"r2-s2", "B1m"}, {"r2-s6", "B1m"},  {"r1-s6", "D1m"}};
    static const std::pair<const char*, const char*> twos[] = {
        {"r5-s8", "J2mo"}, {"r4-s9", "B2m"}, {"r4-s7", "C2m"}};
    Board b;
    for (size_t i = 0; i < own; ++i)
        b.put(testing::sq(ones[i].first), testing::piece(ones[i].second));
    for (size_t i = 0; i < enemy; ++i)
        b.put(testing::sq(twos[i].first), testing::piece(twos[i].second));
    return b;
}

TEST(Progress, LopsidedBoardsGoToTheEndgameSolver) {
    struct Case {
        Board b;
        bool solver;
    };
    const Case cases[] = {
        {testing::six_piece_endgame(), false},  // six pieces, three a side
        {fleets(3, 2), true},                   // five pieces
        {ahead_with_dragon_on("r5-s3"), true},  // six pieces, two of them player 2's
        {fleets(5, 2), true},                   // seven pieces, five against two
        {fleets(4, 3), false},                  // seven pieces, four against three
        {fleets(6, 2), false},                  // eight pieces, six against two
        {fleets(7, 1), true},                   // eight pieces, seven against a lone carrier
        {fleets(8, 1), true},                   // nine pieces, eight against one
        {fleets(9, 1), false},                  // ten pieces, nine against one
    };
    for (const Case& c : cases) EXPECT_EQ(endgame_board(c.b), c.solver) << c.b.piece_count();
}

// ADA five ships up against a lone carrier and a Bear plays it out to a win
// within a few dozen moves, whatever the weaker side answers.
TEST(Progress, FiveShipsUpWinsAgainstAnyDefence) {
    const Board start = board({{"r5-s0", "J1mo"},
                               {"r4-s1", "J1m"},
                               {"r4-s15", "C1m"},
                               {"r3-s3", "D1m"},
                               {"r3-s13", "A1m"},
                               {"r5-s8", "J2mo"},
                               {"r4-s9", "B2m"}});
    for (uint64_t seed : {1u, 2u}) {
        TickClock clock(5);
        Engine e(clock);
        std::mt19937_64 defence(seed);
        GameState g(start);
        std::optional<Side> winner;
        for (int ply = 0; ply < 80 && !winner; ++ply) {
            const Side side = g.to_move();
            const std::vector<MoveCmd> legal = get_all_moves_for_player(g, side);
            ASSERT_FALSE(legal.empty());
            MoveCmd m = legal[defence() % legal.size()];
            if (side == Side::Player1) {
                GameRecord r;
                r.state = g;
                Json req = Json::object();
                req["type"] = "computeMove";
                req["gameState"] = state_to_json(r);
                req["botRole"] = "player1";
                req["difficulty"] = 2;
                req["timeLimitMs"] = 300;
                req["seed"] = seed;
                Json answer;
                std::string error;
                ASSERT_TRUE(parse_json(e.compute_move(dump(req)), answer, error));
                const Json& chosen = answer["moveResult"];
                ASSERT_TRUE(chosen.is_object());
                m = legal_move(g, chosen["from"], chosen["to"]);
            }
            g = apply(g, m);
            winner = decided_winner(g.board);
        }
        EXPECT_EQ(winner, Side::Player1) << "seed " << seed;
    }
}

TEST(Progress, NeverHandsTheEnemyABoardItMovedFromWhenNotBehind) {
    // A: player 1 to move; its Cruiser steps out and the Bear answers; back
    // at B the Cruiser stepping home would let the Bear step home to A.
    const GameState a(ahead_with_dragon_on("r5-s3"));
    const GameState after_out = apply(a, legal_move(a, "r4-s15", "r3-s15"));
    const GameState b = apply(after_out, legal_move(after_out, "r4-s9", "r3-s9"));
    const std::vector<MoveCmd> moves = get_all_moves_for_player(b, Side::Player1);
    const std::vector<Board> recent = {a.board};

    const std::vector<MoveCmd> kept = without_repeats(b, Side::Player1, moves, recent);
    bool back_home_kept = false;
    for (const MoveCmd& m : kept)
        back_home_kept = back_home_kept || (sq_str(m.from) == "r3-s15" && sq_str(m.to) == "r4-s15");
    EXPECT_FALSE(back_home_kept);
    EXPECT_EQ(kept.size() + 1, moves.size());

    // Nothing to compare against, or the bot behind on material: all kept.
    EXPECT_EQ(without_repeats(b, Side::Player1, moves, {}).size(), moves.size());
    const std::vector<MoveCmd> theirs = get_all_moves_for_player(after_out, Side::Player2);
    EXPECT_EQ(without_repeats(after_out, Side::Player2, theirs, {b.board}).size(), theirs.size());
}

TEST(Progress, RecentPositionsAreReadFromTheRequest) {
    GameRecord r;
    r.state = GameState(ahead_with_dragon_on("r5-s3"));
    const Json state = state_to_json(r);
    const auto request = [&](const Json& recent) {
        Json req = Json::object();
        req["type"] = "computeMove";
        req["gameState"] = state;
        req["botRole"] = "player1";
        req["difficulty"] = 2;
        if (!recent.is_discarded()) req["recentPositions"] = recent;
        return dump(req);
    };
    SearchRequest out;
    std::string error;
    ASSERT_TRUE(read_request(request(Json(Json::value_t::discarded)), out, error)) << error;
    EXPECT_TRUE(out.recent.empty());
    ASSERT_TRUE(read_request(request(Json::array({state, state})), out, error)) << error;
    EXPECT_EQ(out.recent.size(), 2u);
    ASSERT_TRUE(read_request(request(Json()), out, error)) << error;  // null: none

    Json too_many = Json::array();
    for (int i = 0; i < 17; ++i) too_many.push_back(state);
    for (const Json& bad : {Json("r5-s1"), Json::array({Json(3)}), too_many}) {
        EXPECT_FALSE(read_request(request(bad), out, error));
        EXPECT_NE(error.find("recentPositions"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace zorvan
