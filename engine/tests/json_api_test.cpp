/*
 * Drives the Engine's text interface, in which each call takes JSON text or plain names and
 * returns JSON text that the tests compare whole or parse and inspect by key. The tests go from
 * reading a state, through listing and applying moves and judging captures, to dispatch by name
 * and the searches. Input that cannot be used comes back as a failure value, whose form depends on
 * the call. MINIMAL is shared by many tests, alone or wrapped in a search request, so changing its
 * pieces changes expected moves and scores far from its definition.
 */
#include "json_api.h"

#include <gtest/gtest.h>

#include <cctype>

#include "clocks.h"
#include "game_json.h"

namespace zorvan {
namespace {

using testing::ManualClock;

// Uses EXPECT rather than ASSERT because a fatal assertion can only stand in a function returning
// void. After a failed parse the test goes on with whatever j holds, and the failure shows the
// offending text.
Json parse(const std::string& text) {
    Json j;
    std::string error;
    EXPECT_TRUE(parse_json(text, j, error)) << text;
    return j;
}

// An unmoved Bear of player 1 beside a Dragon of player 2 that has moved. The Bear can take the
// Dragon but not the other way round, which the capture tests rely on.
const char* const MINIMAL = R"({"turn":"player1","pieces":{
    "r3-s0":{"type":"bear","player":"player1"},
    "r3-s1":{"type":"dragon","player":"player2","hasMoved":true}}})";

// The state puts the Bear on "r1-s16", yet the move starts from "r1-s0": the sector wraps round
// the 16 nodes of a ring, so 16 reads as 0. The result is compared as text, which also fixes the
// order of the keys and shows that "zaanMoves", "originIndex" and "glow" are dropped rather than
// copied through.
TEST(ReadingAState, OptionalKeysDefaultAndExtraKeysAreIgnored) {
    Engine e;
    const Json out = parse(e.apply_move_json(
        R"({"turn":"player1","zaanMoves":["x"],"pieces":{
            "r1-s16":{"type":"bear","player":"player1","originIndex":17,"glow":1}}})",
        "r1-s0", "r1-s1", "move"));
    // Player 2 has no piece, so the turn stays.
    EXPECT_EQ(
        out.dump(),
        R"({"turn":"player1","pieces":{"r1-s1":{"type":"bear","player":"player1","hasMoved":true,)"
        R"("player1Relicor":false,"player2Relicor":false}},"destroyedPieces":{"player1":[],)"
        R"("player2":[]},"passCooldown":{"player1":false,"player2":false}})");
}

// The piece that moves is player 1's although the turn was read as player 2, so the call does not
// refuse a move made out of turn. The new turn is the opposite of the turn in the state, not of
// the mover's side.
TEST(ReadingAState, AnyOtherTypeIsACruiserAndAnyOtherSidePlayerTwo) {
    Engine e;
    const Json out = parse(e.apply_move_json(
        R"({"turn":"nobody","pieces":{"r5-s0":{"type":"ship","player":"p1"},
            "r5-s5":{"type":"bear","player":"player1"}}})",
        "r5-s5", "r5-s4", "move"));
    EXPECT_EQ(out["pieces"]["r5-s0"]["type"], "cruiser");
    EXPECT_EQ(out["pieces"]["r5-s0"]["player"], "player2");
    EXPECT_EQ(out["turn"], "player1");  // "nobody" read as player2
}

// One unusable state, tried against four calls. The text in what is also the source of the test's
// name, so it must stay distinct from the others even after its punctuation is replaced.
struct BadInput {
    const char* what;
    std::string state;
    const char* message;  // a part of the error text
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadInput. It makes a failure show the short description instead of the raw bytes of the struct.
void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.what;
}

class RefusedStates : public ::testing::TestWithParam<BadInput> {};

// The same bad state must give an error object from legal_moves and apply_move_json, an empty list
// from attackers and a zero score from best_capture. The other arguments are well formed, so the
// state alone causes the refusal.
TEST_P(RefusedStates, GiveEachCallsFailureResult) {
    const BadInput& c = GetParam();
    Engine e;
    const Json moves = parse(e.legal_moves(c.state, "player1"));
    ASSERT_TRUE(moves.is_object()) << c.what;
    ASSERT_EQ(moves.size(), 1u);
    // Only a part of the message is looked for, so the rest of the wording can change without
    // breaking the case.
    EXPECT_NE(moves["error"].get<std::string>().find(c.message), std::string::npos)
        << c.what << ": " << moves["error"];
    EXPECT_EQ(parse(e.apply_move_json(c.state, "r3-s0", "r2-s0", "move")).count("error"), 1u);
    EXPECT_EQ(e.attackers(c.state, "r3-s1", "player1"), "[]");
    EXPECT_EQ(e.best_capture(c.state, "player1"), R"({"see":0})");
}

