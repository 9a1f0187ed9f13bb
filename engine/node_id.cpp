/*
 * Translates between the engine's values and their text names. Node ids and Relicor choices can be
 * refused, by -1 or false, while type and side names fall back to a default. str_sq splits an id
 * into ring and line and reads both with read_number; several ids can name one square, so compare
 * squares rather than texts.
 */
#include "node_id.h"

namespace zorvan {

std::string sq_str(Sq s) {
    if (s == CENTER) return "center";
    return "r" + std::to_string(ring_of(s)) + "-s" + std::to_string(line_of(s));
}

namespace {

// Reads an optionally negative decimal number at the front of `text`, keeping
// only its value modulo 16 and whether it fits a small ring number.
struct Number {
    bool ok = false;
    bool negative = false;
    int mod16 = 0;
    int small = 0;  // the value, capped so that long digit strings cannot overflow
    size_t length = 0;
};

Number read_number(std::string_view text) {
    Number n;
    size_t i = 0;
    if (i < text.size() && text[i] == '-') n.negative = true, ++i;
    const size_t digits_start = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int d = text[i] - '0';
        // The remainder can be kept digit by digit: "18" gives 1, then 18 % 16 = 2.
        n.mod16 = (n.mod16 * 10 + d) % 16;
        // Growth stops once the value passes 1000: "12345" stays at 1234, still far above the
        // highest ring, so str_sq refuses it.
        n.small = n.small > 1000 ? n.small : n.small * 10 + d;
    }
    n.ok = i > digits_start;
    n.length = i;
    return n;
}

}  // namespace

Sq str_sq(std::string_view id) {
    if (id == "center") return CENTER;
    if (id.size() < 5 || id[0] != 'r') return -1;
    const Number ring = read_number(id.substr(1));
    if (!ring.ok || ring.negative || ring.small < 1 || ring.small > RINGS) return -1;
    std::string_view rest = id.substr(1 + ring.length);
    if (rest.size() < 3 || rest[0] != '-' || rest[1] != 's') return -1;
    rest = rest.substr(2);
    const Number line = read_number(rest);
    // The number must run to the end of the text, so "r1-s3x" is refused.
    if (!line.ok || line.length != rest.size()) return -1;
    const int l = line.negative ? (16 - line.mod16) % 16 : line.mod16;
    return make_sq(ring.small, l);
}

const char* type_name(PType t) {
    // The names must stand in the numeric order of PType, with Cannon before Cruiser, because idx
    // picks the entry.
    static const char* const names[NTYPES] = {"bear", "dragon", "judge", "cannon", "cruiser"};
    return names[idx(t)];
}

PType type_from_name(std::string_view name) {
    if (name == "bear") return PType::Bear;
    if (name == "dragon") return PType::Dragon;
    if (name == "judge") return PType::Judge;
    if (name == "cannon") return PType::Cannon;
    return PType::Cruiser;
}

const char* pass_which_name(PassWhich which) {
    switch (which) {
        case PassWhich::Own:
            return "p1";
        case PassWhich::Enemy:
            return "p2";
        default:
            return "both";
    }
}

bool pass_which_from_name(std::string_view name, PassWhich& which) {
    if (name == "both")
        which = PassWhich::Both;
    else if (name == "p1")
        which = PassWhich::Own;
    else if (name == "p2")
        which = PassWhich::Enemy;
    else
        return false;
    return true;
}

const char* side_name(Side s) {
    return s == Side::Player1 ? "player1" : "player2";
}

Side side_from_name(std::string_view name) {
    return name == "player1" ? Side::Player1 : Side::Player2;
}

}  // namespace zorvan
