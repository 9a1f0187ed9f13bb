#include "play/store_ledger.h"

#include <ctime>
#include <memory>

#include "log.h"
#include "play/elo.h"

namespace zorvan::server {

void StoreLedger::push(std::function<void()> work, std::function<void()> then) {
    pending_.push_back({std::move(work), std::move(then), std::nullopt});
    if (!busy_) flush();
}

void StoreLedger::flush() {
    if (pending_.empty()) return;
    busy_ = true;
    auto batch = std::make_shared<std::deque<Job>>(std::move(pending_));
    pending_.clear();
    thread_.blocking(
        [this, batch] {
            std::vector<StoredAction> actions;
            auto attempt = [](const std::function<void()>& work) {
                try {
                    work();
                } catch (const std::exception& e) {
                    logLine("play", std::string("store error: ") + e.what());
                }
            };
            auto writeActions = [&] {
                if (actions.empty()) return;
                try {
                    store_.recordActions(actions);
                } catch (const std::exception&) {
                    // one bad row must not take the other games' rows with it
                    for (const StoredAction& a : actions) {
                        attempt([&] { store_.recordActions({a}); });
                    }
                }
                actions.clear();
            };
            for (Job& job : *batch) {
                if (job.action) {
                    actions.push_back(std::move(*job.action));
                    continue;
                }
                writeActions();
                attempt(job.work);
            }
            writeActions();
        },
        [this, batch] {
            busy_ = false;
            for (Job& job : *batch) {
                if (job.then) job.then();
            }
            flush();
        });
}

void StoreLedger::createGame(const GameRecord& game, const GameProgress& progress,
                             std::function<void(std::int64_t)> done) {
    auto id = std::make_shared<std::int64_t>(0);
    push(
        [this, game, progress, id] {
            const std::int64_t created = store_.createGame(game);
            store_.saveGameProgress(created, progress);
            *id = created;
        },
        [id, done = std::move(done)] { done(*id); });
}

void StoreLedger::recordAction(std::int64_t gameId, int ply, const MoveRow& action,
                               const GameProgress& progress, std::function<void()> stored) {
    pending_.push_back({{}, std::move(stored), StoredAction{gameId, ply, action, progress}});
    if (!busy_) flush();
}

void StoreLedger::saveProgress(std::int64_t gameId, const GameProgress& progress) {
    push([this, gameId, progress] { store_.saveGameProgress(gameId, progress); });
}

void StoreLedger::finishGame(std::int64_t gameId, const std::string& winner,
                             const std::string& endReason, std::int64_t endedAt) {
    push([this, gameId, winner, endReason, endedAt] {
        store_.finishGame(gameId, winner, endReason, "", endedAt);
    });
}

void StoreLedger::keepZaan(std::int64_t gameId, const std::string& zaan) {
    push([this, gameId, zaan] { store_.setGameZaan(gameId, zaan); });
}

void StoreLedger::rateGame(const RatingRequest& request, std::int64_t playedAt,
                           std::function<void(const RatingAnswer&)> done) {
    auto answer = std::make_shared<RatingAnswer>();
    push(
        [this, request, playedAt, answer] {
            const std::optional<Account> a = store_.accountById(request.player1Id);
            const std::optional<Account> b = store_.accountById(request.player2Id);
            if (!a || !b) return;  // an account was deleted meanwhile: nothing to rate
            const int gamesA = store_.rankedGamesBefore(a->id, request.gameId);
            const int gamesB = store_.rankedGamesBefore(b->id, request.gameId);
            answer->player1 = {a->id, a->rating,
                               ratedAfter(a->rating, b->rating, request.player1Score, gamesA)};
            answer->player2 = {b->id, b->rating,
                               ratedAfter(b->rating, a->rating, 1 - request.player1Score, gamesB)};
            store_.recordRatings(request.gameId, answer->player1, answer->player2, playedAt);
            answer->ok = true;
        },
        [answer, done = std::move(done)] { done(*answer); });
}

void StoreLedger::loadUnfinished(std::function<void(std::vector<RestoredGame>)> done) {
    auto found = std::make_shared<std::vector<RestoredGame>>();
    push(
        [this, found] {
            const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
            for (UnfinishedGame& g : store_.unfinishedGames()) {
                auto player = [&](const std::optional<std::int64_t>& id,
                                  MatchPlayer& into) -> bool {
                    if (!id) return false;
                    const std::optional<Account> account = store_.accountById(*id);
                    if (!account) return false;
                    into = {account->id, account->name, account->rating, account->avatarId};
                    return true;
                };
                RestoredGame restored;
                if (!player(g.record.player1Id, restored.player1) ||
                    !player(g.record.player2Id, restored.player2)) {
                    store_.finishGame(g.record.summary.id, "", "abandoned", "", now);
                    continue;
                }
                restored.game = std::move(g);
                found->push_back(std::move(restored));
            }
        },
        [found, done = std::move(done)] { done(std::move(*found)); });
}

}  // namespace zorvan::server