// The cases go from text that does not parse, through missing or mistyped top-level keys, to bad
// node ids and bad values inside a piece. "r1-s0x" checks that an id must be used up to its end,
// not just begin well.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedStates,
    ::testing::Values(
        BadInput{"not JSON", "{\"turn\": ", "parse error"},
        BadInput{"JSON with trailing junk", "{} x", "parse error"},
        BadInput{"not an object", "[1,2]", "must be an object"},
        BadInput{"no turn", R"({"pieces":{}})", "\"turn\""},
        BadInput{"a turn that is not a text", R"({"turn":1,"pieces":{}})", "\"turn\""},
        BadInput{"no pieces", R"({"turn":"player1"})", "\"pieces\""},
        BadInput{"a ring outside 1..5",
                 R"({"turn":"player1","pieces":{"r6-s0":{"type":"bear","player":"player1"}}})",
                 "names no board node"},
        BadInput{"ring zero",
                 R"({"turn":"player1","pieces":{"r0-s0":{"type":"bear","player":"player1"}}})",
                 "names no board node"},
        BadInput{"junk after the id",
                 R"({"turn":"player1","pieces":{"r1-s0x":{"type":"bear","player":"player1"}}})",
                 "names no board node"},
        BadInput{"junk id",
                 R"({"turn":"player1","pieces":{"hub":{"type":"bear","player":"player1"}}})",
                 "names no board node"},
        BadInput{"a piece without a type",
                 R"({"turn":"player1","pieces":{"r1-s0":{"player":"player1"}}})", "\"type\""},
        BadInput{
            "a flag that is not a boolean",
            R"({"turn":"player1","pieces":{"r1-s0":{"type":"bear","player":"player1","hasMoved":"yes"}}})",
            "must be a boolean"},
        BadInput{"a cooldown that is not a boolean",
                 R"({"turn":"player1","pieces":{},"passCooldown":{"player1":1}})",
                 "must be a boolean"},
        BadInput{"destroyed pieces that are not a list",
                 R"({"turn":"player1","pieces":{},"destroyedPieces":{"player2":"bear"}})",
                 "must be a list"}),
    [](const ::testing::TestParamInfo<BadInput>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "a ring
        // outside 1..5" becomes "a_ring_outside_1__5".
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(*c) ? *c : '_';
        return name;
    });

TEST(LegalMoves, ListEveryMoveWithItsCaptureFlag) {
    Engine e;
    // MINIMAL has player 1 to move, yet player 2's moves are listed: the side argument decides,
    // not the state's turn.
    const Json moves = parse(e.legal_moves(MINIMAL, "player2"));
    ASSERT_TRUE(moves.is_array());
    ASSERT_FALSE(moves.empty());
    for (const Json& m : moves) {
        // Exactly type, from, to and capture. Here "capture" is written even when false, unlike in
        // the answer of compute_move.
        EXPECT_EQ(m.size(), 4u);
        EXPECT_EQ(m["type"], "move");
        EXPECT_TRUE(m["capture"].is_boolean());
        EXPECT_EQ(m["from"], "r3-s1");
    }
    // The Bear's quiet moves by ascending square, then its capture.
    const Json bear = parse(e.legal_moves(MINIMAL, "player1"));
    EXPECT_EQ(bear.front().dump(),
              R"({"type":"move","from":"r3-s0","to":"r1-s0","capture":false})");
    EXPECT_EQ(bear.back().dump(), R"({"type":"move","from":"r3-s0","to":"r3-s1","capture":true})");
    EXPECT_EQ(bear.size(), 12u);
}

