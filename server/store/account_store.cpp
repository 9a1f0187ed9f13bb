// Accounts, sessions, mail tokens, blocks and the staff roster.
#include "store/sql_store.h"

namespace zorvan::server {
namespace {

// The order must match AccountFields::bind, which reads by position. The a. prefix keeps id and
// created_at unambiguous when sessions is joined, so a query using this list must alias accounts
// as a.
constexpr const char* kAccountColumns =
    "a.id, a.name, a.email, a.password_hash, a.verified, a.rating, a.peak_rating, "
    "a.avatar_id, a.staff_role, a.created_at";

// Typed variables that one account row is read into.
struct AccountFields {
    long long id = 0, createdAt = 0;
    std::string name, email, hash, avatar, staff;
    int verified = 0, rating = 0, peak = 0;
    // Only avatar_id has an indicator, because SOCI throws when it fetches NULL without one. The
    // other columns must therefore never be NULL.
    soci::indicator avatarInd = soci::i_null;

    template <class Statement>
    void bind(Statement& into) {
        // SOCI keeps references to these members and fills them when the statement runs, so the
        // AccountFields object must stay in place until then. A caller may append more into()
        // targets afterwards for columns that follow kAccountColumns.
        into, soci::into(id), soci::into(name), soci::into(email), soci::into(hash),
            soci::into(verified), soci::into(rating), soci::into(peak),
            soci::into(avatar, avatarInd), soci::into(staff), soci::into(createdAt);
    }

