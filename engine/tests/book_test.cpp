#include "book.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "json_api.h"
#include "movegen.h"
#include "node_id.h"

namespace zorvan {
namespace {

using testing::board;

const Board START = standard_setup(Side::Player2);

TEST(PositionKey, ListsThePiecesSortedAfterTheSideToMove) {
    const std::string key = position_key(START);
    EXPECT_EQ(key.rfind("player2|r3-s0:b:2:00,r3-s8:b:1:00,r4-s0:j:2:10", 0), 0u) << key;
    // The Cannon and the Cruiser share a letter; has-moved flags are left out.
    EXPECT_EQ(position_key(board({{"r5-s0", "A1m"}, {"r1-s0", "C2x"}})),
              "player1|r1-s0:c:2:01,r5-s0:c:1:00");
}

std::vector<std::string> listed(const OpeningBook& book, const std::string& key) {
    std::vector<std::string> out;
    if (const auto* moves = book.find(key))
        for (const BookMove& m : *moves)
            out.push_back(sq_str(m.from) + (m.kind == MoveKind::Pass ? "=" : ">") + sq_str(m.to) +
                          (m.score ? " " + std::to_string(*m.score) : ""));
    return out;
}

TEST(OpeningBookFile, ReadsEveryCandidateFormAndSkipsTheRest) {
    OpeningBook book;
    std::string error;
    ASSERT_TRUE(book.load(R"({
        "list": ["r3-s0>r2-s1", "r4-s0=r4-s1", "r3-s0>!r3-s1", "nonsense", 7,
                 {"m": "r4-s1>r2-s1", "s": -40}, {"m": "r4-s1>r2-s2", "s": 1.5},
                 {"from": "r5-s0", "to": "r4-s0", "type": "move", "score": 12},
                 {"from": "r5-s1", "to": "r4-s1", "s": 3}, {"from": "r9-s0", "to": "r4-s0"}],
        "wrapped": {"moves": [{"m": "r3-s0>r2-s0", "s": 100}]},
        "single text": "r3-s0>r2-s0",
        "single object": {"from": "r4-s0", "to": "center", "type": "pass"},
        "nothing valid": ["r3-s0", {"m": 5}],
        "moves not a list": {"moves": "r3-s0>r2-s0"}
    })",
                          error))
        << error;
    EXPECT_EQ(listed(book, "list"),
              (std::vector<std::string>{"r3-s0>r2-s1", "r4-s0=r4-s1", "r3-s0>r3-s1",
                                        "r4-s1>r2-s1 -40", "r5-s0>r4-s0 12", "r5-s1>r4-s1 3"}));
    EXPECT_EQ(listed(book, "wrapped"), (std::vector<std::string>{"r3-s0>r2-s0 100"}));
    EXPECT_EQ(listed(book, "single text"), (std::vector<std::string>{"r3-s0>r2-s0"}));
    EXPECT_EQ(listed(book, "single object"), (std::vector<std::string>{"r4-s0=center"}));
    EXPECT_EQ(book.find("nothing valid"), nullptr);
    EXPECT_EQ(book.find("moves not a list"), nullptr);
    EXPECT_EQ(book.size(), 4u);
    // "from"/"to" without a type match either kind.
    EXPECT_FALSE(book.find("list")->at(5).kind.has_value());
}

TEST(OpeningBookFile, UnreadableTextLeavesTheLoadedBook) {
    Engine e;
    EXPECT_EQ(e.set_opening_book(R"({"k": "r3-s0>r2-s0"})"), "null");
    for (const char* bad : {"{\"k\": ", "[1, 2]", "\"text\"", ""}) {
        const std::string answer = e.set_opening_book(bad);
        EXPECT_NE(answer.find("\"error\""), std::string::npos) << bad;
        EXPECT_EQ(e.book().size(), 1u) << bad;
    }
    EXPECT_EQ(e.set_opening_book("{}"), "null");
    EXPECT_EQ(e.book().size(), 0u);
}

TEST(OpeningBookLookup, MatchesLegalMovesInBookOrder) {
    OpeningBook book;
    std::string error;
    const std::string key = position_key(START);
    ASSERT_TRUE(book.load("{\"" + key +
                              R"(": [{"m": "r3-s0>r5-s8", "s": 90}, {"m": "r3-s0>r1-s0", "s": 80},
                                  "r4-s0=r4-s1", {"from": "r4-s1", "to": "r2-s1"}]})",
                          error));
    const GameState g(START);
    const auto choices = book.lookup(g, get_all_moves_for_player(g, Side::Player2));
    ASSERT_EQ(choices.size(), 3u);  // the Bear cannot reach r5-s8
    EXPECT_EQ(sq_str(choices[0].move.to), "r1-s0");
    EXPECT_EQ(choices[0].score, 80);
    EXPECT_EQ(choices[1].move.kind, MoveKind::Pass);
    EXPECT_EQ(sq_str(choices[2].move.to), "r2-s1");
    EXPECT_FALSE(choices[2].score.has_value());
    // Another position: nothing listed.
    const GameState other(standard_setup(Side::Player1));
    EXPECT_TRUE(book.lookup(other, get_all_moves_for_player(other, Side::Player1)).empty());
}

}  // namespace
}  // namespace zorvan
