// The ledger over the Store: one batch of jobs at a time on a worker, so the
// writes of a game land in the order they were accepted; jobs that queue up
// meanwhile run together in the next batch. A game whose write fails stalls:
// its jobs wait, in order, and are tried again until they land.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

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
    void endGame(const GameEnd& end, std::function<void(const RatingAnswer&)> done) override;
    void keepZaan(std::int64_t gameId, const std::string& zaan) override;
    void loadUnfinished(std::function<void(std::vector<RestoredGame>)> done) override;
    void onStall(std::function<void(std::int64_t, bool)> listener) override {
        stallListener_ = std::move(listener);
    }

    // Jobs waiting (for the load bench's log and for tests).
    std::size_t backlog() const;
    // Games whose writes are failing now (for /api/health).
    // Read from any thread.
    std::size_t stalledGames() const { return stalledCount_.load(); }

  private:
    struct Job {
        std::function<void()> work;  // on a worker; may throw
        std::function<void()> then;  // on the lobby thread once the work is done
        // or an accepted action: runs of them share one transaction
        std::optional<StoredAction> action;
        // a game's job is tried again until it lands; other jobs that fail
        // are logged and their `then` runs all the same
        std::int64_t gameId = 0;
        bool failed = false;
        std::string error;  // why it failed, for the log
    };
    void push(Job job);
    void push(std::function<void()> work, std::function<void()> then, std::int64_t gameId = 0) {
        Job job;
        job.work = std::move(work);
        job.then = std::move(then);
        job.gameId = gameId;
        push(std::move(job));
    }
    void flush();
    void finished(std::deque<Job>& batch);
    void scheduleRetry();
    void retry();

    Store& store_;
    LobbyThread& thread_;
    std::deque<Job> pending_;
    bool busy_ = false;
    // the jobs of games whose writes failed, in order, until the next retry
    std::map<std::int64_t, std::deque<Job>> stalled_;
    std::set<std::int64_t> stalledShown_;  // games the listener heard are stalled
    std::atomic<std::size_t> stalledCount_ = 0;
    bool retryArmed_ = false;
    int retryDelayMs_ = kFirstRetryMs;
    std::function<void(std::int64_t, bool)> stallListener_;

    static constexpr int kFirstRetryMs = 250;
    static constexpr int kLongestRetryMs = 4000;
};

}  // namespace zorvan::server
