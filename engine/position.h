// The engine's position: 81 squares of packed pieces, the same pieces as
// square sets for fast scans, the side to move and the pass cooldowns, plus a
// memo of the move sets already generated in this position.
#pragma once

#include <cstdint>

#include "bitboard.h"
#include "types.h"

namespace zorvan {

// The quiet and capture destinations of one piece.
struct ValidMoves {
    BB quiet;
    BB captures;
};

struct Board {
    Piece squares[NSQ] = {};
    BB by_side[2];
    BB by_type[NTYPES];
    BB own_relicor;    // pieces carrying their own side's Relicor
    BB enemy_relicor;  // pieces carrying a captured Relicor
    BB moved;
    Side to_move = Side::Player1;
    bool pass_blocked[2] = {false, false};

    Piece at(Sq s) const { return squares[s]; }
    BB occupied() const { return by_side[0] | by_side[1]; }
    BB side(Side s) const { return by_side[idx(s)]; }
    BB stars() const { return own_relicor & enemy_relicor; }
    int piece_count() const { return occupied().count(); }

    // The square must be empty.
    void put(Sq s, Piece p) {
        const BB b = BB::square(s);
        squares[s] = p;
        by_side[idx(p.player())] |= b;
        by_type[idx(p.type())] |= b;
        if (p.own_relicor()) own_relicor |= b;
        if (p.enemy_relicor()) enemy_relicor |= b;
        if (p.has_moved()) moved |= b;
    }

    // The square must hold a piece.
    void remove(Sq s) {
        const BB keep = ~BB::square(s);
        const Piece p = squares[s];
        squares[s] = Piece();
        by_side[idx(p.player())] &= keep;
        by_type[idx(p.type())] &= keep;
        own_relicor &= keep;
        enemy_relicor &= keep;
        moved &= keep;
    }

    // The piece on `from` takes whatever stands on `to`, with its Relicors,
    // and is marked as moved. Turn and cooldowns are left alone.
    void move_piece(Sq from, Sq to) {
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
};

// A position with its move-set memo. Copying a position copies the board and
// starts a fresh memo, so a memo never serves another position.
struct GameState {
    Board board;

    GameState() = default;
    explicit GameState(const Board& b) : board(b) {}
    GameState(const GameState& o) : board(o.board) {}
    GameState& operator=(const GameState& o) {
        board = o.board;
        memo_filled_ = BB();
        return *this;
    }

    Side to_move() const { return board.to_move; }

    // The piece's move set, generated on first request.
    const ValidMoves& valid_moves(Sq s) const;

  private:
    // Left uninitialised: a slot is read only after its bit in memo_filled_ is set.
    union MemoSlot {
        ValidMoves moves;
        MemoSlot() {}
    };
    mutable BB memo_filled_;
    mutable MemoSlot memo_[NSQ];
};

// The eighteen ships of a new game, with `first` to move.
Board standard_setup(Side first);

// The turn passes unless the other side has nothing left on the board.
inline void pass_turn(Board& n) {
    const Side next = other(n.to_move);
    if (n.side(next).any()) n.to_move = next;
}

// A normal move or capture; the game never ends here (the searches judge wins).
inline Board apply_move(const Board& b, Sq from, Sq to) {
    Board n = b;
    const Side mover = n.at(from).player();
    n.move_piece(from, to);
    pass_turn(n);
    n.pass_blocked[idx(mover)] = false;
    return n;
}

// The carrier flags a pass of `which` takes from `carrier`; none when the
// carrier holds no Relicor of that kind (such a pass would move nothing).
constexpr uint8_t passed_relicors(Piece carrier, PassWhich which) {
    const uint8_t held = carrier.bits & (Piece::OWN_RELICOR | Piece::ENEMY_RELICOR);
    switch (which) {
        case PassWhich::Own:
            return held & Piece::OWN_RELICOR;
        case PassWhich::Enemy:
            return held & Piece::ENEMY_RELICOR;
        default:
            return held;
    }
}

// Hands only the Relicors `which` names; the receiver keeps what it had.
inline Board apply_pass_move(const Board& b, Sq from, Sq to, PassWhich which) {
    Board n = b;
    Piece carrier = n.at(from), receiver = n.at(to);
    const uint8_t flags = passed_relicors(carrier, which);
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

// Hands every Relicor of the carrier on `from` to the piece on `to`.
inline Board apply_pass_move(const Board& b, Sq from, Sq to) {
    return apply_pass_move(b, from, to, PassWhich::Both);
}

// The other side to move, nothing else changed (used only inside the search).
inline Board apply_null_move(const Board& b) {
    Board n = b;
    n.to_move = other(n.to_move);
    return n;
}

GameState apply_move(const GameState& g, Sq from, Sq to);
GameState apply_pass_move(const GameState& g, Sq from, Sq to);
GameState apply_null_move(const GameState& g);
GameState apply(const GameState& g, const MoveCmd& m);

}  // namespace zorvan