TEST(ApplyMoveJson, CapturesRecordTheVictimAndPassesTheRelicors) {
    Engine e;
    const std::string state = R"({"turn":"player1","pieces":{
        "r4-s8":{"type":"judge","player":"player1","player1Relicor":true},
        "r3-s8":{"type":"bear","player":"player1"},
        "r2-s8":{"type":"cannon","player":"player2","player1Relicor":true},
        "r5-s0":{"type":"bear","player":"player2"}},
        "destroyedPieces":{"player1":["cruiser"]},"passCooldown":{"player2":true}})";
    const Json taken = parse(e.apply_move_json(state, "r3-s8", "r2-s8", "move"));
    // The victim is added to the captor's list, after the entries already there: player 1 takes
    // player 2's Cannon, so player 1's ["cruiser"] becomes ["cruiser","cannon"].
    EXPECT_EQ(taken["destroyedPieces"]["player1"], Json::parse(R"(["cruiser","cannon"])"));
    EXPECT_EQ(taken["pieces"]["r2-s8"]["player2Relicor"], true);
    EXPECT_EQ(taken["turn"], "player2");
    // Player 1's move leaves the cooldown that player 2 already had in the state.
    EXPECT_EQ(taken["passCooldown"]["player2"], true);

    // Starts again from the same text, so the capture above has no effect on it.
    const Json passed = parse(e.apply_move_json(state, "r4-s8", "r3-s8", "pass"));
    EXPECT_EQ(passed["pieces"]["r4-s8"]["player1Relicor"], false);
    EXPECT_EQ(passed["pieces"]["r3-s8"]["player1Relicor"], true);
    // Receiving a Relicor does not count as moving, so the Bear keeps its longer first move.
    EXPECT_EQ(passed["pieces"]["r3-s8"]["hasMoved"], false);
    EXPECT_EQ(passed["passCooldown"]["player1"], true);
    // Pieces come out in ascending square order.
    std::vector<std::string> order;
    // The state names r4-s8 first, so this order comes from the board and not from the input.
    for (const auto& [node, piece] : passed["pieces"].items()) order.push_back(node);
    EXPECT_EQ(order, (std::vector<std::string>{"r2-s8", "r3-s8", "r4-s8", "r5-s0"}));
}

// A refusal must hold nothing but the error. If one of these went through, the moving piece could
// vanish, a friendly piece could be overwritten, or a Relicor could end up on no piece or with the
// enemy.
TEST(ApplyMoveJson, RefusesWhatWouldLoseAPieceOrARelicor) {
    Engine e;
    const struct {
        const char *from, *to, *kind;
    } refused[] = {
        {"r1-s0", "r1-s1", "move"},   // nothing on the start node
        {"r3-s0", "r9-s1", "move"},   // no such node
        {"r3-s0x", "r3-s2", "move"},  // no such node
        {"r3-s0", "r3-s0", "move"},   // no move at all
        {"r3-s0", "r3-s1", "pass"},   // a pass to an enemy piece
        {"r3-s0", "r3-s2", "pass"},   // a pass to an empty node
    };
    for (const auto& r : refused) {
        const Json out = parse(e.apply_move_json(MINIMAL, r.from, r.to, r.kind));
        EXPECT_EQ(out.size(), 1u) << r.from << " " << r.to;
        EXPECT_EQ(out.count("error"), 1u) << r.from << " " << r.to;
    }
    // A move onto a piece of the mover's own side, which MINIMAL cannot show because it has one
    // piece for each side.
    const std::string own =
        R"({"turn":"player1","pieces":{"r3-s0":{"type":"bear","player":"player1"},
        "r3-s1":{"type":"bear","player":"player1"}}})";
    EXPECT_EQ(parse(e.apply_move_json(own, "r3-s0", "r3-s1", "move")).count("error"), 1u);
}

