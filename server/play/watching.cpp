// The rooms' spectators and the relayed bot games: who watches which room,
// and the bot room of each player who plays the bot.
#include "log.h"
#include "play/rooms.h"

namespace zorvan::server {

void Rooms::refuse(std::int64_t accountId, const std::string& text) {
    links_.sendTo(accountId, Json{{"type", "error"}, {"text", text}});
}

BotRoom* Rooms::botRoomOf(std::int64_t accountId) const {
    auto it = botRooms_.find(accountId);
    return it == botRooms_.end() ? nullptr : it->second.get();
}

// Follows a plain pointer, which is valid only because a room's entries are removed from watching_
// before the room is destroyed.
std::optional<std::int64_t> Rooms::watchedGameOf(std::int64_t accountId) const {
    auto it = watching_.find(accountId);
    if (it == watching_.end()) return std::nullopt;
    return it->second->currentGameId();
}

std::optional<std::int64_t> Rooms::botGameOf(std::int64_t accountId) const {
    const BotRoom* bot = botRoomOf(accountId);
    return bot ? std::optional(bot->currentGameId()) : std::nullopt;
}

// Searches the match rooms and then the bot rooms. A game that has the right id but is closed to
// spectators counts as not found.
Watchable* Rooms::watchableGame(std::int64_t gameId) const {
    for (const auto& [id, room] : rooms_) {
        if (room->currentGameId() == gameId && room->running()) return room.get();
    }
    for (const auto& [owner, bot] : botRooms_) {
        if (bot->currentGameId() == gameId && bot->running()) return bot.get();
    }
    return nullptr;
}

// Only the lobby's entries are dropped, without calling removeSpectator, because the room itself
// is going away.
void Rooms::forgetWatchersOf(const Watchable* room) {
    bool changed = false;
    for (auto it = watching_.begin(); it != watching_.end();) {
        if (it->second == room) {
            it = watching_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed) links_.playingChanged();
}

// Callers first check with gameOf that no game is on, since leave_game is sent here on the
// player's behalf.
void Rooms::leaveFinishedRoom(std::int64_t accountId) {
    if (Room* old = roomOf(accountId)) {
        old->received(accountId, "leave_game", Json::object());
        tidyRoomOf(accountId);
    }
}

void Rooms::watch(std::int64_t accountId, const Json& message) {
    if (gameOf(accountId)) return refuse(accountId, "You cannot watch while you play.");
    // A missing or unusable id ends in the same refusal as an unknown game.
    const std::optional<long long> gameId = integerField(message, "gameId");
    Watchable* target = gameId ? watchableGame(*gameId) : nullptr;
    if (!target) return refuse(accountId, "That game is not running.");
    // Must come before closeBotRoom below, which would destroy the very room that target points
    // to.
    if (target == botRoomOf(accountId))
        return refuse(accountId, "You cannot watch while you play.");
    const std::optional<MatchPlayer> me = links_.player(accountId);
    closeBotRoom(accountId);
    leaveFinishedRoom(accountId);
    // An account watches one room at a time, so the old room has to drop it before its entry is
    // overwritten.
    stopWatching(accountId);
    watching_[accountId] = target;
    target->addSpectator(accountId, me ? me->name : std::string());
    links_.playingChanged();
}

void Rooms::stopWatching(std::int64_t accountId) {
    auto it = watching_.find(accountId);
    if (it == watching_.end()) return;
    Watchable* room = it->second;
    // Removed first, so a lookup made while the room handles the departure already finds the
    // account not watching.
    watching_.erase(it);
    room->removeSpectator(accountId);
    links_.playingChanged();
}

// A new bot game replaces the player's previous one.
void Rooms::startBotGame(std::int64_t accountId) {
    if (gameOf(accountId)) return refuse(accountId, "You are already in a game.");
    std::optional<MatchPlayer> me = links_.player(accountId);
    if (!me) return;
    // Makes the id inside the player record match the key the room is stored under.
    me->accountId = accountId;
    closeBotRoom(accountId);
    leaveFinishedRoom(accountId);
    stopWatching(accountId);
    // Ids count up from kFirstBotGameId, so the first is 1000000000000 and the next 1000000000001.
    // The count starts over with each server run.
    const std::int64_t gameId = nextBotGame_++;
    botRooms_[accountId] = std::make_unique<BotRoom>(
        links_, [this] { return clock_.nowMs(); }, gameId, *me);
    links_.sendTo(accountId, Json{{"type", "bot_game_registered"}, {"gameId", gameId}});
    logLine("bot", me->name + " started bot game " + std::to_string(gameId));
    links_.playingChanged();
}

void Rooms::closeBotRoom(std::int64_t accountId) {
    auto it = botRooms_.find(accountId);
    if (it == botRooms_.end()) return;
    // Taken out of the map but kept alive to the end of this method: close runs while the watchers
    // are still registered, and their pointers are dropped before the room is destroyed.
    std::unique_ptr<BotRoom> bot = std::move(it->second);
    botRooms_.erase(it);
    bot->close();
    forgetWatchersOf(bot.get());
    links_.playingChanged();
}

// A seat comes first, then the player's own bot game, then a watched room. False means the account
// is in none of them, so the line went nowhere.
bool Rooms::gameChat(std::int64_t accountId, const Json& line) {
    if (Room* room = roomOf(accountId)) {
        room->chat(accountId, line);
        return true;
    }
    if (BotRoom* bot = botRoomOf(accountId)) {
        bot->chat(accountId, line);
        return true;
    }
    if (auto it = watching_.find(accountId); it != watching_.end()) {
        it->second->chat(accountId, line);
        return true;
    }
    return false;
}

// Back in the lobby with no game of any kind on: a bot game left without a
// word is over, and so is watching.
void Rooms::inLobby(std::int64_t accountId) {
    // A seat in a match room is left untouched here.
    closeBotRoom(accountId);
    stopWatching(accountId);
}

}  // namespace zorvan::server
