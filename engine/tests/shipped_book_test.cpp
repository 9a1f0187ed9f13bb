// The opening book the game ships: it loads, and walking it from both
// standard setups along its own moves reaches every position it lists, each
// of whose moves is legal where the walk finds it.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <set>
#include <sstream>

#include "book.h"
#include "json_api.h"
#include "movegen.h"
#include "node_id.h"

namespace zorvan {
namespace {

std::string shipped_book() {
    std::ifstream in(ZORVAN_BOOK_FILE, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ShippedBook, LoadsThroughTheEngineCall) {
    Engine e;
    EXPECT_EQ(e.set_opening_book(shipped_book()), "null");
    EXPECT_GE(e.book().size(), 100u);
}

TEST(ShippedBook, EveryMoveIsLegalAlongTheBookLines) {
    OpeningBook book;
    std::string error;
    ASSERT_TRUE(book.load(shipped_book(), error)) << error;
    std::set<std::string> reached;
    std::deque<GameState> todo{GameState(standard_setup(Side::Player1)),
                               GameState(standard_setup(Side::Player2))};
    while (!todo.empty()) {
        const GameState g = todo.front();
        todo.pop_front();
        const std::string key = position_key(g.board);
        const std::vector<BookMove>* listed = book.find(key);
        if (!listed || !reached.insert(key).second) continue;
        const std::vector<BookChoice> legal =
            book.lookup(g, get_all_moves_for_player(g, g.to_move()));
        EXPECT_EQ(legal.size(), listed->size()) << key;
        EXPECT_GE(listed->size(), 2u) << key;
        for (const BookChoice& c : legal) {
            EXPECT_TRUE(c.score.has_value()) << key;
            todo.push_back(apply(g, c.move));
        }
    }
    EXPECT_EQ(reached.size(), book.size()) << "positions the book's own lines never reach";
}

}  // namespace
}  // namespace zorvan
