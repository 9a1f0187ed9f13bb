// Static evaluation: material, placement, hanging pieces, development and
// mobility (the base component) and the Relicor component, which dominates
// whenever a Relicor is in danger or close to the hub.
#pragma once

#include <vector>

#include "exchange.h"
#include "position.h"
#include "types.h"

namespace zorvan {

constexpr int MATE = 8000000;
constexpr int CONTEMPT_BASE = 15;
constexpr int CONTEMPT_FACTOR = 40;
// Clearly ahead: this many more ships and this much more material. One
// ship more is enough: a side a ship and 400 up that waits for a second
// before pressing seldom gets it, and the game goes nowhere. On a thinned
// board a smaller lead will do once the side has a third more ships than
// the enemy (4 against 3, 3 against 2): each ship is then a large share of
// what is left, and a side that waits for 400 more plays out the clock.
constexpr int PRESS_LEAD = 400;
constexpr int PRESS_SHIPS = 1;
constexpr int PRESS_FLEET_NUM = 4;  // own ships against the enemy's, at least 4 : 3
constexpr int PRESS_FLEET_DEN = 3;
constexpr int PRESS_REACH = 10;  // steps beyond which a ship earns nothing for closing in
constexpr int PRESS_STEP = 12;   // per step nearer the enemy's carrier
// Per square of the enemy carrier's room taken away, counted up to PRESS_ROOM_CAP.
constexpr int PRESS_ROOM = 25;
constexpr int PRESS_ROOM_CAP = 16;
// Per enemy ship gone, beyond its value: even trades bring a won game nearer.
constexpr int PRESS_TRADE = 80;
constexpr int FLEET_SIZE = 9;  // ships each side starts with
// Guards beyond these idle at home: the rest are free to go forward.
constexpr int GUARDS_WANTED = 3;
// While level, per step a ship stands nearer the enemy's carrier (within PRESS_REACH).
constexpr int SIEGE_STEP = 4;

// Placement bonus by piece type and ring (ring 0 is the hub).
constexpr int PST[NTYPES][6] = {
    {25, 22, 18, 12, 6, 2},    // Bear
    {15, 22, 25, 20, 12, 6},   // Dragon
    {10, 15, 18, 20, 16, 10},  // Judge
    {8, 14, 22, 25, 18, 10},   // Cannon
    {12, 18, 22, 20, 14, 8},   // Cruiser
};

constexpr Sq NO_SQ = -1;

// Whether the side has this much more material and ships than the other.
bool clearly_ahead(const Board& b, Side side);
// The squares the carrier on c could move to where none of the hunter's
// ships could take it.
int carrier_room(const Board& b, Sq c, Side hunter);
// What the side earns for closing on the enemy's carrier (or on its ships,
// once its Relicor is taken) while clearly ahead; 0 otherwise.
int press_bonus(const Board& b, Side side);
// What the side's ships earn, while neither side is clearly ahead, for
// standing near the enemy's carrier; 0 once it is taken.
int siege_bonus(const Board& b, Side side);

// The lowest square holding a piece of the side with its own Relicor, or NO_SQ.
Sq native_carrier(const Board& b, Side side);

// Captures available to the side's piece on the hub (0 when it is not theirs).
int hub_pressure(const GameState& g, Side side);

struct EvalParts {
    int base = 0;
    int relicor = 0;
};

// The position from P's point of view, in two components.
EvalParts eval_components(const GameState& g, Side p);
inline int bot_evaluate(const GameState& g, Side p) {
    const EvalParts e = eval_components(g, p);
    return e.base + e.relicor;
}

// The search's leaf score for the bot side at the given difficulty: a won
// position is +/-MATE; otherwise the evaluation plus contempt, which makes the
// stronger levels prefer keeping pieces on the board.
int leaf_eval(const GameState& g, Side bot, int difficulty);

// The candidates that do not leave the bot's own Relicor capturable, in their
// order; all of them when every one does.
std::vector<MoveCmd> filter_carrier_hangs(const GameState& g, Side bot,
                                          const std::vector<MoveCmd>& candidates);

}  // namespace zorvan
