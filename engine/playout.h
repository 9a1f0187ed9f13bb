// The playout search that Expert runs on boards of more than five pieces.
#pragma once

#include <optional>
#include <vector>

#include "position.h"
#include "rng.h"
#include "search.h"
#include "types.h"

namespace zorvan {

// Searches the candidates until the call's deadline and returns its move, or
// nothing, in which case the alpha-beta search decides. Not built yet: it
// always returns nothing and leaves the recorded tree size alone.
std::optional<MoveCmd> playout_search(Search& s, const GameState& g,
                                      const std::vector<MoveCmd>& candidates, bool early, Rng& rng);

}  // namespace zorvan
