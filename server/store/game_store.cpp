// Games with their moves, ratings history and the figures built from them.
#include <nlohmann/json.hpp>

#include "store/sql_store.h"

namespace zorvan::server {
namespace {

// A finished game counts for a player when it was played online.
constexpr const char* kFinishedOnline = "g.kind = 'online' AND g.ended_at IS NOT NULL";

// One row of games as soci fills it in. The members are bound by address, so a GameFields must
// stay in place and outlive the statement reading into it; each fetch overwrites the previous row.
// Callers run bind() on the query, fetch, then call record() for an independent copy. Only the
// columns that may be NULL here, the two player ids and the end time, carry an indicator, because
// soci throws when it reads NULL without one.
struct GameFields {
    long long id = 0, startedAt = 0, endedAt = 0, p1 = 0, p2 = 0;
    std::string kind, p1Name, p2Name, mode, starter, winner, reason, zaan;
    int ranked = 0, clock = 0, length = 1, num = 1, moveCount = 0;
    soci::indicator endedInd = soci::i_null, p1Ind = soci::i_null, p2Ind = soci::i_null;

    template <class Statement>
    void bind(Statement& into) {
        // soci matches columns to targets by position, so this list must keep the order of
        // kGameColumns. A column added to one has to be added at the same place in the other.
        into, soci::into(id), soci::into(kind), soci::into(p1, p1Ind), soci::into(p2, p2Ind),
            soci::into(p1Name), soci::into(p2Name), soci::into(mode), soci::into(ranked),
            soci::into(clock), soci::into(length), soci::into(num), soci::into(starter),
            soci::into(winner), soci::into(reason), soci::into(zaan), soci::into(moveCount),
            soci::into(startedAt), soci::into(endedAt, endedInd);
    }

