// What the rooms write down and read back: games, their accepted actions,
// the progress a restart needs, and ratings. Every call returns at once;
// answers come back on the rooms' thread, in the order the calls were made.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "lobby/play_rooms.h"
#include "store/store.h"

namespace zorvan::server {

struct RatingRequest {
    std::int64_t gameId = 0;
    std::int64_t player1Id = 0, player2Id = 0;
    double player1Score = 0.5;  // 1 win, 0.5 draw, 0 loss
};

struct RatingAnswer {
    bool ok = false;
    RatingResult player1, player2;
};

// A game to pick up after a restart, with its players as they are now.
struct RestoredGame {
    UnfinishedGame game;
    MatchPlayer player1, player2;
};

class GameLedger {
  public:
    virtual ~GameLedger() = default;
    // `done` gets the new game's id, or 0 when it could not be stored.
    virtual void createGame(const GameRecord& game, const GameProgress& progress,
                            std::function<void(std::int64_t)> done) = 0;
    // `stored` runs once the action is written (or its write has failed).
    virtual void recordAction(std::int64_t gameId, int ply, const MoveRow& action,
                              const GameProgress& progress, std::function<void()> stored = {}) = 0;
    virtual void saveProgress(std::int64_t gameId, const GameProgress& progress) = 0;
    virtual void finishGame(std::int64_t gameId, const std::string& winner,
                            const std::string& endReason, std::int64_t endedAt) = 0;
    virtual void keepZaan(std::int64_t gameId, const std::string& zaan) = 0;
    virtual void rateGame(const RatingRequest& request, std::int64_t playedAt,
                          std::function<void(const RatingAnswer&)> done) = 0;
    // Unfinished games whose players still exist; the others are closed as
    // abandoned on the way.
    virtual void loadUnfinished(std::function<void(std::vector<RestoredGame>)> done) = 0;
};

}  // namespace zorvan::server
