// Move generation: the move set of one piece, its pass targets, and the full
// move list of a side in its fixed order.
#pragma once

#include <cstdint>
#include <vector>

#include "position.h"
#include "types.h"

namespace zorvan {

// The move set of the piece on s (empty when s is empty), without the memo.
ValidMoves generate_moves(const Board& b, Sq s);

// The memoised move set of the piece on s in this position.
inline const ValidMoves& get_valid_moves(const GameState& g, Sq s) {
    return g.valid_moves(s);
}

// Friendly neighbours that a Relicor on s may be handed to.
BB get_pass_targets(const Board& b, Sq s);

// Every move of `side`, whoever is to move: squares ascending; for each piece
// its quiet moves, then its captures, then its passes, each by ascending
// destination.
std::vector<MoveCmd> get_all_moves_for_player(const GameState& g, Side side);
// The same list written into `out`, whose storage is reused.
void get_all_moves_for_player(const GameState& g, Side side, std::vector<MoveCmd>& out);

// How many moves and passes `side` has: the length of its move list.
uint64_t count_moves(const Board& b, Side side);

// Leaf count of the move tree below b, passes included, with b's side to move.
uint64_t perft(const Board& b, int depth);

}  // namespace zorvan
