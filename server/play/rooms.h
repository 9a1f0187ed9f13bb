// Every game room of the server, and the lobby's way into them: PlayRooms
// for the hub, one Room per match. Runs on the lobby thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "lobby/play_rooms.h"
#include "play/room.h"

namespace zorvan::server {

class Rooms final : public PlayRooms {
  public:
    // `random` defaults to libsodium's uniform draw.
    Rooms(PlayerLinks& links, PlayClock& clock, GameLedger& ledger, PlaySettings settings,
          RandomBelow random = {});

    // Picks up the games a previous run left unfinished.
    void restore();

    void startMatch(const MatchSetup& setup) override;
    std::optional<std::int64_t> gameOf(std::int64_t accountId) const override;
    void received(std::int64_t accountId, const std::string& type, const Json& message) override;
    void joined(std::int64_t accountId) override;
    void left(std::int64_t accountId) override;
    void shutdown() override;

    std::size_t roomCount() const { return rooms_.size(); }

  private:
    Room* roomOf(std::int64_t accountId) const;
    RoomDeps deps();
    void open(std::unique_ptr<Room> room, std::int64_t first, std::int64_t second);
    void tidy();
    void tidyRoomOf(std::int64_t accountId);

    PlayerLinks& links_;
    PlayClock& clock_;
    GameLedger& ledger_;
    PlaySettings settings_;
    RandomBelow random_;
    std::uint64_t nextRoom_ = 0;
    std::map<std::uint64_t, std::unique_ptr<Room>> rooms_;
    std::map<std::int64_t, std::uint64_t> byAccount_;  // the room an account was last seated in
    bool stopping_ = false;
};

}  // namespace zorvan::server
