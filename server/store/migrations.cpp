// Versioned schema changes, applied in order at start-up, each in its own
// transaction. Never edit a shipped migration: add the next one.
#include <ctime>
#include <string>
#include <vector>

#include "store/sql_store.h"

namespace zorvan::server {
namespace {

// One step of the schema. Versions must rise along the list, because runMigrations() compares each
// with the highest version recorded: a step numbered 2 added after 3 has been applied would be
// skipped.
struct Migration {
    int version;
    std::vector<std::string> statements;
};

// {ID} is an auto-numbered primary key in either database's own words.
const std::vector<Migration>& migrations() {
    // Statements run in the order written, so accounts comes before the tables that refer to it.
    // The delete rules differ on purpose: sessions, mail tokens, blocks and rating history go with
    // the account, while games stay with a NULL player id and keep the names stored in the row.
    // That is why readers of games must expect an absent player. New NOT NULL columns carry a
    // default so that they can be added to tables that already hold rows.
    static const std::vector<Migration> all = {
        {1,
         {
             "CREATE TABLE accounts (id {ID}, name TEXT NOT NULL UNIQUE, "
             "email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, "
             "verified INTEGER NOT NULL DEFAULT 0, rating INTEGER NOT NULL, "
             "peak_rating INTEGER NOT NULL, avatar_id TEXT, "
             "staff_role TEXT NOT NULL DEFAULT '', created_at BIGINT NOT NULL)",
             "CREATE TABLE sessions (id {ID}, "
             "account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, "
             "token_hash TEXT NOT NULL UNIQUE, created_at BIGINT NOT NULL, "
             "last_seen_at BIGINT NOT NULL, expires_at BIGINT NOT NULL)",
             "CREATE INDEX sessions_account ON sessions(account_id)",
             "CREATE TABLE mail_tokens (id {ID}, "
             "account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, "
             "purpose TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE, "
             "created_at BIGINT NOT NULL, expires_at BIGINT NOT NULL, used_at BIGINT)",
             "CREATE TABLE blocks ("
             "blocker_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, "
             "blocked_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, "
             "created_at BIGINT NOT NULL, PRIMARY KEY (blocker_id, blocked_id))",
             "CREATE INDEX blocks_blocked ON blocks(blocked_id)",
             "CREATE TABLE games (id {ID}, kind TEXT NOT NULL, "
             "player1_id BIGINT REFERENCES accounts(id) ON DELETE SET NULL, "
             "player2_id BIGINT REFERENCES accounts(id) ON DELETE SET NULL, "
             "player1_name TEXT NOT NULL, player2_name TEXT NOT NULL, "
             "game_mode TEXT NOT NULL, ranked INTEGER NOT NULL DEFAULT 0, "
             "clock_sec INTEGER NOT NULL DEFAULT 0, match_length INTEGER NOT NULL DEFAULT 1, "
             "game_num INTEGER NOT NULL DEFAULT 1, starter TEXT NOT NULL DEFAULT '', "
             "winner TEXT NOT NULL DEFAULT '', end_reason TEXT NOT NULL DEFAULT '', "
             "zaan TEXT NOT NULL DEFAULT '', move_count INTEGER NOT NULL DEFAULT 0, "
             "started_at BIGINT NOT NULL, ended_at BIGINT)",
             "CREATE INDEX games_ended ON games(ended_at)",
             "CREATE INDEX games_player1 ON games(player1_id)",
             "CREATE INDEX games_player2 ON games(player2_id)",
             "CREATE TABLE game_moves ("
             "game_id BIGINT NOT NULL REFERENCES games(id) ON DELETE CASCADE, "
             "ply INTEGER NOT NULL, type TEXT NOT NULL, from_node TEXT NOT NULL DEFAULT '', "
             "to_node TEXT NOT NULL DEFAULT '', which TEXT NOT NULL DEFAULT '', "
             "player TEXT NOT NULL DEFAULT '', elapsed_ms BIGINT NOT NULL DEFAULT 0, "
             "PRIMARY KEY (game_id, ply))",
             "CREATE TABLE rating_history (id {ID}, "
             "account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, "
             "game_id BIGINT REFERENCES games(id) ON DELETE SET NULL, "
             "rating INTEGER NOT NULL, is_start INTEGER NOT NULL DEFAULT 0, "
             "played_at BIGINT NOT NULL)",
             "CREATE INDEX rating_history_account ON rating_history(account_id, played_at)",
         }},
        // what a running game needs to survive a restart
        {2,
         {
             "ALTER TABLE games ADD COLUMN p1_remaining_ms BIGINT NOT NULL DEFAULT 0",
             "ALTER TABLE games ADD COLUMN p2_remaining_ms BIGINT NOT NULL DEFAULT 0",
             "ALTER TABLE games ADD COLUMN match_wins_p1 INTEGER NOT NULL DEFAULT 0",
             "ALTER TABLE games ADD COLUMN match_wins_p2 INTEGER NOT NULL DEFAULT 0",
             "ALTER TABLE games ADD COLUMN match_draws INTEGER NOT NULL DEFAULT 0",
             "ALTER TABLE games ADD COLUMN p1_elo_delta INTEGER NOT NULL DEFAULT 0",
             "ALTER TABLE games ADD COLUMN p2_elo_delta INTEGER NOT NULL DEFAULT 0",
             "ALTER TABLE games ADD COLUMN last_winner TEXT NOT NULL DEFAULT ''",
             "ALTER TABLE games ADD COLUMN match_key TEXT NOT NULL DEFAULT ''",
             "CREATE INDEX games_unfinished ON games(kind, ended_at)",
         }},
        // the lobby chat's history; a deleted account's lines go with it
        {3,
         {
             "CREATE TABLE chat_messages (id {ID}, "
             "account_id BIGINT REFERENCES accounts(id) ON DELETE CASCADE, "
             "author TEXT NOT NULL, text TEXT NOT NULL, sent_at BIGINT NOT NULL, "
             "posted_at BIGINT NOT NULL)",
             "CREATE INDEX chat_messages_posted ON chat_messages(posted_at)",
         }},
    };
    return all;
}

// Fills in the one part of the schema text that differs between the databases, and returns other
// statements unchanged.
std::string inDialect(std::string statement, bool postgres) {
    // SQLite needs exactly INTEGER PRIMARY KEY for the column to become the row id, and
    // AUTOINCREMENT keeps it from handing out the id of a deleted row again. In Postgres, BY
    // DEFAULT still accepts an explicit id on insert.
    const std::string id = postgres ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                                    : "INTEGER PRIMARY KEY AUTOINCREMENT";
    for (auto at = statement.find("{ID}"); at != std::string::npos; at = statement.find("{ID}")) {
        statement.replace(at, 4, id);
    }
    return statement;
}

}  // namespace

// Gives the highest version applied, or 0 for a database without any. The table schema_migrations
// must already exist, otherwise the query fails.
int currentSchemaVersion(soci::session& sql) {
    long long version = 0;
    // MAX over an empty table returns one row holding NULL, not zero rows. Without the indicator
    // soci would throw on it at the first start.
    soci::indicator ind = soci::i_ok;
    sql << "SELECT MAX(version) FROM schema_migrations", soci::into(version, ind);
    return ind == soci::i_ok ? static_cast<int>(version) : 0;
}

// Brings the database up to the last version in the list, and can be run at each start since
// applied steps are passed over. A database at version 1 skips the first step and runs 2 and 3.
void runMigrations(soci::session& sql, bool postgres) {
    // Has to come before the loop, which both locks this table and reads the version from it.
    sql << "CREATE TABLE IF NOT EXISTS schema_migrations "
           "(version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)";
    for (const Migration& migration : migrations()) {
        // Schema changes roll back in both databases, so a failing step leaves nothing behind.
        // Earlier steps stay committed, and the next start resumes at the one that failed.
        soci::transaction transaction(sql);
        if (postgres) {
            // two servers starting on one database take turns
            sql << "LOCK TABLE schema_migrations IN EXCLUSIVE MODE";
        }
        // The version is read again for each step, and only after the lock is held. A second
        // server that waited there then sees the first one's commit and skips the step instead of
        // creating the same tables twice.
        if (currentSchemaVersion(sql) >= migration.version) {
            // Ends the transaction, which also lets go of the Postgres lock before the next step.
            transaction.commit();
            continue;
        }
        for (const std::string& statement : migration.statements) {
            sql << inDialect(statement, postgres);
        }
        // Seconds to milliseconds: 1700000000 becomes 1700000000000. The cast comes first so that
        // the product is computed in 64 bits.
        const long long now = static_cast<long long>(std::time(nullptr)) * 1000;
        // Recorded in the same transaction as the statements, so a version is never marked as
        // applied without its changes, nor the changes kept without the mark.
        sql << "INSERT INTO schema_migrations (version, applied_at) VALUES (:v, :t)",
            soci::use(migration.version), soci::use(now);
        transaction.commit();
    }
}

}  // namespace zorvan::server
