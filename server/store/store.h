// The server's storage: accounts, sessions, mail tokens, blocks, games, moves
// and rating history, over SQLite or PostgreSQL. Every call is thread-safe
// (each borrows a pooled connection) and blocking: call it off the network
// thread. Failures throw StoreError.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvan::server {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The database cannot be reached or cannot write just now (connection lost,
// locked, disk full, read-only): the same call may work a moment later.
struct StoreUnavailable : StoreError {
    using StoreError::StoreError;
};

struct DbTarget {
    bool postgres = false;
    std::string connect;  // the driver's connect string
    std::string display;  // for the log: no password
    std::string file;     // SQLite's database file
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
enum class RenameResult { renamed, nameTaken, noAccount };

// One stored lobby chat line.
struct StoredChatLine {
    std::string author, text;
    std::int64_t sentAt = 0;  // by the server's clock
};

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

// What a room needs to pick up a game after a restart, saved with each
// accepted action.
struct GameProgress {
    std::int64_t p1RemainingMs = 0, p2RemainingMs = 0;
    int matchWinsP1 = 0, matchWinsP2 = 0, matchDraws = 0;
    int p1EloDelta = 0, p2EloDelta = 0;  // the match's cumulative changes
    std::string lastWinner;              // of the match so far: a side or empty
    std::string matchKey;                // ties the games of one match together
};

struct UnfinishedGame {
    GameRecord record;
    GameProgress progress;
    std::vector<MoveRow> moves;
};

// An accepted move, pass or skip with the game's progress after it.
struct StoredAction {
    std::int64_t gameId = 0;
    int ply = 0;
    MoveRow move;
    GameProgress progress;
};

// One player's side of a rated game.
struct RatingResult {
    std::int64_t accountId = 0;
    int oldRating = 0, newRating = 0;
};

// A player of a rated game as the database has them when the result is
// written.
struct RatedSide {
    std::int64_t accountId = 0;
    int rating = 0;
    int rankedGamesBefore = 0;
};

// Answers both players' new ratings.
using RateGame =
    std::function<std::pair<RatingResult, RatingResult>(const RatedSide&, const RatedSide&)>;

struct GameResult {
    std::int64_t gameId = 0;
    std::string winner;  // player1, player2, draw, or empty (abandoned)
    std::string endReason;
    std::int64_t endedAt = 0;
    // a ranked game's players, rated by `RateGame` in the same transaction
    std::optional<std::pair<std::int64_t, std::int64_t>> ratedPlayers;
};

struct RatedResult {
    RatingResult player1, player2;
};

class Store {
  public:
    static std::unique_ptr<Store> open(const DbTarget& target, int connections);
    virtual ~Store() = default;

    // schema version after migrations
    virtual int schemaVersion() = 0;
    // Asks the database for an answer (reconnecting a lost connection on the
    // way); throws StoreUnavailable when it gives none.
    virtual void ping() = 0;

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
    // Gives the account a new (lower-case) name; stored games keep the old one.
    virtual RenameResult renameAccount(std::int64_t id, const std::string& newName) = 0;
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

    // lobby chat
    virtual void addChatLine(std::int64_t accountId, const StoredChatLine& line,
                             std::int64_t postedAt) = 0;
    // The newest `limit` lines, oldest first.
    virtual std::vector<StoredChatLine> recentChat(int limit) = 0;
    // Deletes every line posted up to `postedAt`.
    virtual void clearChat(std::int64_t postedAt) = 0;

    // statistics
    virtual AccountStats statsFor(std::int64_t accountId) = 0;
    virtual std::vector<RatingPoint> ratingHistory(std::int64_t accountId) = 0;
    virtual std::vector<LeaderRow> leaderboard(int limit) = 0;

    // games: created when they start, each move written as it is accepted
    virtual std::int64_t createGame(const GameRecord& game) = 0;
    // A hot-seat game reported when it is over: the game, its moves and its
    // result in one transaction.
    virtual std::int64_t recordLocalGame(const GameRecord& game, const std::vector<MoveRow>& moves,
                                         const std::string& winner, const std::string& zaan,
                                         std::int64_t endedAt) = 0;
    // Writes the result of a game not yet finished and, for a ranked one, both
    // players' new ratings and a history point each, all in one transaction.
    // Answers the ratings written; nothing for an unrated game, one already
    // finished (a retried write that had landed) or a player gone meanwhile.
    virtual std::optional<RatedResult> finishGame(const GameResult& result,
                                                  const RateGame& rate) = 0;
    virtual void saveGameProgress(std::int64_t gameId, const GameProgress& progress) = 0;
    // The game string a player's client assembled; kept only while none is.
    virtual void setGameZaan(std::int64_t gameId, const std::string& zaan) = 0;
    // Appends each action with its progress, all in one transaction. An
    // action already stored at its ply is left as it is, so a write retried
    // after a lost answer adds nothing twice.
    virtual void recordActions(const std::vector<StoredAction>& actions) = 0;
    // Online games that started and never ended, oldest first.
    virtual std::vector<UnfinishedGame> unfinishedGames() = 0;
    // Finished ranked games with a result, newest first (the replay browser).
    virtual std::vector<GameSummary> recentGames(int limit) = 0;
    virtual std::optional<GameRecord> game(std::int64_t gameId) = 0;
    virtual std::vector<MoveRow> moves(std::int64_t gameId) = 0;
};

}  // namespace zorvan::server
