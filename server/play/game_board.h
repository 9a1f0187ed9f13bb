// One game's position under the engine's rules: checks an action of a side
// against the engine's own move generation and applies it with the engine.
// Nothing here is a second copy of the rules.
#pragma once

#include <optional>
#include <string>

#include "position.h"
#include "types.h"

namespace zorvan::server {

struct BoardOutcome {
    zorvan::Side winner;
    std::string reason;  // relicor, fleet
};

class GameBoard {
  public:
    // The opening position with `starter` to move.
    void reset(zorvan::Side starter);

    zorvan::Side toMove() const { return board_.to_move; }

    // Each check answers the refusal text, or nothing when the action is legal.
    std::optional<std::string> checkMove(zorvan::Side side, const std::string& from,
                                         const std::string& to) const;
    // `which` is "both", "p1" or "p2" (already defaulted by the caller).
    std::optional<std::string> checkPass(zorvan::Side side, const std::string& from,
                                         const std::string& to, const std::string& which) const;

    // Apply a checked action.
    void applyMove(const std::string& from, const std::string& to);
    void applyPass(const std::string& from, const std::string& to, const std::string& which);
    // A turn lost to the clock: the other side moves; pass cooldowns stay.
    void skip();

    // Decided on the board: a captured Relicor on the hub, or a fleet gone.
    std::optional<BoardOutcome> outcome() const;
    // The material the side still has on the board (bear 1, cruiser 2,
    // dragon 3, cannon and judge 4).
    int material(zorvan::Side side) const;

    const zorvan::Board& board() const { return board_; }

  private:
    zorvan::Board board_;
};

}  // namespace zorvan::server