// The Bear on r1-s0 has not moved and reaches r3-s0 in two steps over the empty r2-s0, while the
// moved Bear on r3-s1 needs only one. The Cannon runs down spoke 8, through the empty hub, over
// the Bear on r1-s0 and on to r3-s0.
TEST(Attackers, NameTheCapturingPiecesInSquareOrder) {
    Engine e;
    const std::string state = R"({"turn":"player1","pieces":{
        "r3-s0":{"type":"dragon","player":"player2"},
        "r4-s0":{"type":"judge","player":"player1"},
        "r3-s1":{"type":"bear","player":"player1","hasMoved":true},
        "r1-s0":{"type":"bear","player":"player1"},
        "r5-s8":{"type":"cannon","player":"player1"}}})";
    // The Cannon's platform is the Bear on r1-s0, across the hub.
    EXPECT_EQ(e.attackers(state, "r3-s0", "player1"), R"(["r1-s0","r3-s1","r4-s0","r5-s8"])");
    // The list is empty when the node holds a piece of the asking side, holds nothing, or does not
    // exist. An unknown node gives no error here.
    EXPECT_EQ(e.attackers(state, "r3-s0", "player2"), "[]");
    EXPECT_EQ(e.attackers(state, "r4-s0", "player1"), "[]");
    EXPECT_EQ(e.attackers(state, "r2-s0", "player1"), "[]");
    EXPECT_EQ(e.attackers(state, "r7-s0", "player1"), "[]");
    EXPECT_EQ(e.attackers(state, "r3-s16", "player2"), "[]");
}

// The Judge could take the Dragon on r2-s0, but the Bear on r2-s1 would take it back. The Cruiser
// takes the Bear on r5-s9 with no reply, so the sure 100 beats the larger prize. In MINIMAL
// nothing guards the Dragon, and its full 300 counts.
TEST(BestCapture, PicksTheBestExchange) {
    Engine e;
    const std::string state = R"({"turn":"player1","pieces":{
        "r4-s0":{"type":"judge","player":"player1"},
        "r2-s0":{"type":"dragon","player":"player2"},
        "r2-s1":{"type":"bear","player":"player2","hasMoved":true},
        "r5-s5":{"type":"cruiser","player":"player1"},
        "r5-s9":{"type":"bear","player":"player2","hasMoved":true}}})";
    EXPECT_EQ(e.best_capture(state, "player1"), R"({"from":"r5-s5","to":"r5-s9","see":100})");
    EXPECT_EQ(e.best_capture(MINIMAL, "player1"), R"({"from":"r3-s0","to":"r3-s1","see":300})");
    EXPECT_EQ(e.best_capture(MINIMAL, "player2"), R"({"see":0})");  // the Dragon cannot take
}

// A wrong argument count gives the same failure value as bad input to that call, so a caller needs
// one check for both.
TEST(Calls, UnknownNamesAndWrongArgumentCountsAreRefused) {
    Engine e;
    EXPECT_EQ(parse(e.call("compute_moves", {})).count("error"), 1u);
    EXPECT_EQ(parse(e.call("legal_moves", {MINIMAL})).count("error"), 1u);
    EXPECT_EQ(e.call("attackers", {MINIMAL}), "[]");
    EXPECT_EQ(e.call("best_capture", {}), R"({"see":0})");
    EXPECT_EQ(e.call("init", {}), "null");
    EXPECT_EQ(e.call("legal_moves", {MINIMAL, "player1"}), e.legal_moves(MINIMAL, "player1"));
}

TEST(Calls, ErrorMessagesAreAlwaysValidJson) {
    Engine e;
    // Bytes that are not UTF-8, a lone NUL, half of a surrogate pair, very deep nesting and a
    // broken byte sequence inside a node id. The explicit lengths matter: without them the NUL
    // string would be built empty.
    const std::string hostile[] = {std::string("\xff\xfe{", 3), std::string("\0", 1), "\"\\ud800\"",
                                   std::string(100000, '['),
                                   "{\"turn\":\"player1\",\"pieces\":{\"\xc3\x28\":1}}"};
    for (const std::string& h : hostile) {
        // The last call pairs a good state with a bad node name, so it gets past reading the state
        // and tests the error for the node itself.
        for (const std::string& out :
             {e.legal_moves(h, h), e.apply_move_json(h, h, h, h), e.attackers(h, h, h),
              e.best_capture(h, h), e.apply_move_json(MINIMAL, h, "r1-s0", "move")}) {
            Json j;
            std::string error;
            EXPECT_TRUE(parse_json(out, j, error)) << out;
        }
    }
}

const std::string START_REQUEST = std::string(R"({"type":"computeMove","botRole":"player2",)") +
                                  R"("difficulty":2,"gameState":)" + MINIMAL + "}";

// The given pair comes after "difficulty":2, so with("difficulty":-2) holds that key twice. The
// refusal expected below means that the earlier, good value must not hide the later one.
std::string with(const std::string& key_value) {
    return std::string(R"({"type":"computeMove","botRole":"player1","difficulty":2,)") + key_value +
           R"(,"gameState":)" + MINIMAL + "}";
}

