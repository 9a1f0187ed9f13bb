// The SQL behind Store, shared by the files that implement its parts.
#pragma once

#include <soci/soci.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "store/store.h"

namespace zorvan::server {

// A driver's message without the bound values it quotes: they may be hashes
// of tokens or passwords, which never reach the log.
std::string withoutValues(const std::string& message);

class SqlStore final : public Store {
  public:
    SqlStore(const DbTarget& target, int connections);
    ~SqlStore() override;

    int schemaVersion() override;
    void ping() override;

    CreateResult createAccount(const NewAccount& account, std::int64_t& id) override;
    std::optional<Account> accountById(std::int64_t id) override;
    std::optional<Account> accountByName(const std::string& name) override;
    std::optional<Account> accountByEmail(const std::string& email) override;
    void setPasswordHash(std::int64_t id, const std::string& hash) override;
    void setVerified(std::int64_t id) override;
    void setAvatar(std::int64_t id, const std::string& avatarId) override;
    bool setStaffRole(const std::string& name, StaffRole role) override;
    std::vector<std::pair<std::string, StaffRole>> staffRoster() override;
    RenameResult renameAccount(std::int64_t id, const std::string& newName) override;
    void deleteAccount(std::int64_t id) override;

    void addChatLine(std::int64_t accountId, const StoredChatLine& line,
                     std::int64_t postedAt) override;
    std::vector<StoredChatLine> recentChat(int limit) override;
    void clearChat(std::int64_t postedAt) override;

    std::int64_t createSession(std::int64_t accountId, const std::string& tokenHash,
                               std::int64_t now, std::int64_t expiresAt) override;
    std::optional<SessionMatch> sessionByTokenHash(const std::string& tokenHash,
                                                   std::int64_t now) override;
    void touchSession(std::int64_t sessionId, std::int64_t now, std::int64_t expiresAt) override;
    void revokeSession(std::int64_t sessionId) override;
    std::vector<std::int64_t> revokeOtherSessions(std::int64_t accountId,
                                                  std::int64_t keep) override;

    void createMailToken(std::int64_t accountId, MailPurpose purpose, const std::string& tokenHash,
                         std::int64_t now, std::int64_t expiresAt) override;
    std::optional<std::int64_t> consumeMailToken(MailPurpose purpose, const std::string& tokenHash,
                                                 std::int64_t now) override;

    void addBlock(std::int64_t blocker, std::int64_t blocked, std::int64_t now) override;
    void removeBlock(std::int64_t blocker, std::int64_t blocked) override;
    std::vector<std::string> blockedNames(std::int64_t blocker) override;
    std::vector<std::string> blockerNames(std::int64_t blocked) override;
    std::vector<std::int64_t> blockedEitherWay(std::int64_t accountId) override;

    AccountStats statsFor(std::int64_t accountId) override;
    std::vector<RatingPoint> ratingHistory(std::int64_t accountId) override;
    std::vector<LeaderRow> leaderboard(int limit) override;

    std::int64_t createGame(const GameRecord& game) override;
    std::int64_t recordLocalGame(const GameRecord& game, const std::vector<MoveRow>& moves,
                                 const std::string& winner, const std::string& zaan,
                                 std::int64_t endedAt) override;
    std::optional<RatedResult> finishGame(const GameResult& result, const RateGame& rate) override;
    void saveGameProgress(std::int64_t gameId, const GameProgress& progress) override;
    void setGameZaan(std::int64_t gameId, const std::string& zaan) override;
    void recordActions(const std::vector<StoredAction>& actions) override;
    std::vector<UnfinishedGame> unfinishedGames() override;
    std::vector<GameSummary> recentGames(int limit) override;
    std::optional<GameRecord> game(std::int64_t gameId) override;
    std::vector<MoveRow> moves(std::int64_t gameId) override;

    // Runs `work` with a pooled connection; driver errors become StoreError,
    // or StoreUnavailable when the database is out of reach or cannot write.
    // A connection found lost is opened again for the next borrower.
    template <class Work>
    auto withSession(Work&& work) {
        soci::session sql(pool_);
        try {
            reopenIfLost(sql);
            return work(sql);
        } catch (const soci::soci_error& e) {
            fail(sql, e);
        }
    }

    bool postgres() const { return postgres_; }

  private:
    void reopenIfLost(soci::session& sql);
    [[noreturn]] void fail(soci::session& sql, const soci::soci_error& e);
    std::optional<Account> accountWhere(const char* condition, const std::string& key);

    void checkpointEverySecond(const std::string& connect);
    void prepare(soci::session& sql);

    DbTarget target_;
    soci::connection_pool pool_;
    bool postgres_;
    // SQLite's write-ahead log is folded back into the database here, on a
    // connection of its own, rather than inside whichever commit crosses the
    // threshold (which stalled a move's relay for milliseconds)
    std::thread checkpointer_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool stopping_ = false;
};

void runMigrations(soci::session& sql, bool postgres);
int currentSchemaVersion(soci::session& sql);

}  // namespace zorvan::server
