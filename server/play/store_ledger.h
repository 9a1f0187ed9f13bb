// The ledger over the Store: one job at a time on a worker, so the writes of
// a game land in the order they were accepted; jobs that queue up meanwhile
// run together in the next batch.
#pragma once

#include <deque>
#include <optional>

#include "lobby/socket_peer.h"
#include "play/game_ledger.h"

namespace zorvan::server {

class StoreLedger final : public GameLedger {
  public:
    StoreLedger(Store& store, LobbyThread& thread) : store_(store), thread_(thread) {}

    void createGame(const GameRecord& game, const GameProgress& progress,
                    std::function<void(std::int64_t)> done) override;
    void recordAction(std::int64_t gameId, int ply, const MoveRow& action,
                      const GameProgress& progress, std::function<void()> stored = {}) override;
    void saveProgress(std::int64_t gameId, const GameProgress& progress) override;
    void finishGame(std::int64_t gameId, const std::string& winner, const std::string& endReason,
                    std::int64_t endedAt) override;
    void keepZaan(std::int64_t gameId, const std::string& zaan) override;
    void rateGame(const RatingRequest& request, std::int64_t playedAt,
                  std::function<void(const RatingAnswer&)> done) override;
    void loadUnfinished(std::function<void(std::vector<RestoredGame>)> done) override;

    // Jobs written or waiting (for the load bench's log and for tests).
    std::size_t backlog() const { return pending_.size(); }

  private:
    struct Job {
        std::function<void()> work;  // on a worker; may throw
        std::function<void()> then;  // on the lobby thread afterwards
        // or an accepted action: runs of them share one transaction
        std::optional<StoredAction> action;
    };
    void push(std::function<void()> work, std::function<void()> then = {});
    void flush();

    Store& store_;
    LobbyThread& thread_;
    std::deque<Job> pending_;
    bool busy_ = false;
};

}  // namespace zorvan::server
