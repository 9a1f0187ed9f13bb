// Stand-ins for what a game room talks to: a hand-wound clock, the players'
// sockets as message lists, and an in-memory ledger.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "json_fields.h"
#include "lobby/play_rooms.h"
#include "play/elo.h"
#include "play/game_ledger.h"
#include "play/play_clock.h"

namespace zorvan::server::testing {

class FakeClock final : public PlayClock {
  public:
    std::int64_t now = 1'000'000;

    std::int64_t nowMs() override { return now; }
    TimerId after(std::int64_t delayMs, std::function<void()> task) override {
        const TimerId id = ++next_;
        timers_[id] = {now + std::max<std::int64_t>(0, delayMs), std::move(task)};
        return id;
    }
    void cancel(TimerId id) override { timers_.erase(id); }

    // Moves time on, firing every timer that falls due, in time order.
    void advance(std::int64_t ms) {
        const std::int64_t until = now + ms;
        for (;;) {
            auto due = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                if (it->second.at <= until &&
                    (due == timers_.end() || it->second.at < due->second.at))
                    due = it;
            }
            if (due == timers_.end()) break;
            now = due->second.at;
            auto task = std::move(due->second.task);
            timers_.erase(due);
            task();
        }
        now = until;
    }
    std::size_t pending() const { return timers_.size(); }

  private:
    struct Timer {
        std::int64_t at;
        std::function<void()> task;
    };
    TimerId next_ = 0;
    std::map<TimerId, Timer> timers_;
};

class FakeLinks final : public PlayerLinks {
  public:
    std::map<std::int64_t, std::vector<Json>> inbox;
    std::set<std::int64_t> offline;
    int playingChanges = 0;

    bool online(std::int64_t accountId) const override { return !offline.count(accountId); }
    std::optional<MatchPlayer> player(std::int64_t accountId) const override {
        if (offline.count(accountId)) return std::nullopt;
        return MatchPlayer{accountId, "user" + std::to_string(accountId), 0, std::nullopt};
    }
    void sendTo(std::int64_t accountId, const Json& message) override {
        inbox[accountId].push_back(message);
    }
    void playingChanged() override { ++playingChanges; }

    // Messages of one type sent to the account since the last take().
    std::vector<Json> of(std::int64_t accountId, const std::string& type) const {
        std::vector<Json> found;
        auto it = inbox.find(accountId);
        if (it == inbox.end()) return found;
        for (const Json& m : it->second) {
            if (m.value("type", "") == type) found.push_back(m);
        }
        return found;
    }
    Json last(std::int64_t accountId, const std::string& type) const {
        auto all = of(accountId, type);
        return all.empty() ? Json() : all.back();
    }
    void clear() { inbox.clear(); }
};

class FakeLedger final : public GameLedger {
  public:
    struct StoredGame {
        GameRecord record;
        GameProgress progress;
        std::vector<MoveRow> moves;
        std::string winner, reason;
        bool finished = false;
        std::string zaan;
    };
    std::map<std::int64_t, StoredGame> games;
    std::map<std::int64_t, int> ratings;      // account id -> rating
    std::map<std::int64_t, int> rankedGames;  // account id -> ranked games before
    std::vector<RestoredGame> unfinished;
    std::int64_t nextId = 100;
    // when set, actions stay "being written" until the test finishes them
    bool holdWrites = false;
    std::vector<std::function<void()>> heldWrites;
    void finishWrites() {
        auto writes = std::move(heldWrites);
        heldWrites.clear();
        for (auto& done : writes) done();
    }

    void createGame(const GameRecord& game, const GameProgress& progress,
                    std::function<void(std::int64_t)> done) override {
        const std::int64_t id = ++nextId;
        games[id] = {game, progress, {}, "", "", false};
        games[id].record.summary.id = id;
        done(id);
    }
    void recordAction(std::int64_t gameId, int ply, const MoveRow& action,
                      const GameProgress& progress, std::function<void()> stored = {}) override {
        auto& g = games.at(gameId);
        EXPECT_EQ(ply, static_cast<int>(g.moves.size()) + 1);
        g.moves.push_back(action);
        g.progress = progress;
        if (!stored) return;
        if (holdWrites)
            heldWrites.push_back(std::move(stored));
        else
            stored();
    }
    void saveProgress(std::int64_t gameId, const GameProgress& progress) override {
        games.at(gameId).progress = progress;
    }
    void keepZaan(std::int64_t gameId, const std::string& zaan) override {
        games.at(gameId).zaan = zaan;
    }
    void endGame(const GameEnd& end, std::function<void(const RatingAnswer&)> done) override {
        auto& g = games.at(end.gameId);
        g.winner = end.winner;
        g.reason = end.reason;
        g.finished = true;
        RatingAnswer a;
        if (end.ranked) {
            const int r1 = ratings[end.player1Id], r2 = ratings[end.player2Id];
            a.player1 = {end.player1Id, r1,
                         ratedAfter(r1, r2, end.player1Score, rankedGames[end.player1Id]++)};
            a.player2 = {end.player2Id, r2,
                         ratedAfter(r2, r1, 1 - end.player1Score, rankedGames[end.player2Id]++)};
            ratings[end.player1Id] = a.player1.newRating;
            ratings[end.player2Id] = a.player2.newRating;
            a.ok = true;
        }
        if (!done) return;
        if (holdWrites)
            heldWrites.push_back([done, a] { done(a); });
        else
            done(a);
    }
    void onStall(std::function<void(std::int64_t, bool)> listener) override {
        stallListener = std::move(listener);
    }
    std::function<void(std::int64_t, bool)> stallListener;
    void loadUnfinished(std::function<void(std::vector<RestoredGame>)> done) override {
        done(unfinished);
    }

    const StoredGame& latest() const { return games.rbegin()->second; }
};

}  // namespace zorvan::server::testing
