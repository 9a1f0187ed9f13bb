// Text names at the engine's boundary: node ids, piece types and sides.
#pragma once

#include <string>
#include <string_view>

#include "types.h"

namespace zorvan {

// "center" for the hub, otherwise "r<ring>-s<line>".
std::string sq_str(Sq s);

// The square a node id names, or -1 when it names no board node. The line is
// reduced modulo 16 ("r1-s16" is "r1-s0", "r1-s-1" is "r1-s15"); the ring
// must be 1..5.
Sq str_sq(std::string_view id);

const char* type_name(PType t);
// Any text other than the first four names reads as a Cruiser.
PType type_from_name(std::string_view name);

// "both", "p1" (the carrier's own Relicor) or "p2" (the captured one).
const char* pass_which_name(PassWhich which);
// False for any other text; `which` is then left alone.
bool pass_which_from_name(std::string_view name, PassWhich& which);

const char* side_name(Side s);
// Any text other than "player1" reads as player2.
Side side_from_name(std::string_view name);

}  // namespace zorvan
