// The spectators of one game room: who they are, and the messages that go
// to all of them. Runs on the lobby thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "json_fields.h"
#include "lobby/play_rooms.h"
#include "store/store.h"

namespace zorvan::server {

class Spectators {
  public:
    explicit Spectators(PlayerLinks& links) : links_(links) {}

    bool add(std::int64_t accountId, const std::string& name);
    bool remove(std::int64_t accountId);
    bool has(std::int64_t accountId) const { return names_.contains(accountId); }
    std::string nameOf(std::int64_t accountId) const;
    std::size_t count() const { return names_.size(); }
    std::vector<std::int64_t> ids() const;
    Json names() const;

    void sendAll(const Json& message) const { sendTo(ids(), message); }
    void sendTo(const std::vector<std::int64_t>& ids, const Json& message) const;
    // `spectator_count`, naming who came or went when someone did.
    Json countMessage(const std::string& joined = {}, const std::string& left = {}) const;

  private:
    PlayerLinks& links_;
    std::map<std::int64_t, std::string> names_;
};

// A game's actions as `watch_start` and `game_resume` list them.
Json moveHistoryJson(const std::vector<MoveRow>& rows);

// What the lobby needs of a room that can be watched: a game room or a bot
// room.
class Watchable {
  public:
    virtual ~Watchable() = default;
    virtual std::int64_t currentGameId() const = 0;
    // Open to new spectators (a game is on or between two games).
    virtual bool running() const = 0;
    // Seats the spectator, sends it `watch_start` and tells everyone the count.
    virtual void addSpectator(std::int64_t accountId, const std::string& name) = 0;
    virtual void removeSpectator(std::int64_t accountId) = 0;
    // A checked game_chat line from a player or spectator of this room.
    virtual void chat(std::int64_t fromAccount, const Json& line) = 0;
};

}  // namespace zorvan::server
