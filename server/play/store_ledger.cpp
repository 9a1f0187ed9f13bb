/*
 * Turns ledger calls into jobs that use the store on a worker and answer on the lobby thread. A
 * pushed job waits in pending_ until flush hands the whole queue over as one batch, and finished
 * then sorts the results. Jobs that landed get their callback; those of a game whose write failed
 * move to stalled_. A timer later puts these back in the queue, with a growing delay while
 * failures go on. The worker touches only the batch, while the queues and stall records belong to
 * the lobby thread.
 */
#include "play/store_ledger.h"

#include <algorithm>
#include <ctime>
#include <memory>

#include "log.h"
#include "play/elo.h"

namespace zorvan::server {

// Jobs already handed to the worker are not counted.
std::size_t StoreLedger::backlog() const {
    std::size_t waiting = pending_.size();
    for (const auto& [game, jobs] : stalled_) waiting += jobs.size();
    return waiting;
}

// Game id 0 marks a job tied to no game, which skips the stall check. While busy_ is set a job
// just waits, and the flush after the running batch picks it up.
void StoreLedger::push(Job job) {
    // a stalled game's new jobs queue behind the ones that failed
    if (job.gameId != 0) {
        if (auto it = stalled_.find(job.gameId); it != stalled_.end()) {
            it->second.push_back(std::move(job));
            return;
        }
    }
    pending_.push_back(std::move(job));
    if (!busy_) flush();
}

void StoreLedger::flush() {
    if (pending_.empty()) return;
    busy_ = true;
    // Shared by both callbacks: the worker marks failures in the jobs, and the lobby side reads
    // the marks afterwards.
    auto batch = std::make_shared<std::deque<Job>>(std::move(pending_));
    // A moved-from deque may hold anything valid, so it is emptied explicitly.
    pending_.clear();
    thread_.blocking(
        [this, batch] {
            std::set<std::int64_t> failedGames;
            std::vector<Job*> run;
            // Only a job with a game id is marked as failed and held for a retry; for others the
            // error ends in the log.
            auto failedAt = [&](Job& job, const std::exception& e) {
                job.failed = job.gameId != 0;
                job.error = e.what();
                if (job.failed) failedGames.insert(job.gameId);
                // a stalled game is logged once, when the listener hears of it
                if (!job.failed) logLine("play", std::string("store error: ") + e.what());
            };
            // Writes the collected actions together. If that throws, they are written one by one:
            // with rows A1, B1, A2 and A1 failing, B1 still lands, while A2 is marked failed
            // untried, as it must not land before A1.
            auto writeRun = [&] {
                if (run.empty()) return;
                std::vector<StoredAction> actions;
                for (Job* job : run) actions.push_back(*job->action);
                try {
                    store_.recordActions(actions);
                } catch (const std::exception&) {
                    // one game's failing row must not hold the other games' rows
                    for (Job* job : run) {
                        if (failedGames.contains(job->gameId)) {
                            job->failed = true;
                            continue;
                        }
                        try {
                            store_.recordActions({*job->action});
                        } catch (const std::exception& e) {
                            failedAt(*job, e);
                        }
                    }
                }
                run.clear();
            };
            for (Job& job : *batch) {
                if (job.gameId != 0 && failedGames.contains(job.gameId)) {
                    job.failed = true;  // waits behind its game's failed write
                    continue;
                }
                if (job.action) {
                    run.push_back(&job);
                    continue;
                }
                writeRun();
                try {
                    job.work();
                } catch (const std::exception& e) {
                    failedAt(job, e);
                }
            }
            // The batch may end in actions, and no later job would write them out.
            writeRun();
        },
        [this, batch] {
            busy_ = false;
            finished(*batch);
            flush();
        });
}

void StoreLedger::finished(std::deque<Job>& batch) {
    std::set<std::int64_t> nowStalled;
    std::map<std::int64_t, std::string> why;
    for (Job& job : batch) {
        if (job.failed) {
            const std::int64_t game = job.gameId;
            // Jobs held behind a failed one carry no error of their own, and emplace keeps the
            // first reason found for the game.
            if (!job.error.empty()) why.emplace(game, std::move(job.error));
            // Cleared so that the next try starts fresh; a mark left standing would stall the job
            // again even after its write landed.
            job.failed = false;
            stalled_[game].push_back(std::move(job));
            nowStalled.insert(game);
            continue;
        }
        // A failed job without a game id also gets here, since it was never marked, so its
        // callback must cope with a result that was not filled in.
        if (job.then) job.then();
    }
    // a stalled game's jobs that arrived meanwhile go behind the failed ones
    if (!nowStalled.empty()) {
        std::deque<Job> others;
        for (Job& job : pending_) {
            if (nowStalled.contains(job.gameId))
                stalled_[job.gameId].push_back(std::move(job));
            else
                others.push_back(std::move(job));
        }
        pending_.swap(others);
    }
    for (std::int64_t game : nowStalled) {
        // The insert succeeds only the first time, so a game that fails again on each retry is
        // logged and reported once.
        if (stalledShown_.insert(game).second) {
            logLine("play", "game " + std::to_string(game) +
                                ": the database did not take its writes; the game waits (" +
                                why[game] + ")");
            if (stallListener_) stallListener_(game, true);
        }
    }
    // games whose retried writes have all landed
    for (auto it = stalledShown_.begin(); it != stalledShown_.end();) {
        const std::int64_t game = *it;
        // Both queues count. If retry ran while a batch was out, the game's jobs have left
        // stalled_ but are still unwritten in pending_.
        const bool waiting = stalled_.contains(game) ||
                             std::any_of(pending_.begin(), pending_.end(),
                                         [game](const Job& job) { return job.gameId == game; });
        if (waiting) {
            ++it;
            continue;
        }
        it = stalledShown_.erase(it);
        logLine("play", "game " + std::to_string(game) + ": its writes landed; the game goes on");
        if (stallListener_) stallListener_(game, false);
    }
    // An atomic copy of the size, because other threads may not read the set itself.
    stalledCount_ = stalledShown_.size();
    // The delay resets once nothing is set aside. If older stalls remain but this batch added
    // none, their timer is already armed.
    if (stalled_.empty())
        retryDelayMs_ = kFirstRetryMs;
    else if (!nowStalled.empty())
        scheduleRetry();
}

void StoreLedger::scheduleRetry() {
    // One timer serves all stalled games, since retry takes up every one of them.
    if (retryArmed_) return;
    retryArmed_ = true;
    thread_.after(std::chrono::milliseconds(retryDelayMs_), [this] { retry(); });
    // Doubled after use, so the waits run 250, 500, 1000, 2000 and 4000 ms, and then stay at 4000.
    retryDelayMs_ = std::min(retryDelayMs_ * 2, kLongestRetryMs);
}

void StoreLedger::retry() {
    retryArmed_ = false;
    for (auto& [game, jobs] : stalled_) {
        for (Job& job : jobs) pending_.push_back(std::move(job));
    }
    // With the entries gone, push sends new jobs of these games to pending_ again, behind the
    // retried ones.
    stalled_.clear();
    if (!busy_) flush();
}

void StoreLedger::createGame(const GameRecord& game, const GameProgress& progress,
                             std::function<void(std::int64_t)> done) {
    // Filled in only after both the game and its first progress are written. If either call throws
    // it stays 0, and done receives 0, because a job without a game id is not retried.
    auto id = std::make_shared<std::int64_t>(0);
    push(
        [this, game, progress, id] {
            const std::int64_t created = store_.createGame(game);
            store_.saveGameProgress(created, progress);
            *id = created;
        },
        [id, done = std::move(done)] { done(*id); });
}

// The job has an action and no work, which lets flush group it with its neighbours. The stored
// callback waits until the row has landed, through any retries.
void StoreLedger::recordAction(std::int64_t gameId, int ply, const MoveRow& action,
                               const GameProgress& progress, std::function<void()> stored) {
    Job job;
    job.then = std::move(stored);
    job.action = StoredAction{gameId, ply, action, progress};
    job.gameId = gameId;
    push(std::move(job));
}

void StoreLedger::saveProgress(std::int64_t gameId, const GameProgress& progress) {
    push([this, gameId, progress] { store_.saveGameProgress(gameId, progress); }, {}, gameId);
}

// The job carries the game id, so done is held back until the result is written. Without a rated
// result the answer stays as it was constructed.
void StoreLedger::endGame(const GameEnd& end, std::function<void(const RatingAnswer&)> done) {
    auto answer = std::make_shared<RatingAnswer>();
    push(
        [this, end, answer] {
            GameResult result{end.gameId, end.winner, end.reason, end.endedAt, std::nullopt};
            if (end.ranked) result.ratedPlayers = {end.player1Id, end.player2Id};
            // This is player 1's score, and the other side gets the rest: 1 leaves 0, and 0.5
            // leaves 0.5. Both new ratings are computed from the two old ones, so neither update
            // feeds the other.
            const double score = end.player1Score;
            const std::optional<RatedResult> rated =
                store_.finishGame(result, [score](const RatedSide& a, const RatedSide& b) {
                    return std::pair{
                        RatingResult{a.accountId, a.rating,
                                     ratedAfter(a.rating, b.rating, score, a.rankedGamesBefore)},
                        RatingResult{
                            b.accountId, b.rating,
                            ratedAfter(b.rating, a.rating, 1 - score, b.rankedGamesBefore)}};
                });
            if (rated) {
                answer->ok = true;
                answer->player1 = rated->player1;
                answer->player2 = rated->player2;
            }
        },
        [answer, done = std::move(done)] {
            if (done) done(*answer);
        },
        end.gameId);
}

void StoreLedger::keepZaan(std::int64_t gameId, const std::string& zaan) {
    // No game id is passed, so a failure here is logged and does not stall the game.
    push([this, gameId, zaan] { store_.setGameZaan(gameId, zaan); }, {});
}

void StoreLedger::loadUnfinished(std::function<void(std::vector<RestoredGame>)> done) {
    // If the load throws, done still runs, with whatever was collected up to then.
    auto found = std::make_shared<std::vector<RestoredGame>>();
    push(
        [this, found] {
            const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
            for (UnfinishedGame& g : store_.unfinishedGames()) {
                // Fails when the seat has no account id or the account can no longer be found.
                // Such a game is closed as abandoned instead of being restored.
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
                    store_.finishGame({g.record.summary.id, "", "abandoned", now, std::nullopt},
                                      {});
                    continue;
                }
                restored.game = std::move(g);
                found->push_back(std::move(restored));
            }
        },
        [found, done = std::move(done)] { done(std::move(*found)); });
}

}  // namespace zorvan::server
