#include "position.h"

#include "movegen.h"

namespace zorvan {

void Board::put(Sq s, Piece p) {
    const BB b = BB::square(s);
    squares[s] = p;
    by_side[idx(p.player())] |= b;
    by_type[idx(p.type())] |= b;
    if (p.own_relicor()) own_relicor |= b;
    if (p.enemy_relicor()) enemy_relicor |= b;
    if (p.has_moved()) moved |= b;
}

void Board::remove(Sq s) {
    const BB keep = ~BB::square(s);
    const Piece p = squares[s];
    squares[s] = Piece();
    by_side[idx(p.player())] &= keep;
    by_type[idx(p.type())] &= keep;
    own_relicor &= keep;
    enemy_relicor &= keep;
    moved &= keep;
}

const ValidMoves& GameState::valid_moves(Sq s) const {
    const BB b = BB::square(s);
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
        b.put(make_sq(c.ring, (c.line + 8) % 16), Piece::make(c.type, Side::Player1, false, judge));
    }
    b.to_move = first;
    return b;
}

namespace {

// The turn passes unless the other side has nothing left on the board.
void pass_turn(Board& n) {
    const Side next = other(n.to_move);
    if (n.side(next).any()) n.to_move = next;
}

}  // namespace

void Board::move_piece(Sq from, Sq to) {
    Piece mover = at(from);
    remove(from);
    const Piece victim = at(to);
    mover.bits |= Piece::MOVED;
    if (victim.present()) {
        remove(to);
        // The victim's own Relicor is captured; one it had taken from us comes home.
        if (victim.own_relicor()) mover.bits |= Piece::ENEMY_RELICOR;
        if (victim.enemy_relicor()) mover.bits |= Piece::OWN_RELICOR;
    }
    put(to, mover);
}

Board apply_move(const Board& b, Sq from, Sq to) {
    Board n = b;
    const Side mover = n.at(from).player();
    n.move_piece(from, to);
    pass_turn(n);
    n.pass_blocked[idx(mover)] = false;
    return n;
}

Board apply_pass_move(const Board& b, Sq from, Sq to) {
    Board n = b;
    Piece carrier = n.at(from), receiver = n.at(to);
    const uint8_t flags = carrier.bits & (Piece::OWN_RELICOR | Piece::ENEMY_RELICOR);
    n.remove(from);
    n.remove(to);
    carrier.bits &= ~flags;
    receiver.bits |= flags;
    n.put(from, carrier);
    n.put(to, receiver);
    pass_turn(n);
    n.pass_blocked[idx(carrier.player())] = true;
    return n;
}

Board apply_null_move(const Board& b) {
    Board n = b;
    n.to_move = other(n.to_move);
    return n;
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
