// Every game room of the server, and the lobby's way into them: PlayRooms
// for the hub, one Room per match, one BotRoom per relayed bot game, and who
// watches which. Runs on the lobby thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "lobby/play_rooms.h"
#include "play/bot_room.h"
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
    std::optional<std::int64_t> watchedGameOf(std::int64_t accountId) const override;
    std::optional<std::int64_t> botGameOf(std::int64_t accountId) const override;
    void received(std::int64_t accountId, const std::string& type, const Json& message) override;
    bool gameChat(std::int64_t accountId, const Json& line) override;
    void inLobby(std::int64_t accountId) override;
    void joined(std::int64_t accountId) override;
    void left(std::int64_t accountId) override;
    void shutdown() override;

    std::size_t roomCount() const { return rooms_.size(); }
    BotRoom* botRoomOf(std::int64_t accountId) const;

    // Bot games are not stored: their ids come from a range of their own,
    // far above any stored game's.
    static constexpr std::int64_t kFirstBotGameId = 1'000'000'000'000;

  private:
    void watch(std::int64_t accountId, const Json& message);
    void stopWatching(std::int64_t accountId);
    void startBotGame(std::int64_t accountId);
    void closeBotRoom(std::int64_t accountId);
    // A seated player's finished room, left for something else.
    void leaveFinishedRoom(std::int64_t accountId);
    Watchable* watchableGame(std::int64_t gameId) const;
    void forgetWatchersOf(const Watchable* room);
    void refuse(std::int64_t accountId, const std::string& text);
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
    std::map<std::int64_t, std::unique_ptr<BotRoom>> botRooms_;  // by their player
    std::map<std::int64_t, Watchable*> watching_;                // spectator -> room
    std::int64_t nextBotGame_ = kFirstBotGameId;
    bool stopping_ = false;
};

}  // namespace zorvan::server
