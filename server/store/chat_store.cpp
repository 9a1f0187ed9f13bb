// The lobby chat's stored history.
#include <algorithm>

#include "store/sql_store.h"

namespace zorvan::server {

// Keeps two times per line: recentChat hands back sent_at, while clearChat goes by posted_at.
void SqlStore::addChatLine(std::int64_t accountId, const StoredChatLine& line,
                           std::int64_t postedAt) {
    withSession([&](soci::session& sql) {
        const long long account = accountId, sent = line.sentAt, posted = postedAt;
        sql << "INSERT INTO chat_messages (account_id, author, text, sent_at, posted_at) "
               "VALUES (:a, :f, :t, :s, :p)",
            soci::use(account), soci::use(line.author), soci::use(line.text), soci::use(sent),
            soci::use(posted);
    });
}

// Takes the newest lines by id and answers them oldest first. With ids 1 to 5 and a limit of 3,
// the query yields 5, 4, 3 and the result is 3, 4, 5.
std::vector<StoredChatLine> SqlStore::recentChat(int limit) {
    return withSession([&](soci::session& sql) {
        std::vector<StoredChatLine> lines;
        StoredChatLine line;
        long long sent = 0;
        soci::statement st =
            (sql.prepare << "SELECT author, text, sent_at FROM chat_messages "
                            "ORDER BY id DESC LIMIT :n",
             soci::into(line.author), soci::into(line.text), soci::into(sent), soci::use(limit));
        st.execute();
        while (st.fetch()) {
            // line is refilled by each fetch, but sent_at arrives in its own variable and must be
            // copied before the push.
            line.sentAt = sent;
            lines.push_back(line);
        }
        std::reverse(lines.begin(), lines.end());
        return lines;
    });
}

// The bound is inclusive, and lines posted after it stay.
void SqlStore::clearChat(std::int64_t postedAt) {
    withSession([&](soci::session& sql) {
        const long long upTo = postedAt;
        sql << "DELETE FROM chat_messages WHERE posted_at <= :p", soci::use(upTo);
    });
}

}  // namespace zorvan::server
