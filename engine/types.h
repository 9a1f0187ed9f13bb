// Small value types shared by the whole engine: squares, sides, piece types
// and the packed piece record.
#pragma once

#include <cstdint>

namespace zorvan {

// Square 0 is the hub; ring r (1..5), line l (0..15) is (r - 1) * 16 + l + 1.
using Sq = int;
constexpr int NSQ = 81;
constexpr Sq CENTER = 0;
constexpr int RINGS = 5;
constexpr int LINES = 16;

constexpr Sq make_sq(int ring, int line) {
    return ring == 0 ? CENTER : (ring - 1) * 16 + line + 1;
}
constexpr int ring_of(Sq s) {
    return s == CENTER ? 0 : (s - 1) / 16 + 1;
}
constexpr int line_of(Sq s) {
    return s == CENTER ? 0 : (s - 1) % 16;
}

enum class Side : uint8_t { Player1 = 0, Player2 = 1 };
constexpr Side other(Side s) {
    return s == Side::Player1 ? Side::Player2 : Side::Player1;
}
constexpr int idx(Side s) {
    return static_cast<int>(s);
}

// The index selects rows of the evaluation tables.
enum class PType : uint8_t { Bear = 0, Dragon = 1, Judge = 2, Cannon = 3, Cruiser = 4 };
constexpr int NTYPES = 5;
constexpr int idx(PType t) {
    return static_cast<int>(t);
}

// One byte per square; 0 is an empty square.
//   bits 0-2 type, bit 3 owner (set for player2), bit 4 has moved,
//   bit 5 carries its own side's Relicor, bit 6 carries the enemy's, bit 7 present.
struct Piece {
    uint8_t bits = 0;

    static constexpr uint8_t OWNER = 1 << 3, MOVED = 1 << 4, OWN_RELICOR = 1 << 5,
                             ENEMY_RELICOR = 1 << 6, PRESENT = 1 << 7;

    static constexpr Piece make(PType t, Side s, bool moved = false, bool own_relicor = false,
                                bool enemy_relicor = false) {
        Piece p;
        p.bits = static_cast<uint8_t>(PRESENT | static_cast<uint8_t>(t) |
                                      (s == Side::Player2 ? OWNER : 0) | (moved ? MOVED : 0) |
                                      (own_relicor ? OWN_RELICOR : 0) |
                                      (enemy_relicor ? ENEMY_RELICOR : 0));
        return p;
    }

    constexpr bool present() const { return bits & PRESENT; }
    constexpr PType type() const { return static_cast<PType>(bits & 7); }
    constexpr Side player() const { return (bits & OWNER) ? Side::Player2 : Side::Player1; }
    constexpr bool has_moved() const { return bits & MOVED; }
    // player1Relicor: the piece carries its own side's Relicor.
    constexpr bool own_relicor() const { return bits & OWN_RELICOR; }
    // player2Relicor: the piece carries the enemy's Relicor, captured.
    constexpr bool enemy_relicor() const { return bits & ENEMY_RELICOR; }
    constexpr bool carrier() const { return bits & (OWN_RELICOR | ENEMY_RELICOR); }
    constexpr bool star() const {
        return (bits & (OWN_RELICOR | ENEMY_RELICOR)) == (OWN_RELICOR | ENEMY_RELICOR);
    }
    constexpr bool operator==(Piece o) const { return bits == o.bits; }
    constexpr bool operator!=(Piece o) const { return bits != o.bits; }
};

// Which of the carrier's Relicors a pass hands over: every one it holds, only
// its own side's, or only the captured one. A Star may split its pair.
enum class PassWhich : uint8_t { Both = 0, Own = 1, Enemy = 2 };

// A move as the engine carries it: a normal move (quiet or capture) or a Relicor pass.
enum class MoveKind : uint8_t { Move = 0, Pass = 1 };

struct MoveCmd {
    MoveKind kind = MoveKind::Move;
    uint8_t from = 0;
    uint8_t to = 0;
    bool capture = false;  // only for a normal move onto an enemy piece

    bool operator==(const MoveCmd& o) const {
        return kind == o.kind && from == o.from && to == o.to && capture == o.capture;
    }
};

}  // namespace zorvan
