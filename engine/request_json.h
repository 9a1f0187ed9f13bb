// The request object of the search calls: the game state, the side the
// engine moves for, the difficulty and the optional think budget and seed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_json.h"
#include "types.h"

namespace zorvan {

struct SearchRequest {
    GameRecord game;
    Side bot = Side::Player2;
    int difficulty = 2;                     // values above 1000 read as 1000
    std::optional<uint64_t> time_limit_ms;  // absent or null: the call's own default
    std::optional<uint64_t> seed;           // replaces the clock when reseeding
    // Boards the bot moved from earlier in this game, oldest first.
    std::vector<Board> recent;
};

constexpr size_t MAX_RECENT_POSITIONS = 16;

// Required: "type" (a text, not interpreted), "gameState", "botRole" (a
// text) and "difficulty" (an unsigned integer). Optional, each possibly
// null: "requestId" (unsigned), "humanMove" (an object, not used),
// "timeLimitMs" and "seed" (unsigned), "recentPositions" (a list of at most
// 16 game states the bot moved from). On failure returns false with a message.
bool read_request(std::string_view text, SearchRequest& out, std::string& error);

}  // namespace zorvan