// The first seven requests are unreadable or lack something required; the rest are complete but
// hold one bad optional or repeated value. compute_move still answers with a null moveResult
// beside its error, rank_moves gives the error alone, and bench_fixed_depth gives an empty object.
TEST(SearchCalls, RefuseUnreadableRequestsEachInItsOwnWay) {
    ManualClock clock;
    Engine e(clock);
    const std::string refused[] = {
        "not json",
        "[1]",
        R"({"botRole":"player1","difficulty":2,"gameState":{"turn":"player1","pieces":{}}})",
        R"({"type":"computeMove","difficulty":2,"gameState":{"turn":"player1","pieces":{}}})",
        R"({"type":"computeMove","botRole":"player1","gameState":{"turn":"player1","pieces":{}}})",
        R"({"type":"computeMove","botRole":"player1","difficulty":2})",
        R"({"type":"computeMove","botRole":"player1","difficulty":2,"gameState":{"pieces":{}}})",
        with(R"("timeLimitMs":2.5)"),
        with(R"("timeLimitMs":-1)"),
        with(R"("timeLimitMs":"500")"),
        with(R"("difficulty":-2)"),
        with(R"("seed":1.5)"),
        with(R"("requestId":"x")"),
        with(R"("humanMove":"r3-s0")"),
    };
    for (const std::string& r : refused) {
        const Json move = parse(e.compute_move(r));
        EXPECT_TRUE(move["moveResult"].is_null()) << r;
        EXPECT_TRUE(move["error"].is_string()) << r;
        const Json ranked = parse(e.rank_moves(r));
        EXPECT_EQ(ranked.size(), 1u) << r;
        EXPECT_TRUE(ranked["error"].is_string()) << r;
        EXPECT_EQ(e.bench_fixed_depth(r, "2"), "{}") << r;
    }
    // Now the request is good and only the depth is wrong, so the refusal can come from nowhere
    // else.
    for (const char* depth : {"-1", "2.5", "x", "65", ""})
        EXPECT_EQ(e.bench_fixed_depth(START_REQUEST, depth), "{}") << depth;
    EXPECT_EQ(parse(e.call("compute_move", {})).count("moveResult"), 1u);
    EXPECT_EQ(e.call("bench_fixed_depth", {START_REQUEST}), "{}");
}

// A null limit or seed is accepted, as if the key were left out. The single key in the answer
// shows that requestId is not sent back.
TEST(SearchCalls, AcceptTheWorkersFullRequest) {
    ManualClock clock;
    Engine e(clock);
    const std::string r = with(
        R"("requestId":17,"humanMove":{"type":"pass","from":"r1-s0","to":"r1-s1","which":"p1"},)"
        R"("timeLimitMs":null,"seed":null)");
    const Json move = parse(e.compute_move(r));
    EXPECT_EQ(move.size(), 1u);
    ASSERT_TRUE(move["moveResult"].is_object());
    // "capture" is written only when true: the Bear's only capture is preferred here.
    EXPECT_EQ(move["moveResult"].dump(),
              R"({"type":"move","from":"r3-s0","to":"r3-s1","capture":true})");
}

TEST(SearchCalls, BenchAndStatsReportTheSearch) {
    ManualClock clock;
    Engine e(clock);
    // Before any search the counters are zero rather than missing.
    EXPECT_EQ(e.search_stats(), R"({"depth":0,"nodes":0,"mctsNodes":0})");
    const Json bench = parse(e.bench_fixed_depth(START_REQUEST, "3"));
    ASSERT_TRUE(bench["nodes"].is_number_unsigned());
    EXPECT_GT(bench["nodes"].get<uint64_t>(), 1u);
    const Json stats = parse(e.search_stats());
    EXPECT_EQ(stats["depth"], 3);
    // The statistics describe the latest search, so they must agree with the bench result just
    // returned. No playout nodes are counted for a fixed-depth run.
    EXPECT_EQ(stats["nodes"], bench["nodes"]);
    EXPECT_EQ(stats["mctsNodes"], 0);
    // The same search again gives the same signature.
    EXPECT_EQ(parse(e.bench_fixed_depth(START_REQUEST, "3")), bench);
}

}  // namespace
}  // namespace zorvan
