#include "playout.h"

namespace zorvan {

std::optional<MoveCmd> playout_search(Search&, const GameState&, const std::vector<MoveCmd>&, bool,
                                      Rng&) {
    return std::nullopt;
}

}  // namespace zorvan