    Account account() const {
        Account a;
        a.id = id;
        a.name = name;
        a.email = email;
        a.passwordHash = hash;
        a.verified = verified != 0;
        a.rating = rating;
        a.peakRating = peak;
        // With a NULL avatar the string holds nothing meaningful, so avatarId keeps its default.
        if (avatarInd == soci::i_ok) a.avatarId = avatar;
        // The texts are the ones setStaffRole writes. Any other text, the empty one included,
        // reads as no role.
        a.staff = staff == "super"   ? StaffRole::super
                  : staff == "admin" ? StaffRole::admin
                                     : StaffRole::none;
        a.createdAt = createdAt;
        return a;
    }
};

// createMailToken stores this text and consumeMailToken matches on it, so changing a word would
// orphan the tokens already stored.
const char* purposeText(MailPurpose purpose) {
    return purpose == MailPurpose::verify ? "verify" : "reset";
}

// Runs a query that selects one text column and takes one numeric parameter. The same variable
// receives each row, so it is copied into the list before the next fetch. No rows gives an empty
// list.
std::vector<std::string> names(soci::session& sql, const std::string& query, long long key) {
    std::vector<std::string> out;
    std::string name;
    soci::statement st = (sql.prepare << query, soci::into(name), soci::use(key));
    st.execute();
    while (st.fetch()) out.push_back(name);
    return out;
}

}  // namespace

// The condition is pasted into the SQL as it stands, so it must be fixed text with exactly one
// placeholder; the value itself goes through key, which is bound. The three lookups below share
// this and differ only in the condition.
std::optional<Account> SqlStore::accountWhere(const char* condition, const std::string& key) {
    return withSession([&](soci::session& sql) -> std::optional<Account> {
        AccountFields f;
        auto query = (sql.prepare << std::string("SELECT ") + kAccountColumns +
                                         " FROM accounts a WHERE " + condition,
                      soci::use(key));
        f.bind(query);
        soci::statement st = query;
        // Passing true also fetches the first row, and got_data then tells whether there was one.
        st.execute(true);
        if (!st.got_data()) return std::nullopt;
        return f.account();
    });
}

std::optional<Account> SqlStore::accountByName(const std::string& name) {
    return accountWhere("a.name = :k", name);
}

std::optional<Account> SqlStore::accountByEmail(const std::string& email) {
    return accountWhere("a.email = :k", email);
}

std::optional<Account> SqlStore::accountById(std::int64_t id) {
    // accountWhere binds its key as text, so the id is sent as a string and cast back; PostgreSQL
    // does not compare a bigint column with a text value.
    return accountWhere("a.id = CAST(:k AS BIGINT)", std::to_string(id));
}

// Looks for a clash first, to name the taken field, and looks again if the insert fails. When both
// name and email are taken, the name is reported. The id parameter is written only when the result
// is created.
CreateResult SqlStore::createAccount(const NewAccount& account, std::int64_t& id) {
    auto taken = [&]() {
        if (accountByName(account.name)) return CreateResult::nameTaken;
        if (accountByEmail(account.email)) return CreateResult::emailTaken;
        return CreateResult::created;
    };
    if (CreateResult result = taken(); result != CreateResult::created) return result;
    try {
        return withSession([&](soci::session& sql) {
            // The account and its first history row are stored together: leaving this block by an
            // exception before commit rolls both back.
            soci::transaction transaction(sql);
            long long newId = 0;
            const int verified = account.verified ? 1 : 0;
            const long long now = account.now;
            sql << "INSERT INTO accounts (name, email, password_hash, verified, rating, "
                   "peak_rating, created_at) VALUES (:n, :e, :h, :v, :r, :r2, :t) RETURNING id",
                soci::use(account.name), soci::use(account.email), soci::use(account.passwordHash),
                soci::use(verified), soci::use(account.rating), soci::use(account.rating),
                soci::use(now), soci::into(newId);
            // the rating graph starts where the account did
            sql << "INSERT INTO rating_history (account_id, rating, is_start, played_at) "
                   "VALUES (:a, :r, 1, :t)",
                soci::use(newId), soci::use(account.rating), soci::use(now);
            transaction.commit();
            // Set after the commit, so the caller never receives the id of an account that was
            // rolled back.
            id = newId;
            return CreateResult::created;
        });
    } catch (const StoreError&) {
        // lost a race with another registration of the same name or address
        if (CreateResult result = taken(); result != CreateResult::created) return result;
        // Neither field is taken, so the failure had another cause and goes on to the caller.
        throw;
    }
}

// An unknown id changes no row and raises no error; the same holds for setVerified and setAvatar.
// Existing sessions are left alone here, and revokeOtherSessions is the separate step that ends
// them.
void SqlStore::setPasswordHash(std::int64_t id, const std::string& hash) {
    withSession([&](soci::session& sql) {
        const long long key = id;
        sql << "UPDATE accounts SET password_hash = :h WHERE id = :i", soci::use(hash),
            soci::use(key);
    });
}

void SqlStore::setVerified(std::int64_t id) {
    withSession([&](soci::session& sql) {
        const long long key = id;
        sql << "UPDATE accounts SET verified = 1 WHERE id = :i", soci::use(key);
    });
}

void SqlStore::setAvatar(std::int64_t id, const std::string& avatarId) {
    withSession([&](soci::session& sql) {
        const long long key = id;
        sql << "UPDATE accounts SET avatar_id = :a WHERE id = :i", soci::use(avatarId),
            soci::use(key);
    });
}

// Answers whether an account of that name exists. Both databases count matched rows rather than
// changed values, so giving someone the role they already have still answers true.
bool SqlStore::setStaffRole(const std::string& name, StaffRole role) {
    return withSession([&](soci::session& sql) {
        // No role is stored as empty text, not NULL: staffRoster filters on it, and AccountFields
        // reads the column without an indicator.
        const std::string text = role == StaffRole::super   ? "super"
                                 : role == StaffRole::admin ? "admin"
                                                            : "";
        soci::statement st = (sql.prepare << "UPDATE accounts SET staff_role = :r WHERE name = :n",
                              soci::use(text), soci::use(name));
        st.execute(true);
        return st.get_affected_rows() > 0;
    });
}

std::vector<std::pair<std::string, StaffRole>> SqlStore::staffRoster() {
    return withSession([&](soci::session& sql) {
        std::vector<std::pair<std::string, StaffRole>> roster;
        std::string name, role;
        soci::statement st = (sql.prepare << "SELECT name, staff_role FROM accounts WHERE "
                                             "staff_role <> '' ORDER BY name",
                              soci::into(name), soci::into(role));
        st.execute();
        while (st.fetch()) {
            // The query has dropped the rows without a role, so of the texts setStaffRole writes
            // only super and admin can arrive here.
            roster.emplace_back(name, role == "super" ? StaffRole::super : StaffRole::admin);
        }
        return roster;
    });
}

// Follows the pattern of createAccount: check, write, and check again if the write fails. Only the
// accounts row changes; chat lines keep the author text they were stored with.
RenameResult SqlStore::renameAccount(std::int64_t id, const std::string& newName) {
    auto taken = [&] {
        std::optional<Account> holder = accountByName(newName);
        // An account does not clash with itself, so renaming to the name it already has goes
        // through and answers renamed.
        return holder && holder->id != id;
    };
    if (taken()) return RenameResult::nameTaken;
    try {
        return withSession([&](soci::session& sql) {
            const long long key = id;
            soci::statement st = (sql.prepare << "UPDATE accounts SET name = :n WHERE id = :i",
                                  soci::use(newName), soci::use(key));
            st.execute(true);
            // No matched row means that the id does not exist.
            return st.get_affected_rows() > 0 ? RenameResult::renamed : RenameResult::noAccount;
        });
    } catch (const StoreError&) {
        // lost a race with a registration or rename to the same name
        if (taken()) return RenameResult::nameTaken;
        throw;
    }
}

// Removes the account and what hangs on it in one transaction, so a failure midway leaves
// everything as it was. The accounts row goes last, since the other rows refer to it and foreign
// keys may be enforced. A new table that refers to accounts needs its own line here.
void SqlStore::deleteAccount(std::int64_t id) {
    withSession([&](soci::session& sql) {
        const long long key = id;
        soci::transaction transaction(sql);
        // spelled out, so nothing depends on foreign-key enforcement being on
        sql << "DELETE FROM sessions WHERE account_id = :i", soci::use(key);
        sql << "DELETE FROM mail_tokens WHERE account_id = :i", soci::use(key);
        // Blocks go in both directions: those the account made and those made against it.
        sql << "DELETE FROM blocks WHERE blocker_id = :i OR blocked_id = :i2", soci::use(key),
            soci::use(key);
        sql << "DELETE FROM rating_history WHERE account_id = :i", soci::use(key);
        sql << "DELETE FROM chat_messages WHERE account_id = :i", soci::use(key);
        // Games stay, for the sake of the other player's record; only the link to the deleted
        // account is cleared, on whichever side it played.
        sql << "UPDATE games SET player1_id = NULL WHERE player1_id = :i", soci::use(key);
        sql << "UPDATE games SET player2_id = NULL WHERE player2_id = :i", soci::use(key);
        sql << "DELETE FROM accounts WHERE id = :i", soci::use(key);
        transaction.commit();
    });
}

// Stores the hash of the token, which is also what sessionByTokenHash looks up, and answers the
// new row's id. The last-seen time starts out equal to the creation time.
std::int64_t SqlStore::createSession(std::int64_t accountId, const std::string& tokenHash,
                                     std::int64_t now, std::int64_t expiresAt) {
    return withSession([&](soci::session& sql) {
        long long id = 0;
        const long long account = accountId, created = now, expires = expiresAt;
        sql << "INSERT INTO sessions (account_id, token_hash, created_at, last_seen_at, "
               "expires_at) VALUES (:a, :h, :c, :c2, :e) RETURNING id",
            soci::use(account), soci::use(tokenHash), soci::use(created), soci::use(created),
            soci::use(expires), soci::into(id);
        return static_cast<std::int64_t>(id);
    });
}

// Finds the session and its account in one query. An unknown hash and an expired session both
// answer nothing, and expired rows are not deleted here. The expiry is exclusive: a session that
// expires at 1000 still matches at 999 but not at 1000.
std::optional<SessionMatch> SqlStore::sessionByTokenHash(const std::string& tokenHash,
                                                         std::int64_t now) {
    return withSession([&](soci::session& sql) -> std::optional<SessionMatch> {
        AccountFields f;
        long long sessionId = 0, lastSeen = 0;
        const long long at = now;
        auto query = (sql.prepare << std::string("SELECT ") + kAccountColumns +
                                         ", s.id, s.last_seen_at FROM sessions s JOIN accounts a "
                                         "ON a.id = s.account_id WHERE s.token_hash = :h AND "
                                         "s.expires_at > :t",
                      soci::use(tokenHash), soci::use(at));
        f.bind(query);
        // These must come after bind, because the two session columns follow the account columns
        // in the SELECT.
        query, soci::into(sessionId), soci::into(lastSeen);
        soci::statement st = query;
        st.execute(true);
        if (!st.got_data()) return std::nullopt;
        return SessionMatch{sessionId, lastSeen, f.account()};
    });
}

// Moves the expiry as well as the last-seen time, so the caller decides how far a session in use
// is extended. A session revoked in the meantime is not brought back, as this only updates.
void SqlStore::touchSession(std::int64_t sessionId, std::int64_t now, std::int64_t expiresAt) {
    withSession([&](soci::session& sql) {
        const long long id = sessionId, at = now, expires = expiresAt;
        sql << "UPDATE sessions SET last_seen_at = :t, expires_at = :e WHERE id = :i",
            soci::use(at), soci::use(expires), soci::use(id);
    });
}

void SqlStore::revokeSession(std::int64_t sessionId) {
    withSession([&](soci::session& sql) {
        const long long id = sessionId;
        sql << "DELETE FROM sessions WHERE id = :i", soci::use(id);
    });
}

// Ends the account's sessions except keep and answers their ids. If keep matches none of them, all
// are ended.
std::vector<std::int64_t> SqlStore::revokeOtherSessions(std::int64_t accountId, std::int64_t keep) {
    return withSession([&](soci::session& sql) {
        std::vector<std::int64_t> revoked;
        const long long account = accountId, kept = keep;
        long long id = 0;
        soci::transaction transaction(sql);
        soci::statement st =
            (sql.prepare << "SELECT id FROM sessions WHERE account_id = :a AND id <> :k",
             soci::into(id), soci::use(account), soci::use(kept));
        // The ids are read while the rows still exist; the DELETE below repeats the same
        // condition.
        st.execute();
        while (st.fetch()) revoked.push_back(id);
        sql << "DELETE FROM sessions WHERE account_id = :a AND id <> :k", soci::use(account),
            soci::use(kept);
        transaction.commit();
        return revoked;
    });
}

// Retiring the old tokens and adding the new one commit together, so if the insert fails the
// earlier link still works. Tokens of the other purpose are not touched: a reset mail leaves a
// pending verify link valid.
void SqlStore::createMailToken(std::int64_t accountId, MailPurpose purpose,
                               const std::string& tokenHash, std::int64_t now,
                               std::int64_t expiresAt) {
    withSession([&](soci::session& sql) {
        const long long account = accountId, created = now, expires = expiresAt;
        const std::string kind = purposeText(purpose);
        soci::transaction transaction(sql);
        // a new mail replaces the older links of the same kind
        sql << "UPDATE mail_tokens SET used_at = :t WHERE account_id = :a AND purpose = :p AND "
               "used_at IS NULL",
            soci::use(created), soci::use(account), soci::use(kind);
        sql << "INSERT INTO mail_tokens (account_id, purpose, token_hash, created_at, expires_at) "
               "VALUES (:a, :p, :h, :c, :e)",
            soci::use(account), soci::use(kind), soci::use(tokenHash), soci::use(created),
            soci::use(expires);
        transaction.commit();
    });
}

// Spends a token and answers the account it belongs to. Unknown, already used, replaced, expired
// and wrong-purpose tokens all answer nothing, so the caller cannot tell them apart.
std::optional<std::int64_t> SqlStore::consumeMailToken(MailPurpose purpose,
                                                       const std::string& tokenHash,
                                                       std::int64_t now) {
    return withSession([&](soci::session& sql) -> std::optional<std::int64_t> {
        const long long at = now;
        const std::string kind = purposeText(purpose);
        long long account = 0;
        // one statement, so two clicks on one link cannot both succeed
        soci::statement st =
            (sql.prepare << "UPDATE mail_tokens SET used_at = :t WHERE token_hash = :h AND "
                            "purpose = :p AND used_at IS NULL AND expires_at > :t2 "
                            "RETURNING account_id",
             soci::use(at), soci::use(tokenHash), soci::use(kind), soci::use(at),
             soci::into(account));
        // The row comes from RETURNING, so there is data exactly when the update matched a token.
        st.execute(true);
        if (!st.got_data()) return std::nullopt;
        return account;
    });
}

void SqlStore::addBlock(std::int64_t blocker, std::int64_t blocked, std::int64_t now) {
    withSession([&](soci::session& sql) {
        const long long a = blocker, b = blocked, at = now;
        long long existing = 0;
        sql << "SELECT COUNT(*) FROM blocks WHERE blocker_id = :a AND blocked_id = :b",
            soci::into(existing), soci::use(a), soci::use(b);
        // Blocking someone twice keeps the first row and its created_at. This return leaves only
        // the lambda.
        if (existing > 0) return;
        sql << "INSERT INTO blocks (blocker_id, blocked_id, created_at) VALUES (:a, :b, :t)",
            soci::use(a), soci::use(b), soci::use(at);
    });
}

// Lifts the block in this direction only; one that the other account made stays. Removing a block
// that is not there does nothing.
void SqlStore::removeBlock(std::int64_t blocker, std::int64_t blocked) {
    withSession([&](soci::session& sql) {
        const long long a = blocker, b = blocked;
        sql << "DELETE FROM blocks WHERE blocker_id = :a AND blocked_id = :b", soci::use(a),
            soci::use(b);
    });
}

// The join gives the names as they are now, so a renamed account appears under its new name.
std::vector<std::string> SqlStore::blockedNames(std::int64_t blocker) {
    return withSession([&](soci::session& sql) {
        return names(sql,
                     "SELECT a.name FROM blocks b JOIN accounts a ON a.id = b.blocked_id "
                     "WHERE b.blocker_id = :k ORDER BY a.name",
                     blocker);
    });
}

// The same list from the other side: the accounts that have blocked this one.
std::vector<std::string> SqlStore::blockerNames(std::int64_t blocked) {
    return withSession([&](soci::session& sql) {
        return names(sql,
                     "SELECT a.name FROM blocks b JOIN accounts a ON a.id = b.blocker_id "
                     "WHERE b.blocked_id = :k ORDER BY a.name",
                     blocked);
    });
}

// Collects the accounts on the other end of a block, whoever made it. UNION drops duplicates: if 7
// blocks 9 and 9 blocks 7, asking for 7 gives 9 once. The order is not defined.
std::vector<std::int64_t> SqlStore::blockedEitherWay(std::int64_t accountId) {
    return withSession([&](soci::session& sql) {
        std::vector<std::int64_t> ids;
        // The same id under two names, one for each placeholder.
        const long long a = accountId, b = accountId;
        long long id = 0;
        soci::statement st =
            (sql.prepare << "SELECT blocked_id FROM blocks WHERE blocker_id = :a UNION "
                            "SELECT blocker_id FROM blocks WHERE blocked_id = :b",
             soci::into(id), soci::use(a), soci::use(b));
        st.execute();
        while (st.fetch()) ids.push_back(id);
        return ids;
    });
}

}  // namespace zorvan::server
