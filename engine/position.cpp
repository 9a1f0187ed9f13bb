/*
 * Generates each piece's moves at most once per position, lays out the starting board, and lifts
 * the board-level moves to positions. Every apply function builds a new position from a new board,
 * so its move memo starts empty and the source position is untouched.
 */
#include "position.h"

#include "movegen.h"

namespace zorvan {

const ValidMoves& GameState::valid_moves(Sq s) const {
    const BB b = BB::square(s);
    // The memo is tied to the board as it stood: changing `board` in place after this call would
    // leave stale sets behind.
    if (!(memo_filled_ & b).any()) {
        memo_[s].moves = generate_moves(board, s);
        memo_filled_ |= b;
    }
    return memo_[s].moves;
}

Board standard_setup(Side first) {
    struct Slot {
        int ring, line;
        PType type;
    };
    // Player 2's camp around line 0; player 1's is its mirror around line 8.
    static constexpr Slot camp[9] = {
        {5, 14, PType::Bear},   {5, 15, PType::Cruiser}, {5, 0, PType::Cannon},
        {5, 1, PType::Cruiser}, {5, 2, PType::Bear},     {4, 15, PType::Dragon},
        {4, 0, PType::Judge},   {4, 1, PType::Dragon},   {3, 0, PType::Bear},
    };
    Board b;
    for (const Slot& c : camp) {
        const bool judge = c.type == PType::Judge;
        b.put(make_sq(c.ring, c.line), Piece::make(c.type, Side::Player2, false, judge));
        // Half a turn of the 16 lines: 14 becomes 22 % 16 = 6, and 0 becomes 8.
        b.put(make_sq(c.ring, (c.line + 8) % 16), Piece::make(c.type, Side::Player1, false, judge));
    }
    b.to_move = first;
    return b;
}

GameState apply_move(const GameState& g, Sq from, Sq to) {
    return GameState(apply_move(g.board, from, to));
}
GameState apply_pass_move(const GameState& g, Sq from, Sq to) {
    return GameState(apply_pass_move(g.board, from, to));
}
GameState apply_null_move(const GameState& g) {
    return GameState(apply_null_move(g.board));
}

GameState apply(const GameState& g, const MoveCmd& m) {
    return m.kind == MoveKind::Pass ? apply_pass_move(g, m.from, m.to)
                                    : apply_move(g, m.from, m.to);
}

}  // namespace zorvan
