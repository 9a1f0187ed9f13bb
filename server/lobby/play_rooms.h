// What the lobby needs of the live games, and what the games need of the
// lobby. Both sides run on the lobby's one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json_fields.h"

namespace zorvan::server {

struct MatchPlayer {
    std::int64_t accountId = 0;
    std::string name;
    int rating = 0;
    std::optional<std::string> avatarId;
};

// A match both players agreed to (a queue proposal or a challenge).
struct MatchSetup {
    MatchPlayer first, second;  // no sides yet: the room decides who is player1
    std::string gameMode;       // normal, clock, speed
    int clockSec = 0;           // whole-game clock per player; 0 = untimed
    int matchLength = 1;        // games: 1, 3 or 5
    bool ranked = false;
};

// The games' half: implemented by the play rooms.
class PlayRooms {
  public:
    virtual ~PlayRooms() = default;
    // Opens a room and sends game_start to both players.
    virtual void startMatch(const MatchSetup& setup) = 0;
    // The account's live game (for the user list and "busy" checks).
    virtual std::optional<std::int64_t> gameOf(std::int64_t accountId) const = 0;
    // The game the account watches, and the bot game it plays (user list).
    virtual std::optional<std::int64_t> watchedGameOf(std::int64_t) const { return std::nullopt; }
    virtual std::optional<std::int64_t> botGameOf(std::int64_t) const { return std::nullopt; }
    // A game message from a joined account (game_*, surrender, draws,
    // retries, leave_game, watching and bot-game relays).
    virtual void received(std::int64_t accountId, const std::string& type, const Json& message) = 0;
    // A checked game_chat line for the room the account plays or watches;
    // false when it is in none.
    virtual bool gameChat(std::int64_t, const Json&) { return false; }
    // The account says it is back in the lobby with no game of any kind on.
    virtual void inLobby(std::int64_t) {}
    // After `joined` went out: a player with a live game is resumed into it.
    virtual void joined(std::int64_t accountId) = 0;
    // The account's socket closed (or was replaced): the grace window opens.
    virtual void left(std::int64_t accountId) = 0;
    virtual void shutdown() = 0;
};

// The lobby's half: implemented by the hub.
class PlayerLinks {
  public:
    virtual ~PlayerLinks() = default;
    virtual bool online(std::int64_t accountId) const = 0;
    // The joined account's name and avatar (its rating is not kept here).
    virtual std::optional<MatchPlayer> player(std::int64_t) const { return std::nullopt; }
    // Dropped when the account has no joined socket.
    virtual void sendTo(std::int64_t accountId, const Json& message) = 0;
    // The user list shows who plays; called when that changes.
    virtual void playingChanged() = 0;
};

}  // namespace zorvan::server
