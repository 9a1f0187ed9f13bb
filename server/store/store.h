// The server's storage: accounts, sessions, mail tokens, blocks, games, moves
// and rating history, over SQLite or PostgreSQL. Every call is thread-safe
// (each borrows a pooled connection) and blocking: call it off the network
// thread. Failures throw StoreError.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvan::server {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DbTarget {
    bool postgres = false;
    std::string connect;  // the driver's connect string
    std::string display;  // for the log: no password
};

// `url` empty: SQLite in the data folder. Otherwise sqlite:PATH or
// postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE[?host=SOCKETDIR&sslmode=...].
std::optional<DbTarget> parseDbUrl(const std::string& url, const std::string& dataDir,
                                   std::string& error);

enum class StaffRole { none, admin, super };

struct Account {
    std::int64_t id = 0;
    std::string name;   // lower case
    std::string email;  // lower case
    std::string passwordHash;
    bool verified = false;
    int rating = 0;
    int peakRating = 0;
    std::optional<std::string> avatarId;
    StaffRole staff = StaffRole::none;
    std::int64_t createdAt = 0;
};

struct NewAccount {
    std::string name, email, passwordHash;
    bool verified = false;
    int rating = 800;
    std::int64_t now = 0;
};

enum class CreateResult { created, nameTaken, emailTaken };

struct SessionMatch {
    std::int64_t sessionId = 0;
    std::int64_t lastSeenAt = 0;
    Account account;
};

enum class MailPurpose { verify, reset };

struct RatingPoint {
    std::int64_t playedAt = 0;  // ms since 1970
    int rating = 0;
    bool isStart = false;
};

struct AccountStats {
    int gamesPlayed = 0;
    int rankedGamesPlayed = 0;
    int rankedGamesWon = 0;
};

struct LeaderRow {
    std::string name;
    int rating = 0, peakRating = 0, wins = 0, losses = 0;
};

struct GameSummary {
    std::int64_t id = 0;
    std::string player1Name, player2Name, winnerName, gameMode, endReason;
    std::int64_t playedAt = 0;
    int moveCount = 0;
};

struct MoveRow {
    std::string type;  // move, pass, skip
    std::string from, to, which, player;
    std::int64_t elapsedMs = 0;
};

struct GameRecord {
    GameSummary summary;
    std::optional<std::int64_t> player1Id, player2Id;
    std::string kind;  // online, local, bot
    bool ranked = false;
    int clockSec = 0, matchLength = 1, gameNum = 1;
    std::string starter, winner, zaan;
    std::int64_t startedAt = 0;
};

class Store {
  public:
    static std::unique_ptr<Store> open(const DbTarget& target, int connections);
    virtual ~Store() = default;

    // schema version after migrations
    virtual int schemaVersion() = 0;

    // accounts
    virtual CreateResult createAccount(const NewAccount& account, std::int64_t& id) = 0;
    virtual std::optional<Account> accountById(std::int64_t id) = 0;
    virtual std::optional<Account> accountByName(const std::string& name) = 0;
    virtual std::optional<Account> accountByEmail(const std::string& email) = 0;
    virtual void setPasswordHash(std::int64_t id, const std::string& hash) = 0;
    virtual void setVerified(std::int64_t id) = 0;
    virtual void setAvatar(std::int64_t id, const std::string& avatarId) = 0;
    virtual bool setStaffRole(const std::string& name, StaffRole role) = 0;
    virtual std::vector<std::pair<std::string, StaffRole>> staffRoster() = 0;
    // Removes the account with its sessions, tokens, blocks and rating
    // history; stored games keep the name as played.
    virtual void deleteAccount(std::int64_t id) = 0;

    // sessions, keyed by the hash of their token
    virtual std::int64_t createSession(std::int64_t accountId, const std::string& tokenHash,
                                       std::int64_t now, std::int64_t expiresAt) = 0;
    virtual std::optional<SessionMatch> sessionByTokenHash(const std::string& tokenHash,
                                                           std::int64_t now) = 0;
    virtual void touchSession(std::int64_t sessionId, std::int64_t now, std::int64_t expiresAt) = 0;
    virtual void revokeSession(std::int64_t sessionId) = 0;
    // every session of the account but `keep`; answers the revoked ids
    virtual std::vector<std::int64_t> revokeOtherSessions(std::int64_t accountId,
                                                          std::int64_t keep) = 0;

    // single-use mail tokens
    virtual void createMailToken(std::int64_t accountId, MailPurpose purpose,
                                 const std::string& tokenHash, std::int64_t now,
                                 std::int64_t expiresAt) = 0;
    // marks the token used and answers its account, or nothing when it is
    // unknown, used or expired
    virtual std::optional<std::int64_t> consumeMailToken(MailPurpose purpose,
                                                         const std::string& tokenHash,
                                                         std::int64_t now) = 0;

    // blocks
    virtual void addBlock(std::int64_t blocker, std::int64_t blocked, std::int64_t now) = 0;
    virtual void removeBlock(std::int64_t blocker, std::int64_t blocked) = 0;
    virtual std::vector<std::string> blockedNames(std::int64_t blocker) = 0;
    virtual std::vector<std::string> blockerNames(std::int64_t blocked) = 0;
    // every account that blocked this one or that this one blocked
    virtual std::vector<std::int64_t> blockedEitherWay(std::int64_t accountId) = 0;

    // statistics
    virtual AccountStats statsFor(std::int64_t accountId) = 0;
    virtual std::vector<RatingPoint> ratingHistory(std::int64_t accountId) = 0;
    virtual std::vector<LeaderRow> leaderboard(int limit) = 0;

    // games: created when they start, each move written as it is accepted
    virtual std::int64_t createGame(const GameRecord& game) = 0;
    virtual void appendMove(std::int64_t gameId, int ply, const MoveRow& move) = 0;
    virtual void finishGame(std::int64_t gameId, const std::string& winner,
                            const std::string& endReason, const std::string& zaan,
                            std::int64_t endedAt) = 0;
    virtual std::vector<GameSummary> recentGames(int limit) = 0;
    virtual std::optional<GameRecord> game(std::int64_t gameId) = 0;
    virtual std::vector<MoveRow> moves(std::int64_t gameId) = 0;
};

}  // namespace zorvan::server
