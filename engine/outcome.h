// Games decided on the board: a captured Relicor standing on the hub, or a
// fleet wiped out, and the moves that decide a game at once.
#pragma once

#include <optional>

#include "position.h"
#include "types.h"

namespace zorvan {

// The side that has already won, if any: the owner of a piece on the hub
// carrying the captured Relicor, or the only side with ships left.
std::optional<Side> decided_winner(const Board& b);

// The mover carries the captured Relicor and goes onto the hub, by a move or a pass.
bool brings_relicor_home(const Board& b, const MoveCmd& m);
// A capture of a piece carrying its own Relicor.
bool seizes_relicor(const Board& b, const MoveCmd& m);
// The seize on the hub itself: the captor stands there with the captured Relicor.
bool seizes_on_hub(const Board& b, const MoveCmd& m);
// A capture of the other side's last ship.
bool takes_last_ship(const Board& b, const MoveCmd& m);
// Any of the three moves that end the game at once.
bool wins_at_once(const Board& b, const MoveCmd& m);

// Whether `side` has a move that wins at once, whoever is to move.
bool wins_in_one(const GameState& g, Side side);

}  // namespace zorvan