    // Turns the current row into a GameRecord, translating NULLs: an absent player id leaves the
    // optional empty instead of storing 0.
    GameRecord record() const {
        GameRecord g;
        g.summary.id = id;
        g.summary.player1Name = p1Name;
        g.summary.player2Name = p2Name;
        // The winner column holds a seat, not a name. With winner 'player2' and the names Ann and
        // Bob this gives Bob; any value other than the two seats gives no name.
        g.summary.winnerName = winner == "player1" ? p1Name : winner == "player2" ? p2Name : "";
        g.summary.gameMode = mode;
        g.summary.endReason = reason;
        // A game still running has no end time, so its start time stands in.
        g.summary.playedAt = endedInd == soci::i_ok ? endedAt : startedAt;
        g.summary.moveCount = moveCount;
        if (p1Ind == soci::i_ok) g.player1Id = p1;
        if (p2Ind == soci::i_ok) g.player2Id = p2;
        g.kind = kind;
        g.ranked = ranked != 0;
        g.clockSec = clock;
        g.matchLength = length;
        g.gameNum = num;
        g.starter = starter;
        g.winner = winner;
        g.zaan = zaan;
        g.startedAt = startedAt;
        return g;
    }
};

// Every query selecting these must alias games as g, and any extra columns go after them, since
// GameFields::bind() claims the first positions.
constexpr const char* kGameColumns =
    "g.id, g.kind, g.player1_id, g.player2_id, g.player1_name, g.player2_name, g.game_mode, "
    "g.ranked, g.clock_sec, g.match_length, g.game_num, g.starter, g.winner, g.end_reason, "
    "g.zaan, g.move_count, g.started_at, g.ended_at";

// `condition` names the account as {A}, as often as it needs: each becomes a
// placeholder of its own, since the two databases number repeated names
// differently.
int count(soci::session& sql, std::string condition, long long account) {
    int uses = 0;
    // For "(g.player1_id = {A} OR g.player2_id = {A})" this yields :a1 and :a2 and leaves uses at
    // 2. The loop ends because the replacement text contains no {A}.
    for (auto at = condition.find("{A}"); at != std::string::npos; at = condition.find("{A}")) {
        condition.replace(at, 3, ":a" + std::to_string(++uses));
    }
    long long n = 0;
    soci::statement st(sql);
    st.exchange(soci::into(n));
    // One use element for each placeholder, all pointing at the same parameter, which lives until
    // the statement has run. The number of uses is known only at run time, hence the explicit
    // statement steps instead of the usual comma list.
    for (int i = 0; i < uses; ++i) st.exchange(soci::use(account));
    st.alloc();
    // The condition is joined with a bare AND, so a caller must bracket a top-level OR; otherwise
    // its second half would escape the finished-online filter.
    st.prepare("SELECT COUNT(*) FROM games g WHERE " + std::string(kFinishedOnline) + " AND " +
               condition);
    st.define_and_bind();
    st.execute(true);
    return static_cast<int>(n);
}

}  // namespace

// Builds the figures from the games table on each call through count(), so no stored counter has
// to be kept in step. The two ranked figures are narrower cuts of gamesPlayed.
AccountStats SqlStore::statsFor(std::int64_t accountId) {
    return withSession([&](soci::session& sql) {
        AccountStats stats;
        const long long a = accountId;
        stats.gamesPlayed = count(sql, "(g.player1_id = {A} OR g.player2_id = {A})", a);
        stats.rankedGamesPlayed =
            count(sql, "g.ranked = 1 AND (g.player1_id = {A} OR g.player2_id = {A})", a);
        // A win needs the account and the winning seat to agree. For account 7 in seat two, a
        // ranked game with winner 'player1' adds to rankedGamesPlayed but not here.
        stats.rankedGamesWon = count(sql,
                                     "g.ranked = 1 AND ((g.player1_id = {A} AND g.winner = "
                                     "'player1') OR (g.player2_id = {A} AND g.winner = 'player2'))",
                                     a);
        return stats;
    });
}

// Returns the account's points oldest first, with id settling the order of points that share a
// time. An account without history gives an empty vector.
std::vector<RatingPoint> SqlStore::ratingHistory(std::int64_t accountId) {
    return withSession([&](soci::session& sql) {
        std::vector<RatingPoint> points;
        const long long a = accountId;
        long long at = 0;
        int rating = 0, start = 0;
        soci::statement st = (sql.prepare << "SELECT played_at, rating, is_start FROM "
                                             "rating_history WHERE account_id = :a "
                                             "ORDER BY played_at, id",
                              soci::into(at), soci::into(rating), soci::into(start), soci::use(a));
        st.execute();
        while (st.fetch()) points.push_back({at, rating, start != 0});
        return points;
    });
}

// Ranks accounts by current rating, with the name deciding ties. The EXISTS clause leaves out
// accounts without a finished ranked online game, so a new account doesn't appear on its starting
// rating alone.
std::vector<LeaderRow> SqlStore::leaderboard(int limit) {
    return withSession([&](soci::session& sql) {
        std::vector<LeaderRow> rows;
        std::string name;
        int rating = 0, peak = 0;
        long long wins = 0, losses = 0;
        // Shared by both counts and the EXISTS test, so that who is listed and what is counted
        // follow the same rule. A game won by neither seat still qualifies a player but adds to
        // neither wins nor losses.
        const std::string ranked = std::string("g.ranked = 1 AND ") + kFinishedOnline;
        soci::statement st =
            (sql.prepare << "SELECT a.name, a.rating, a.peak_rating, "
                            "(SELECT COUNT(*) FROM games g WHERE " +
                                ranked +
                                " AND ((g.player1_id = a.id AND g.winner = 'player1') OR "
                                "(g.player2_id = a.id AND g.winner = 'player2'))), "
                                "(SELECT COUNT(*) FROM games g WHERE " +
                                ranked +
                                " AND ((g.player1_id = a.id AND g.winner = 'player2') OR "
                                "(g.player2_id = a.id AND g.winner = 'player1'))) "
                                "FROM accounts a WHERE EXISTS (SELECT 1 FROM games g WHERE " +
                                ranked +
                                " AND (g.player1_id = a.id OR g.player2_id = a.id)) "
                                "ORDER BY a.rating DESC, a.name LIMIT :n",
             soci::into(name), soci::into(rating), soci::into(peak), soci::into(wins),
             soci::into(losses), soci::use(limit));
        st.execute();
        while (st.fetch()) {
            rows.push_back({name, rating, peak, static_cast<int>(wins), static_cast<int>(losses)});
        }
        return rows;
    });
}

namespace {

// Inserts the opening state of a game and hands back its new id through `id`. Winner, end reason,
// zaan, move count and end time are not taken from the record: they start at the schema defaults,
// with ended_at NULL marking the game as unfinished. It opens no transaction, so the caller
// decides what the insert belongs to.
void insertGame(soci::session& sql, const GameRecord& game, long long& id) {
    // The 0 is only a filler for the bind: the indicators below make soci store NULL for an absent
    // player, which the foreign key to accounts allows.
    const long long p1 = game.player1Id.value_or(0), p2 = game.player2Id.value_or(0);
    soci::indicator p1Ind = game.player1Id ? soci::i_ok : soci::i_null;
    soci::indicator p2Ind = game.player2Id ? soci::i_ok : soci::i_null;
    const int ranked = game.ranked ? 1 : 0;
    const long long started = game.startedAt;
    sql << "INSERT INTO games (kind, player1_id, player2_id, player1_name, player2_name, "
           "game_mode, ranked, clock_sec, match_length, game_num, starter, started_at) "
           "VALUES (:k, :p1, :p2, :n1, :n2, :m, :r, :c, :l, :g, :s, :t) RETURNING id",
        soci::use(game.kind), soci::use(p1, p1Ind), soci::use(p2, p2Ind),
        soci::use(game.summary.player1Name), soci::use(game.summary.player2Name),
        soci::use(game.summary.gameMode), soci::use(ranked), soci::use(game.clockSec),
        soci::use(game.matchLength), soci::use(game.gameNum), soci::use(game.starter),
        soci::use(started), soci::into(id);
}

}  // namespace

// A single INSERT needs no explicit transaction. An online game created here is listed by
// unfinishedGames() until finishGame() sets its end time.
std::int64_t SqlStore::createGame(const GameRecord& game) {
    return withSession([&](soci::session& sql) {
        long long id = 0;
        insertGame(sql, game, id);
        return static_cast<std::int64_t>(id);
    });
}

// Stores a game that is already over in one go: the header row, its moves, then the result. The id
// from the insert ties the three together, and the transaction keeps them whole, since an
// exception before commit rolls everything back. Ratings are not touched.
std::int64_t SqlStore::recordLocalGame(const GameRecord& game, const std::vector<MoveRow>& moves,
                                       const std::string& winner, const std::string& zaan,
                                       std::int64_t endedAt) {
    return withSession([&](soci::session& sql) {
        soci::transaction transaction(sql);
        long long id = 0;
        insertGame(sql, game, id);
        // the moves go as one JSON parameter: one statement, not thousands
        nlohmann::json rows = nlohmann::json::array();
        for (const MoveRow& move : moves) {
            // These keys are spelled again in both SQL variants below, so a renamed key must
            // change in all three places.
            rows.push_back({{"type", move.type},
                            {"from", move.from},
                            {"to", move.to},
                            {"which", move.which},
                            {"player", move.player},
                            {"elapsed", move.elapsedMs}});
        }
        const std::string text = rows.dump();
        // Both variants number local moves from 0. Postgres ordinality starts at 1, hence e.n - 1,
        // while the key from json_each is already the zero-based array index: three moves get
        // plies 0, 1 and 2. The ->> operator yields text, so only the Postgres branch has to cast
        // the elapsed time. An empty array inserts no rows.
        if (postgres_) {
            sql << "INSERT INTO game_moves (game_id, ply, type, from_node, to_node, which, "
                   "player, elapsed_ms) SELECT :g, CAST(e.n - 1 AS INTEGER), e.v->>'type', "
                   "e.v->>'from', e.v->>'to', e.v->>'which', e.v->>'player', "
                   "CAST(e.v->>'elapsed' AS BIGINT) FROM jsonb_array_elements(CAST(:m AS jsonb)) "
                   "WITH ORDINALITY AS e(v, n)",
                soci::use(id), soci::use(text);
        } else {
            sql << "INSERT INTO game_moves (game_id, ply, type, from_node, to_node, which, "
                   "player, elapsed_ms) SELECT :g, key, json_extract(value, '$.type'), "
                   "json_extract(value, '$.from'), json_extract(value, '$.to'), "
                   "json_extract(value, '$.which'), json_extract(value, '$.player'), "
                   "json_extract(value, '$.elapsed') FROM json_each(:m)",
                soci::use(id), soci::use(text);
        }
        const long long ended = endedAt;
        const int moveCount = static_cast<int>(moves.size());
        // Fills in what insertGame() left at its defaults. The end reason is fixed to 'normal',
        // and move_count comes from the vector, so it is 0 for a game without moves.
        sql << "UPDATE games SET winner = :w, end_reason = 'normal', zaan = :z, ended_at = :t, "
               "move_count = :n WHERE id = :g",
            soci::use(winner), soci::use(zaan), soci::use(ended), soci::use(moveCount),
            soci::use(id);
        transaction.commit();
        return static_cast<std::int64_t>(id);
    });
}

// Closes a game once and, for a rated one, moves both ratings in the same transaction. The result,
// both accounts and both history rows are committed together or not at all. An empty return means
// that no rating changed, not that the call failed; errors arrive as exceptions.
std::optional<RatedResult> SqlStore::finishGame(const GameResult& result, const RateGame& rate) {
    return withSession([&](soci::session& sql) -> std::optional<RatedResult> {
        const long long id = result.gameId, ended = result.endedAt;
        soci::transaction transaction(sql);
        // the write comes first, so the ratings read below are the ones this
        // transaction holds
        soci::statement finish =
            (sql.prepare << "UPDATE games SET winner = :w, end_reason = :r, ended_at = :t "
                            "WHERE id = :g AND ended_at IS NULL",
             soci::use(result.winner), soci::use(result.endReason), soci::use(ended),
             soci::use(id));
        finish.execute(true);
        // No affected row means the game had already ended or doesn't exist, so a repeated call
        // can't rate it twice. In the unrated cases the commit still keeps the result just
        // written.
        if (finish.get_affected_rows() == 0 || !result.ratedPlayers || !rate) {
            transaction.commit();
            return std::nullopt;
        }
        // Collects what `rate` needs about one player: the rating before this game and the number
        // of earlier ranked games. It gives nothing when the account row is gone.
        auto side = [&](std::int64_t accountId) -> std::optional<RatedSide> {
            const long long account = accountId;
            int rating = 0;
            soci::indicator found = soci::i_null;
            sql << "SELECT rating FROM accounts WHERE id = :a", soci::into(rating, found),
                soci::use(account);
            if (!sql.got_data()) return std::nullopt;
            // The UPDATE above is already visible inside this transaction, so the game would count
            // itself. With 9 earlier ranked games, the id test keeps the figure at 9 instead of
            // 10. Splicing the id into the text is possible because it is an integer; count()
            // binds only the account.
            return RatedSide{accountId, rating,
                             count(sql,
                                   "g.ranked = 1 AND g.id <> " + std::to_string(id) +
                                       " AND (g.player1_id = {A} OR g.player2_id = {A})",
                                   account)};
        };
        const std::optional<RatedSide> a = side(result.ratedPlayers->first);
        const std::optional<RatedSide> b = side(result.ratedPlayers->second);
        if (!a || !b) {  // an account was deleted meanwhile: nothing to rate
            transaction.commit();
            return std::nullopt;
        }
        // Both sides are read before either is written, so each new rating is worked out from the
        // pair as it stood before the game. The callback runs while the connection and the
        // transaction are held, so it should stay short.
        const auto [first, second] = rate(*a, *b);
        for (const RatingResult* r : {&first, &second}) {
            const long long account = r->accountId;
            // The peak only rises: with a peak of 1500, a new rating of 1480 leaves it alone and
            // 1520 replaces it. The same value is bound three times because each placeholder has
            // its own name.
            sql << "UPDATE accounts SET rating = :r, peak_rating = CASE WHEN peak_rating < :p "
                   "THEN :q ELSE peak_rating END WHERE id = :i",
                soci::use(r->newRating), soci::use(r->newRating), soci::use(r->newRating),
                soci::use(account);
            // played_at takes the game's end time, which is what ratingHistory() sorts by.
            sql << "INSERT INTO rating_history (account_id, game_id, rating, is_start, "
                   "played_at) VALUES (:a, :g, :r, 0, :t)",
                soci::use(account), soci::use(id), soci::use(r->newRating), soci::use(ended);
        }
        transaction.commit();
        return RatedResult{first, second};
    });
}

namespace {

// Overwrites the whole progress snapshot of one game. The same columns are written by
// recordActions() and read back by unfinishedGames(), so a new progress field must be added in all
// three. An unknown id matches no row and raises no error.
void writeProgress(soci::session& sql, long long id, const GameProgress& p) {
    const long long r1 = p.p1RemainingMs, r2 = p.p2RemainingMs;
    sql << "UPDATE games SET p1_remaining_ms = :a, p2_remaining_ms = :b, "
           "match_wins_p1 = :c, match_wins_p2 = :d, match_draws = :e, p1_elo_delta = :f, "
           "p2_elo_delta = :h, last_winner = :i, match_key = :j WHERE id = :g",
        soci::use(r1), soci::use(r2), soci::use(p.matchWinsP1), soci::use(p.matchWinsP2),
        soci::use(p.matchDraws), soci::use(p.p1EloDelta), soci::use(p.p2EloDelta),
        soci::use(p.lastWinner), soci::use(p.matchKey), soci::use(id);
}

}  // namespace

// Unlike recordActions(), this saves progress without a move, so move_count stays as it was.
void SqlStore::saveGameProgress(std::int64_t gameId, const GameProgress& p) {
    withSession([&](soci::session& sql) { writeProgress(sql, gameId, p); });
}

// Fills the column only while it still has its empty default, so the first value stored stays and
// later calls change nothing.
void SqlStore::setGameZaan(std::int64_t gameId, const std::string& zaan) {
    withSession([&](soci::session& sql) {
        const long long id = gameId;
        sql << "UPDATE games SET zaan = :z WHERE id = :g AND zaan = ''", soci::use(zaan),
            soci::use(id);
    });
}

// Appends a batch of moves and brings each game's row up to date, in one transaction. Actions of
// one game must come in ply order, because each overwrites the progress of the one before: plies 5
// then 6 leave move_count at 6, the reverse would leave it at 5.
void SqlStore::recordActions(const std::vector<StoredAction>& actions) {
    // Avoids borrowing a connection and preparing two statements for nothing.
    if (actions.empty()) return;
    withSession([&](soci::session& sql) {
        soci::transaction transaction(sql);
        // prepared once per batch: the rooms' moves arrive a few dozen at a time
        long long id = 0, elapsed = 0, r1 = 0, r2 = 0;
        // Both statements hold references to these variables, so they must be declared first and
        // outlive them. The loop assigns new values and executes again without rebinding.
        int ply = 0, wins1 = 0, wins2 = 0, draws = 0, delta1 = 0, delta2 = 0;
        std::string type, from, to, which, player, lastWinner, matchKey;
        // A move already stored under the same game and ply is skipped, so a batch can be sent
        // again after a failure. The first version of a ply wins, while the progress update below
        // still runs.
        soci::statement insert =
            (sql.prepare << "INSERT INTO game_moves (game_id, ply, type, from_node, to_node, "
                            "which, player, elapsed_ms) VALUES (:g, :p, :t, :f, :o, :w, :s, :e) "
                            "ON CONFLICT (game_id, ply) DO NOTHING",
             soci::use(id), soci::use(ply), soci::use(type), soci::use(from), soci::use(to),
             soci::use(which), soci::use(player), soci::use(elapsed));
        int plyCount = 0;
        soci::statement progress =
            (sql.prepare << "UPDATE games SET move_count = :n, "
                            "p1_remaining_ms = :a, p2_remaining_ms = :b, match_wins_p1 = :c, "
                            "match_wins_p2 = :d, match_draws = :e, p1_elo_delta = :f, "
                            "p2_elo_delta = :h, last_winner = :i, match_key = :j WHERE id = :g",
             soci::use(plyCount), soci::use(r1), soci::use(r2), soci::use(wins1), soci::use(wins2),
             soci::use(draws), soci::use(delta1), soci::use(delta2), soci::use(lastWinner),
             soci::use(matchKey), soci::use(id));
        for (const StoredAction& a : actions) {
            id = a.gameId;
            elapsed = a.move.elapsedMs;
            ply = a.ply;
            plyCount = a.ply;  // plies count from 1
            type = a.move.type;
            from = a.move.from;
            to = a.move.to;
            which = a.move.which;
            player = a.move.player;
            insert.execute(true);
            r1 = a.progress.p1RemainingMs;
            r2 = a.progress.p2RemainingMs;
            wins1 = a.progress.matchWinsP1;
            wins2 = a.progress.matchWinsP2;
            draws = a.progress.matchDraws;
            delta1 = a.progress.p1EloDelta;
            delta2 = a.progress.p2EloDelta;
            lastWinner = a.progress.lastWinner;
            matchKey = a.progress.matchKey;
            // Runs after each move rather than once at the end, since a batch may mix several
            // games.
            progress.execute(true);
        }
        transaction.commit();
    });
}

// Loads each online game without an end time, oldest id first, with the progress and moves needed
// to carry on with it.
std::vector<UnfinishedGame> SqlStore::unfinishedGames() {
    std::vector<UnfinishedGame> games = withSession([&](soci::session& sql) {
        std::vector<UnfinishedGame> found;
        GameFields f;
        long long r1 = 0, r2 = 0;
        GameProgress p;
        auto query = (sql.prepare << std::string("SELECT ") + kGameColumns +
                                         ", g.p1_remaining_ms, g.p2_remaining_ms, "
                                         "g.match_wins_p1, g.match_wins_p2, g.match_draws, "
                                         "g.p1_elo_delta, g.p2_elo_delta, g.last_winner, "
                                         "g.match_key FROM games g WHERE g.kind = 'online' AND "
                                         "g.ended_at IS NULL ORDER BY g.id");
        // The base columns have to be bound before the progress columns, as they come first in the
        // SELECT.
        f.bind(query);
        query, soci::into(r1), soci::into(r2), soci::into(p.matchWinsP1), soci::into(p.matchWinsP2),
            soci::into(p.matchDraws), soci::into(p.p1EloDelta), soci::into(p.p2EloDelta),
            soci::into(p.lastWinner), soci::into(p.matchKey);
        soci::statement st = query;
        st.execute();
        while (st.fetch()) {
            // The clocks are read into separate variables and must be copied for each row; the
            // other progress fields are bound straight into p.
            p.p1RemainingMs = r1;
            p.p2RemainingMs = r2;
            found.push_back({f.record(), p, {}});
        }
        return found;
    });
    // Done after withSession() has returned, because moves() borrows a connection itself. Calling
    // it inside would hold two at once and could wait forever on a pool with none left.
    for (UnfinishedGame& g : games) g.moves = moves(g.record.summary.id);
    return games;
}

// Lists the latest finished ranked online games, newest first, without abandoned ones. The id
// settles equal end times, so the order is stable.
std::vector<GameSummary> SqlStore::recentGames(int limit) {
    return withSession([&](soci::session& sql) {
        std::vector<GameSummary> games;
        GameFields f;
        auto query = (sql.prepare << std::string("SELECT ") + kGameColumns +
                                         " FROM games g WHERE g.kind = 'online' AND "
                                         "g.ranked = 1 AND g.ended_at IS NOT NULL AND "
                                         "g.end_reason <> 'abandoned' ORDER BY g.ended_at DESC, "
                                         "g.id DESC LIMIT :n",
                      soci::use(limit));
        f.bind(query);
        soci::statement st = query;
        st.execute();
        while (st.fetch()) games.push_back(f.record().summary);
        return games;
    });
}

// Finds a game of whatever kind, finished or running. The moves are not part of the record;
// moves() fetches them.
std::optional<GameRecord> SqlStore::game(std::int64_t gameId) {
    return withSession([&](soci::session& sql) -> std::optional<GameRecord> {
        GameFields f;
        const long long id = gameId;
        auto query =
            (sql.prepare << std::string("SELECT ") + kGameColumns + " FROM games g WHERE g.id = :g",
             soci::use(id));
        f.bind(query);
        soci::statement st = query;
        st.execute(true);
        // The id is the primary key, so there is one row or none, and none becomes an empty
        // optional.
        if (!st.got_data()) return std::nullopt;
        return f.record();
    });
}

// Returns the moves in playing order. Sorting by ply works both for local games, numbered from 0,
// and for recorded actions, numbered from 1. An unknown game and one without moves both give an
// empty vector.
std::vector<MoveRow> SqlStore::moves(std::int64_t gameId) {
    return withSession([&](soci::session& sql) {
        std::vector<MoveRow> rows;
        MoveRow row;
        long long elapsed = 0;
        const long long id = gameId;
        soci::statement st =
            (sql.prepare << "SELECT type, from_node, to_node, which, player, elapsed_ms FROM "
                            "game_moves WHERE game_id = :g ORDER BY ply",
             soci::into(row.type), soci::into(row.from), soci::into(row.to), soci::into(row.which),
             soci::into(row.player), soci::into(elapsed), soci::use(id));
        st.execute();
        // row is the bound target and is refilled by each fetch, so a copy goes into the result.
        // The elapsed time goes through its own variable and has to be set before that copy.
        while (st.fetch()) {
            row.elapsedMs = elapsed;
            rows.push_back(row);
        }
        return rows;
    });
}

}  // namespace zorvan::server
