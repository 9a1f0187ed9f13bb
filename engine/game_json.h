// The bare game state and move objects as JSON: the engine's boundary with
// the page, the bot worker and offline tools.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "position.h"
#include "types.h"

namespace zorvan {

// Object keys keep their order, so results read as documented.
using Json = nlohmann::ordered_json;

// A position together with the capture history the page keeps; the history
// rides along at the boundary and never enters the searches.
struct GameRecord {
    GameState state;
    std::vector<PType> destroyed[2];  // each side's captures, in capture order
};

// Parses JSON text; on failure returns false with the reader's message.
bool parse_json(std::string_view text, Json& out, std::string& error);

// Reads a bare game state; on failure returns false with a message.
bool json_to_state(const Json& j, GameRecord& out, std::string& error);
Json state_to_json(const GameRecord& g);

Json move_to_json(const MoveCmd& m);

// JSON text that never fails to write: invalid UTF-8 is replaced.
std::string dump(const Json& j);
Json error_object(std::string_view message);

}  // namespace zorvan
