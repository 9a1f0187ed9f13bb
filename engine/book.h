// The opening book: positions, each with a ranked list of moves, loaded from
// a JSON file. The key of a position lists every piece by node, type letter,
// side digit and Relicor flags, sorted, after the side to move:
//   "player2|r3-s0:b:2:00,r3-s8:b:1:00,r4-s0:j:2:10,..."
// Has-moved flags and cooldowns are not part of it, and the Cannon and the
// Cruiser share the letter "c".
//
// A file is one object from position key to candidates: a list of
// candidates, an object whose "moves" holds such a list, or one candidate.
// A candidate is "FROM>TO" (a move; "!" in TO is ignored) or "FROM=TO" (a
// pass); {"m": such a text, "s": score}; or {"from", "to", "type", "score"
// (or "s")}, with type and score optional. Candidates of any other form are
// skipped, and a key left without candidates is not kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "position.h"
#include "rng.h"
#include "types.h"

namespace zorvan {

std::string position_key(const Board& b);

struct BookMove {
    Sq from = 0;
    Sq to = 0;
    std::optional<MoveKind> kind;  // without one it matches a move or a pass
    std::optional<int64_t> score;
};

// A legal move the book lists, with the score the book gives it.
struct BookChoice {
    MoveCmd move;
    std::optional<int64_t> score;
};

class OpeningBook {
  public:
    // Replaces the whole book with the text's. Text that is not JSON, or JSON
    // that is not an object, leaves the book as it was and returns false with
    // the reason.
    bool load(std::string_view text, std::string& error);

    size_t size() const { return entries_.size(); }
    const std::vector<BookMove>* find(const std::string& key) const;

    // The legal moves the book lists for the position, in the book's order.
    std::vector<BookChoice> lookup(const GameState& g, const std::vector<MoveCmd>& legal) const;

  private:
    std::unordered_map<std::string, std::vector<BookMove>> entries_;
};

// How far below the best listed score an alternative may be and still be
// drawn while the game is early.
constexpr int64_t BOOK_SPICE_MARGIN = 600;

// The move to play from the legal book choices (at least one): the first,
// or while early one of the leading run within BOOK_SPICE_MARGIN of the
// first's score (all of them when the first has none), by a weighted draw.
MoveCmd pick_book_move(const std::vector<BookChoice>& choices, bool early, Rng& rng);

// The book's move for the root choice, or nothing when the book lists no
// legal move for the position.
std::optional<MoveCmd> book_move(const OpeningBook& book, const GameState& g,
                                 const std::vector<MoveCmd>& legal, bool early, Rng& rng);

}  // namespace zorvan
