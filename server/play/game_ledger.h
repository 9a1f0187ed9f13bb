// What the rooms write down and read back: games, their accepted actions,
// the progress a restart needs, and results with ratings. Every call returns
// at once; answers come back on the rooms' thread, in the order the calls
// were made. A game's writes land in order: one that fails is tried again,
// after pauses growing to a few seconds, until it lands, and the game's later
// writes wait behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "lobby/play_rooms.h"
#include "store/store.h"

namespace zorvan::server {

// How a game ended, and for a ranked one who is rated.
struct GameEnd {
    std::int64_t gameId = 0;
    std::string winner;  // player1, player2, draw, or empty (abandoned)
    std::string reason;  // as the database names it
    std::int64_t endedAt = 0;
    bool ranked = false;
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
    // `stored` runs once the action is written.
    virtual void recordAction(std::int64_t gameId, int ply, const MoveRow& action,
                              const GameProgress& progress, std::function<void()> stored = {}) = 0;
    virtual void saveProgress(std::int64_t gameId, const GameProgress& progress) = 0;
    // The result and a ranked game's rating changes, in one transaction;
    // `done` runs once they are written, with the ratings when there are some.
    virtual void endGame(const GameEnd& end, std::function<void(const RatingAnswer&)> done) = 0;
    virtual void keepZaan(std::int64_t gameId, const std::string& zaan) = 0;
    // Told when a game's writes start failing (true) and when they land
    // again (false).
    virtual void onStall(std::function<void(std::int64_t gameId, bool stalled)> listener) = 0;
    // Unfinished games whose players still exist; the others are closed as
    // abandoned on the way.
    virtual void loadUnfinished(std::function<void(std::vector<RestoredGame>)> done) = 0;
};

}  // namespace zorvan::server
