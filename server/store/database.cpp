#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <sqlite3.h>

#include <filesystem>

#include "log.h"
#include "store/sql_store.h"

namespace zorvan::server {
namespace {

// The write-ahead log is folded back and cut to nothing once it grows past
// this, and at least once a minute; between those, each connection trims it
// to the same size whenever it starts the log afresh.
constexpr std::uintmax_t kWalTruncateBytes = 16 * 1024 * 1024;
constexpr int kTruncateEverySeconds = 60;

// A PostgreSQL connection whose server went away (a restart, a network
// fault): libpq marks it bad after the first failed call.
// (PostgreSQL sessions only: the driver exports no type information to check.)
bool connectionLost(soci::session& sql) {
    auto* backend = static_cast<soci::postgresql_session_backend*>(sql.get_backend());
    return !backend || !backend->conn_ || PQstatus(backend->conn_) != CONNECTION_OK;
}

// Errors that say "not now" rather than "not this": the same write may work
// once the database is back, unlocked or given room.
bool transient(const soci::soci_error& e) {
    if (e.get_error_category() == soci::soci_error::connection_error) return true;
    if (auto* pg = dynamic_cast<const soci::postgresql_soci_error*>(&e)) {
        const std::string state = pg->sqlstate();
        // connection exceptions, shutdowns, and out of disk, memory or connections
        return state.starts_with("08") || state.starts_with("57P") || state.starts_with("53");
    }
    if (auto* lite = dynamic_cast<const soci::sqlite3_soci_error*>(&e)) {
        switch (lite->result() & 0xff) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
            case SQLITE_NOMEM:
            case SQLITE_READONLY:
            case SQLITE_IOERR:
            case SQLITE_FULL:
            case SQLITE_CANTOPEN:
                return true;
            default:
                return false;
        }
    }
    return false;
}

std::string withConnectTimeout(const DbTarget& target) {
    // a database host that vanished must not hold a worker for minutes
    if (!target.postgres || target.connect.find("connect_timeout=") != std::string::npos) {
        return target.connect;
    }
    return target.connect + " connect_timeout=5";
}

}  // namespace

SqlStore::SqlStore(const DbTarget& target, int connections)
    : target_(target), pool_(static_cast<std::size_t>(connections)), postgres_(target.postgres) {
    target_.connect = withConnectTimeout(target);
    try {
        for (int i = 0; i < connections; ++i) {
            soci::session& sql = pool_.at(static_cast<std::size_t>(i));
            if (postgres_)
                sql.open(soci::postgresql, target_.connect);
            else
                sql.open(soci::sqlite3, target_.connect);
            prepare(sql);
        }
        soci::session sql(pool_);
        runMigrations(sql, postgres_);
        if (!postgres_) {
            // a database the server cannot write to is found now, not at the
            // first move of the first game
            soci::transaction probe(sql);
            sql << "CREATE TABLE write_probe (x INTEGER)";
            probe.rollback();
        }
    } catch (const soci::soci_error& e) {
        throw StoreError(withoutValues(e.what()));
    }
    if (!postgres_) checkpointEverySecond(target_.connect);
}

SqlStore::~SqlStore() {
    {
        std::lock_guard lock(checkpointMutex_);
        stopping_ = true;
    }
    checkpointWake_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
}

void SqlStore::prepare(soci::session& sql) {
    if (postgres_) {
        sql << "SET client_min_messages TO WARNING";
        return;
    }
    // WAL: readers never wait for the writer, and a killed process
    // loses nothing that was committed
    sql << "PRAGMA journal_mode=WAL";
    sql << "PRAGMA synchronous=NORMAL";
    sql << "PRAGMA foreign_keys=ON";
    sql << "PRAGMA wal_autocheckpoint=0";
    sql << "PRAGMA journal_size_limit=" + std::to_string(kWalTruncateBytes);
}

void SqlStore::reopenIfLost(soci::session& sql) {
    if (!postgres_ || !connectionLost(sql)) return;
    try {
        sql.reconnect();
        prepare(sql);
        logLine("store", "reconnected to the database");
    } catch (const soci::soci_error& e) {
        throw StoreUnavailable("the database is not answering: " + withoutValues(e.what()));
    }
}

void SqlStore::fail(soci::session& sql, const soci::soci_error& e) {
    const std::string text = withoutValues(e.what());
    if (postgres_ && connectionLost(sql)) {
        // refilled now, so the next borrower finds a working connection
        try {
            sql.reconnect();
            prepare(sql);
            logLine("store", "reconnected to the database");
        } catch (const soci::soci_error&) {
            // still down: the next borrower tries again
        }
        throw StoreUnavailable(text);
    }
    if (transient(e)) throw StoreUnavailable(text);
    throw StoreError(text);
}

void SqlStore::ping() {
    withSession([](soci::session& sql) {
        int one = 0;
        sql << "SELECT 1", soci::into(one);
    });
}

void SqlStore::checkpointEverySecond(const std::string& connect) {
    checkpointer_ = std::thread([this, connect] {
        const std::string wal = target_.file + "-wal";
        try {
            soci::session sql(soci::sqlite3, connect);
            std::unique_lock lock(checkpointMutex_);
            int sinceTruncate = 0;
            while (!stopping_) {
                checkpointWake_.wait_for(lock, std::chrono::seconds(1));
                const bool last = stopping_;
                lock.unlock();
                std::error_code error;
                const std::uintmax_t walBytes = std::filesystem::file_size(wal, error);
                const bool cut = last || ++sinceTruncate >= kTruncateEverySeconds ||
                                 (!error && walBytes > kWalTruncateBytes);
                try {
                    // PASSIVE never waits for readers or writers; TRUNCATE
                    // waits its turn and leaves an empty log
                    sql << (cut ? "PRAGMA wal_checkpoint(TRUNCATE)"
                                : "PRAGMA wal_checkpoint(PASSIVE)");
                    if (cut) sinceTruncate = 0;
                } catch (const soci::soci_error&) {
                    // busy now: the next round catches up
                }
                lock.lock();
            }
        } catch (const soci::soci_error&) {
        }
    });
}

int SqlStore::schemaVersion() {
    return withSession([](soci::session& sql) { return currentSchemaVersion(sql); });
}

std::string withoutValues(const std::string& message) {
    const std::size_t values = message.find(" with :");
    return values == std::string::npos ? message : message.substr(0, values) + " (values omitted)";
}

std::unique_ptr<Store> Store::open(const DbTarget& target, int connections) {
    return std::make_unique<SqlStore>(target, connections);
}

}  // namespace zorvan::server
