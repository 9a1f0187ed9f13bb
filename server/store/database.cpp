#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "store/sql_store.h"

namespace zorvan::server {

SqlStore::SqlStore(const DbTarget& target, int connections)
    : pool_(static_cast<std::size_t>(connections)), postgres_(target.postgres) {
    try {
        for (int i = 0; i < connections; ++i) {
            soci::session& sql = pool_.at(static_cast<std::size_t>(i));
            if (postgres_) {
                sql.open(soci::postgresql, target.connect);
                sql << "SET client_min_messages TO WARNING";
            } else {
                sql.open(soci::sqlite3, target.connect);
                // WAL: readers never wait for the writer, and a killed process
                // loses nothing that was committed
                sql << "PRAGMA journal_mode=WAL";
                sql << "PRAGMA synchronous=NORMAL";
                sql << "PRAGMA foreign_keys=ON";
                sql << "PRAGMA wal_autocheckpoint=0";
            }
        }
        soci::session sql(pool_);
        runMigrations(sql, postgres_);
    } catch (const soci::soci_error& e) {
        throw StoreError(withoutValues(e.what()));
    }
    if (!postgres_) checkpointEverySecond(target.connect);
}

SqlStore::~SqlStore() {
    {
        std::lock_guard lock(checkpointMutex_);
        stopping_ = true;
    }
    checkpointWake_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
}

void SqlStore::checkpointEverySecond(const std::string& connect) {
    checkpointer_ = std::thread([this, connect] {
        try {
            soci::session sql(soci::sqlite3, connect);
            std::unique_lock lock(checkpointMutex_);
            while (!stopping_) {
                checkpointWake_.wait_for(lock, std::chrono::seconds(1));
                const bool last = stopping_;
                lock.unlock();
                try {
                    // PASSIVE never waits for readers or writers
                    sql << (last ? "PRAGMA wal_checkpoint(TRUNCATE)"
                                 : "PRAGMA wal_checkpoint(PASSIVE)");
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
