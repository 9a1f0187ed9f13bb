/*
 * Checks the opening book from its text form to the move that is played. The first tests call
 * position_key, OpeningBook and pick_book_move directly; the BookPlay tests send JSON requests to
 * an Engine and collect the moves that come back over many seeds. Most entries are filed under the
 * key of START, where player 2 is to move, so the same pieces with player 1 to move miss them and
 * the engine searches instead.
 */
#include "book.h"

#include <gtest/gtest.h>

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

const Board START = standard_setup(Side::Player2);

TEST(PositionKey, ListsThePiecesSortedAfterTheSideToMove) {
    const std::string key = position_key(START);
    EXPECT_EQ(key.rfind("player2|r3-s0:b:2:00,r3-s8:b:1:00,r4-s0:j:2:10", 0), 0u) << key;
    // The Cannon and the Cruiser share a letter; has-moved flags are left out.
    EXPECT_EQ(position_key(board({{"r5-s0", "A1m"}, {"r1-s0", "C2x"}})),
              "player1|r1-s0:c:2:01,r5-s0:c:1:00");
}

// Writes a key's candidates as text, for example "r4-s1>r2-s1 -40", so that a whole list compares
// in one step. An entry without a kind also prints ">", because an empty optional never equals
// Pass. An unknown key gives an empty list.
std::vector<std::string> listed(const OpeningBook& book, const std::string& key) {
    std::vector<std::string> out;
    if (const auto* moves = book.find(key))
        for (const BookMove& m : *moves)
            out.push_back(sq_str(m.from) + (m.kind == MoveKind::Pass ? "=" : ">") + sq_str(m.to) +
                          (m.score ? " " + std::to_string(*m.score) : ""));
    return out;
}

// Of the ten entries under "list" six survive, in file order: the plain word, the bare number, the
// fractional score 1.5 and the entry from r9-s0 are dropped one by one without rejecting their
// neighbours.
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
    // Only keys that kept at least one candidate are stored, so six keys in the text leave four in
    // the book.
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
    // An empty object is valid and replaces the book rather than adding to it, so the earlier key
    // is gone.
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
    // lookup keeps only candidates found among the legal moves passed in, so these must be
    // generated for the same state and side.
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

// Choices with these scores (nullopt: unscored), as distinct moves.
std::vector<BookChoice> choices(std::initializer_list<std::optional<int64_t>> scores) {
    std::vector<BookChoice> out;
    // Destinations count up from 1, so the choice at index i moves to i + 1 and a picked move can
    // be traced back to its index.
    uint8_t to = 1;
    for (const auto& s : scores) out.push_back({MoveCmd{MoveKind::Move, 70, to++, false}, s});
    return out;
}

struct PickCase {
    const char* name;
    std::vector<BookChoice> listed;
    bool early;
    std::set<size_t> drawn;  // the indices 48 picks must play, each at least once
};

// The run of eligible choices starts at the first and ends before the first one that is unscored
// or more than 600 below the first score. The margin is measured from the first choice, not from
// the neighbour: with 0, -600, -601 the last is only 1 below the second and still drops out. An
// unscored first choice lifts the limit, and once early is false only the first choice is played.
TEST(PickBookMove, DrawsOnlyWhileEarlyAndWithinTheSpiceMargin) {
    const std::vector<PickCase> cases = {
        {"scored 100, 50, 0 while early", choices({100, 50, 0}), true, {0, 1, 2}},
        {"scored 100, 50, 0 later", choices({100, 50, 0}), false, {0}},
        {"the run stops at the first too far below", choices({0, -700, -100}), true, {0}},
        {"exactly the margin below still counts", choices({0, -600, -601}), true, {0, 1}},
        {"an unscored choice ends the run", choices({10, std::nullopt, 10}), true, {0}},
        {"an unscored first counts them all", choices({std::nullopt, 5, -5000}), true, {0, 1, 2}},
        {"one option", choices({std::nullopt}), true, {0}},
        {"extreme scores do not overflow", choices({INT64_MAX, INT64_MIN}), true, {0}},
    };
    for (const PickCase& c : cases) {
        Rng rng;
        std::set<size_t> drawn;
        for (int i = 0; i < 48; ++i) {
            rng.reseed(static_cast<uint64_t>(i), 0);
            const MoveCmd m = pick_book_move(c.listed, c.early, rng);
            drawn.insert(m.to - 1u);
        }
        // Equality works both ways: it fails for a draw outside the run and for an eligible choice
        // that never came up.
        EXPECT_EQ(drawn, c.drawn) << c.name;
    }
}

