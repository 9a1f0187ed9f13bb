/*
 * Seats accounts in two-player rooms and passes their messages, arrivals and departures on to the
 * right room. A lookup goes from account to room number in byAccount_, then to the room itself in
 * rooms_, which owns it. New matches and games loaded from the ledger both enter through open. A
 * room that closes stays in rooms_ until one of the tidy methods erases it. The watching_ map
 * holds plain pointers to rooms, so a room's watchers are forgotten before it is destroyed.
 */
#include "play/rooms.h"

#include <sodium.h>

#include "log.h"

namespace zorvan::server {

Rooms::Rooms(PlayerLinks& links, PlayClock& clock, GameLedger& ledger, PlaySettings settings,
             RandomBelow random)
    : links_(links),
      clock_(clock),
      ledger_(ledger),
      settings_(settings),
      random_(random ? std::move(random) : RandomBelow([](std::uint32_t bound) {
          return randombytes_uniform(bound);
      })) {
    // The ledger knows only game ids, so the room is found by a scan. The listener holds this
    // object's address, so the ledger must not call it once the Rooms is gone.
    ledger_.onStall([this](std::int64_t gameId, bool stalled) {
        for (auto& [id, room] : rooms_) {
            if (room->currentGameId() == gameId) room->storageStalled(stalled);
        }
    });
}

RoomDeps Rooms::deps() {
    return RoomDeps{links_, clock_, ledger_, settings_, random_};
}

// An entry in byAccount_ can outlast the seat: the room may be erased, or this player may have
// left while the opponent stays. Both cases give null.
Room* Rooms::roomOf(std::int64_t accountId) const {
    auto at = byAccount_.find(accountId);
    if (at == byAccount_.end()) return nullptr;
    auto room = rooms_.find(at->second);
    if (room == rooms_.end() || !room->second->seated(accountId)) return nullptr;
    return room->second.get();
}

// Rooms both players have left are dropped; their timers die with them.
// Messages check only their own room; a full sweep (for rooms closed by a
// timer) runs when a match starts.
void Rooms::tidy() {
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        if (it->second->closed()) {
            forgetWatchersOf(it->second.get());
            it = rooms_.erase(it);
        } else {
            ++it;
        }
    }
    // Second pass, for seats whose room was just erased. A player seated again since then has a
    // newer number and keeps it.
    for (auto it = byAccount_.begin(); it != byAccount_.end();) {
        if (!rooms_.count(it->second)) {
            it = byAccount_.erase(it);
        } else {
            ++it;
        }
    }
}

void Rooms::tidyRoomOf(std::int64_t accountId) {
    auto at = byAccount_.find(accountId);
    if (at == byAccount_.end()) return;
    auto room = rooms_.find(at->second);
    if (room == rooms_.end()) {
        byAccount_.erase(at);
        return;
    }
    if (!room->second->closed()) return;
    // Copied first, because erasing the room destroys the map node that holds its key.
    const std::uint64_t id = room->first;
    forgetWatchersOf(room->second.get());
    rooms_.erase(room);
    for (auto it = byAccount_.begin(); it != byAccount_.end();) {
        it = it->second == id ? byAccount_.erase(it) : std::next(it);
    }
}

void Rooms::open(std::unique_ptr<Room> room, std::int64_t first, std::int64_t second) {
    // Numbers start at 1 and only go up, so a stale byAccount_ entry cannot lead to a newer room.
    const std::uint64_t id = ++nextRoom_;
    Room& r = *room;
    rooms_.emplace(id, std::move(room));
    byAccount_[first] = id;
    byAccount_[second] = id;
    // Started last, so a lookup of either player made during the start already finds the room.
    r.start();
}

void Rooms::restore() {
    ledger_.loadUnfinished([this](std::vector<RestoredGame> games) {
        for (const RestoredGame& game : games) {
            // The load answers later, so the server may have begun to stop, or a player may have
            // begun a new match, in between.
            if (stopping_) return;
            const std::int64_t ids[2] = {game.player1.accountId, game.player2.accountId};
            if (gameOf(ids[0]) || gameOf(ids[1])) {
                logLine("play", "a restored game's player is already in a new one; not restored");
                continue;
            }
            auto room = std::make_unique<Room>(deps(), game);
            Room& r = *room;
            open(std::move(room), ids[0], ids[1]);
            // players who joined while the games were loading come back now
            for (std::int64_t id : ids) {
                if (links_.online(id)) r.joined(id);
            }
        }
        if (!games.empty()) {
            logLine("play", std::to_string(games.size()) + " unfinished game(s) restored");
            links_.playingChanged();
        }
        tidy();
    });
}

void Rooms::startMatch(const MatchSetup& setup) {
    if (stopping_) return;
    tidy();
    const std::int64_t a = setup.first.accountId, b = setup.second.accountId;
    if (a == b || gameOf(a) || gameOf(b)) {
        logLine("play", "refused a match for a player who is already playing");
        for (std::int64_t id : {a, b}) {
            links_.sendTo(id, Json{{"type", "error"}, {"text", "A player is already in a game."}});
        }
        return;
    }
    // a player still sitting in a finished room leaves it for the new match,
    // and stops watching or playing the bot
    for (std::int64_t id : {a, b}) {
        // This goes straight to the room, not through received, so no tidyRoomOf follows. A room
        // that closes here waits for a later sweep.
        if (Room* old = roomOf(id)) old->received(id, "leave_game", Json::object());
        stopWatching(id);
        closeBotRoom(id);
    }
    open(std::make_unique<Room>(deps(), setup), a, b);
}

std::optional<std::int64_t> Rooms::gameOf(std::int64_t accountId) const {
    const Room* room = roomOf(accountId);
    return room ? room->gameOf(accountId) : std::nullopt;
}

void Rooms::received(std::int64_t accountId, const std::string& type, const Json& message) {
    if (stopping_) return;
    if (type == "watch_game") return watch(accountId, message);
    if (type == "leave_watch") return stopWatching(accountId);
    if (type == "start_bot_game") return startBotGame(accountId);
    if (type.starts_with("bot_game_")) {
        if (BotRoom* bot = botRoomOf(accountId)) bot->received(type, message);
        return;
    }
    // No return here: leave_game ends a bot game and also goes on to the room the player sits in.
    if (type == "leave_game") closeBotRoom(accountId);
    Room* room = roomOf(accountId);
    if (!room) {
        // Only game actions get an error. Other messages without a room, such as a late
        // leave_game, are dropped silently.
        if (type == "game_move" || type == "game_pass" || type == "surrender" ||
            type == "propose_draw" || type == "retry") {
            links_.sendTo(accountId, Json{{"type", "error"}, {"text", "You are not in a game."}});
        }
        return;
    }
    room->received(accountId, type, message);
    // Checked after the room's own call has returned, since erasing destroys the room.
    if (type == "leave_game") tidyRoomOf(accountId);
}

void Rooms::joined(std::int64_t accountId) {
    if (Room* room = roomOf(accountId)) room->joined(accountId);
}

void Rooms::left(std::int64_t accountId) {
    if (stopping_) return;
    stopWatching(accountId);
    closeBotRoom(accountId);
    if (Room* room = roomOf(accountId)) room->left(accountId);
    tidyRoomOf(accountId);
}

// The server stops with games on: their clocks are saved as they stand and
// the games wait in the database for the next start.
void Rooms::shutdown() {
    // Set before the rooms are told, so that later matches, messages, departures and a late
    // restore change nothing after the clocks are saved.
    stopping_ = true;
    for (auto& [id, room] : rooms_) room->shutdown();
}

}  // namespace zorvan::server