// compute_move with a book: which moves are played over many seeds.
std::set<std::string> played(const std::string& book, const Board& b, int difficulty, int calls,
                             std::vector<int>* depths = nullptr) {
    // Each reading adds 10 ms, so the 400 ms limit below is used up after about 40 readings,
    // however fast the machine is.
    testing::TickClock clock(10);
    Engine e(clock);
    EXPECT_EQ(e.set_opening_book(book), "null");
    std::set<std::string> out;
    for (int seed = 1; seed <= calls; ++seed) {
        GameRecord record;
        record.state = GameState(b);
        Json r = Json::object();
        r["type"] = "computeMove";
        r["gameState"] = state_to_json(record);
        r["botRole"] = side_name(b.to_move);
        r["difficulty"] = difficulty;
        r["timeLimitMs"] = 400;
        r["seed"] = seed;
        Json answer, stats;
        std::string error;
        EXPECT_TRUE(parse_json(e.compute_move(dump(r)), answer, error));
        const Json& m = answer["moveResult"];
        // Kinds are not told apart here: a pass would print with ">" too, and an answer without a
        // move becomes "none".
        out.insert(m.is_object() ? m["from"].get<std::string>() + ">" + m["to"].get<std::string>()
                                 : "none");
        EXPECT_TRUE(parse_json(e.search_stats(), stats, error));
        if (depths) depths->push_back(stats["depth"].get<int>());
    }
    return out;
}

// The standard setup with every ship of player 1 moved: the same book key,
// but no longer early.
Board past_the_early_phase() {
    Board b = START;
    for_each_sq(b.side(Side::Player1), [&](Sq s) {
        // p is a copy, so the flag reaches the board only through the remove and put below.
        Piece p = b.at(s);
        p.bits |= Piece::MOVED;
        b.remove(s);
        b.put(s, p);
    });
    return b;
}

std::string entry(const std::string& value) {
    return "{\"" + position_key(START) + "\": " + value + "}";
}

TEST(BookPlay, DrawsAmongTheScoredOptionsWhileEarlyAndPlaysTheFirstLater) {
    const std::string book =
        entry(R"([{"m": "r3-s0>r2-s0", "s": 100}, {"m": "r4-s1>r2-s1", "s": 50},
                  {"m": "r4-s15>r2-s15", "s": 0}])");
    const std::set<std::string> three = {"r3-s0>r2-s0", "r4-s1>r2-s1", "r4-s15>r2-s15"};
    for (int difficulty = 1; difficulty <= 3; ++difficulty) {
        std::vector<int> depths;
        const std::set<std::string> early = played(book, START, difficulty, 24, &depths);
        // Two distinct moves are enough to prove a draw; asking for three would make the test
        // depend on the 24 seeds reaching every option.
        EXPECT_GE(early.size(), 2u) << "difficulty " << difficulty;
        for (const std::string& m : early) EXPECT_EQ(three.count(m), 1u) << m;
        // A book move is played without searching.
        for (int d : depths) EXPECT_EQ(d, 0);
        // Has-moved flags are not in the key: the same entry, now past the early phase.
        EXPECT_EQ(played(book, past_the_early_phase(), difficulty, 12),
                  std::set<std::string>{"r3-s0>r2-s0"})
            << "difficulty " << difficulty;
    }
}

TEST(BookPlay, ASingleCandidateIsAlwaysPlayedWhileLegal) {
    for (const char* value : {R"("r3-s0>r2-s1")", R"({"from": "r3-s0", "to": "r2-s1"})"})
        EXPECT_EQ(played(entry(value), START, 1, 12), std::set<std::string>{"r3-s0>r2-s1"})
            << value;
}

// In the first list r4-s0>r3-s0 drops out as well, since START has player 2's own pieces on both
// squares. One legal candidate is left, so every seed must play it.
TEST(BookPlay, SkipsIllegalCandidatesAndSearchesWhenNoneIsLegal) {
    // The Bear cannot reach r5-s8, and nothing stands on r2-s2.
    EXPECT_EQ(played(entry(R"(["r3-s0>r5-s8", "r2-s2>r1-s2", "r4-s0>r3-s0", "r4-s1>r2-s1"])"),
                     START, 1, 12),
              std::set<std::string>{"r4-s1>r2-s1"});
    std::vector<int> depths;
    played(entry(R"(["r3-s0>r5-s8", "r4-s0=r4-s8"])"), START, 1, 3, &depths);
    for (int d : depths) EXPECT_GT(d, 0) << "a book miss is searched";
    // A position the book does not list is searched too.
    depths.clear();
    played(entry(R"("r3-s0>r2-s1")"), standard_setup(Side::Player1), 1, 3, &depths);
    for (int d : depths) EXPECT_GT(d, 0);
}

}  // namespace
}  // namespace zorvan
