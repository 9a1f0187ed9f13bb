// Figures read from the stored games: a player's statistics and rating
// history, the leaderboard, recent games and their replays; and the report of
// a finished hot-seat game.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <mutex>

#include "accounts/account_rules.h"
#include "log.h"
#include "net/router.h"
#include "net/url_text.h"
#include "security/rate_limiter.h"

namespace zorvan::server {
namespace {

// Both the cap and the fallback of listLimit: a request that names no limit gets this many rows.
constexpr int kMaxListed = 100;
// The bound is inclusive, so a report of exactly 3000 moves still passes.
constexpr std::size_t kMaxReportedMoves = 3000;

// Formats milliseconds since the Unix epoch as UTC with the milliseconds kept, so 1700000000123
// becomes 2023-11-14T22:13:20.123Z.
std::string isoTime(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    // gmtime_r fills the caller's own struct, whereas gmtime would share one static buffer between
    // concurrent requests.
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char full[40];
    // strftime has no milliseconds, so they are appended here, padded to three digits: 7 ms gives
    // ".007Z".
    std::snprintf(full, sizeof full, "%s.%03dZ", text, static_cast<int>(ms % 1000));
    return full;
}

// Answers a row count from 1 to 100 whatever the query holds: "250" gives 100, "0" and "-5" give
// 1, and a missing, non-numeric or overflowing value gives 100.
int listLimit(const RouteCall& call) {
    const std::string text = queryParam(call.request.query, "limit").value_or("");
    int limit = kMaxListed;
    if (!text.empty()) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), limit);
        // The end check matters because from_chars stops at the first character it can't use:
        // "20x" would otherwise leave 20 in limit and pass as a valid number.
        if (ec != std::errc() || end != text.data() + text.size()) limit = kMaxListed;
    }
    return std::clamp(limit, 1, kMaxListed);
}

Json statsJson(const AccountStats& stats, const Account& account, bool withGamesPlayed) {
    // Rounds to one decimal: 2 wins in 3 games give 666.67, rounded to 667, then 66.7. The factor
    // 1000.0 comes first to make the whole division floating-point, and an account without ranked
    // games gets 0 instead of a division by zero.
    const double percent =
        stats.rankedGamesPlayed == 0
            ? 0.0
            : std::round(1000.0 * stats.rankedGamesWon / stats.rankedGamesPlayed) / 10.0;
    Json json{{"rankedGamesPlayed", stats.rankedGamesPlayed},
              {"rankedGamesWon", stats.rankedGamesWon},
              {"winLossPercent", percent},
              {"currentElo", account.rating}};
    if (withGamesPlayed) json["gamesPlayed"] = stats.gamesPlayed;
    return json;
}

Json historyJson(const std::vector<RatingPoint>& points) {
    Json list = Json::array();
    for (const RatingPoint& point : points) {
        list.push_back({{"playedAt", isoTime(point.playedAt)},
                        {"rating", point.rating},
                        {"isStart", point.isStart}});
    }
    return list;
}

Json summaryJson(const GameSummary& game) {
    return Json{{"id", game.id},
                {"player1Name", game.player1Name},
                {"player2Name", game.player2Name},
                {"winnerName", game.winnerName},
                {"playedAt", isoTime(game.playedAt)},
                {"moveCount", game.moveCount},
                {"gameMode", game.gameMode},
                {"endReason", game.endReason}};
}

// The rating shown comes from the session's account, while the counts and the history are read
// from the store by its id.
HttpResponse ownStats(RouteCall& call) {
    const auto& session = call.session();
    if (!session) return errorResponse(401, "Please log in.");
    Store& store = call.services.store;
    const Account& account = session->account;
    return jsonResponse(200, Json{{"stats", statsJson(store.statsFor(account.id), account, true)},
                                  {"eloHistory", historyJson(store.ratingHistory(account.id))}});
}

// Needs no login. The name is lowered before the lookup, so "Bob" and "bob" reach the same
// account, and text that can't be a name is answered with the same 404 without asking the store.
HttpResponse playerStats(RouteCall& call) {
    Store& store = call.services.store;
    const std::string name = lowerAscii(call.pathParts.at(0));
    std::optional<Account> account = isNameShape(name) ? store.accountByName(name) : std::nullopt;
    if (!account) return errorResponse(404, "No such player.");
    // Built by hand rather than with userRecord, which would also give a stranger the account's
    // email and staff flag.
    Json user{{"id", account->id},
              {"name", account->name},
              {"rating", account->rating},
              {"avatarId", account->avatarId ? Json(*account->avatarId) : Json(nullptr)}};
    return jsonResponse(200, Json{{"user", user},
                                  {"stats", statsJson(store.statsFor(account->id), *account, true)},
                                  {"eloHistory", historyJson(store.ratingHistory(account->id))}});
}

HttpResponse leaderboard(RouteCall& call) {
    Json rows = Json::array();
    int rank = 0;
    for (const LeaderRow& row : call.services.store.leaderboard(listLimit(call))) {
        // The rank is the row's position in the order the store returned, so players with equal
        // ratings still get consecutive ranks.
        rows.push_back({{"rank", ++rank},
                        {"name", row.name},
                        {"rating", row.rating},
                        {"peakRating", row.peakRating},
                        {"wins", row.wins},
                        {"losses", row.losses}});
    }
    return jsonResponse(200, Json{{"leaderboard", rows}});
}

HttpResponse recentGames(RouteCall& call) {
    Json games = Json::array();
    for (const GameSummary& game : call.services.store.recentGames(listLimit(call))) {
        games.push_back(summaryJson(game));
    }
    return jsonResponse(200, Json{{"games", games}});
}

// Answers one finished game with its moves. The checks run from cheap to costly: the id's shape,
// then the stored game, then the viewer's right to it, and the moves are read only once all of
// them have passed.
HttpResponse replay(RouteCall& call) {
    const std::string& text = call.pathParts.at(0);
    long long id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Trailing text, overflow, zero and negative ids are all answered like a game that doesn't
    // exist, so the store only sees positive ids.
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0) {
        return errorResponse(404, "No such game.");
    }
    Store& store = call.services.store;
    std::optional<GameRecord> game = store.game(id);
    // A live game's moves are its players' secret until it ends (a stored
    // game gets its end reason when it ends). An unranked game stays its two
    // players' and the staff's; the others are told what a missing game gets,
    // so counting ids confirms nothing.
    if (!game || game->kind == "local" || game->summary.endReason.empty()) {
        return errorResponse(404, "No such game.");
    }
    if (!game->ranked) {
        const auto& session = call.session();
        // Short-circuits on a missing session, so the account is read only when someone is logged
        // in. Any staff role is enough; otherwise the account must be one of the two players.
        const bool allowed = session && (session->account.staff != StaffRole::none ||
                                         game->player1Id == session->account.id ||
                                         game->player2Id == session->account.id);
        if (!allowed) return errorResponse(404, "No such game.");
    }
    Json meta = summaryJson(game->summary);
    meta["winner"] = game->winner;
    // A game stored without a starter is reported as begun by player1, so clients always get a
    // value here.
    meta["starter"] = game->starter.empty() ? "player1" : game->starter;
    meta["isRanked"] = game->ranked;
    Json moves = Json::array();
    for (const MoveRow& move : store.moves(id)) {
        Json entry{{"type", move.type}, {"elapsedMs", move.elapsedMs}};
        // Fields are sent only where they mean something: a skip has no from or to, only a pass
        // has which, and player is left out when the row stores none.
        if (move.type != "skip") {
            entry["from"] = move.from;
            entry["to"] = move.to;
        }
        if (move.type == "pass") entry["which"] = move.which;
        if (!move.player.empty()) entry["player"] = move.player;
        moves.push_back(entry);
    }
    return jsonResponse(200, Json{{"game", meta}, {"moves", moves}});
}

bool isSide(const std::string& text) {
    return text == "player1" || text == "player2";
}

// Empty text passes, since all_of holds for an empty range. reportLocalGame relies on this: a skip
// carries no from or to, and both then read as "". Upper-case letters fail.
bool isNodeShape(const std::string& text) {
    return text.size() <= 8 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
           });
}

// A hot-seat game played on one machine: kept as the player's own record,
// never counted in ratings or statistics.
HttpResponse reportLocalGame(RouteCall& call) {
    const auto& session = call.session();
    if (!session) return errorResponse(401, "Please log in.");
    std::optional<Json> body = call.body();
    if (!body) return errorResponse(400, "Send a JSON object.");
    // each report is a write: a script must not turn them into a flood; a
    // report one account may not send does not use up its address's share
    for (const auto& [limit, key] :
         {std::pair<const char*, std::string>{"report-account", session->account.name},
          {"report-ip", call.clientAddress()}}) {
        // A value means the limit is reached and is passed on as the wait. The account is tried
        // first, and returning at once keeps the address from being counted.
        if (std::optional<int> wait = call.services.limiter.hit(limit, key, call.now())) {
            logLine("limit", std::string(limit) + " reached");
            return tooManyResponse(*wait);
        }
    }
    // Absent or non-text fields become defaults that the check below judges: an empty winner is
    // refused, a missing mode counts as "normal", and zaan and starter may stay empty.
    const std::string winner = textField(*body, "winner").value_or("");
    const std::string mode = textField(*body, "gameMode").value_or("normal");
    const std::string zaan = textField(*body, "zaan").value_or("");
    const std::string starter = textField(*body, "starter").value_or("");
    auto moves = body->find("moves");
    // The order of the moves tests matters: the iterator is compared with end() before it is
    // dereferenced, and is_array() comes before size(). An empty array is accepted.
    if ((!isSide(winner) && winner != "draw") ||
        (mode != "normal" && mode != "clock" && mode != "speed") || zaan.size() > 64 * 1024 ||
        (!starter.empty() && !isSide(starter)) || moves == body->end() || !moves->is_array() ||
        moves->size() > kMaxReportedMoves) {
        return errorResponse(400, "That is not a game report.");
    }
    // All moves are checked and collected before anything is written, so one bad move at the end
    // of a long list leaves no partial game behind.
    std::vector<MoveRow> rows;
    for (const Json& move : *moves) {
        MoveRow row;
        // textField answers nothing for an element that isn't an object, so such a move gets an
        // empty type and is refused below.
        row.type = textField(move, "type").value_or("");
        row.from = textField(move, "from").value_or("");
        row.to = textField(move, "to").value_or("");
        row.which = textField(move, "which").value_or("");
        row.player = textField(move, "player").value_or("");
        if ((row.type != "move" && row.type != "pass" && row.type != "skip") ||
            !isNodeShape(row.from) || !isNodeShape(row.to) || row.which.size() > 8 ||
            (!row.player.empty() && !isSide(row.player))) {
            return errorResponse(400, "That is not a game report.");
        }
        rows.push_back(row);
    }
    GameRecord game;
    game.kind = "local";
    // Both sides were played from one account, so both names are the reporter's, but only
    // player1Id is set. The kind "local" is what makes replay refuse the game.
    game.player1Id = session->account.id;
    game.summary.player1Name = session->account.name;
    game.summary.player2Name = session->account.name;
    game.summary.gameMode = mode;
    game.starter = starter;
    game.startedAt = call.now();
    // one report is written at a time: a flood of them costs the database
    // one connection's work, and the games' writes keep the rest
    static std::mutex writing;
    // Trying instead of waiting keeps request threads from piling up behind a slow write: the
    // second report gets a 503 at once. The lock is held until the function returns, so it covers
    // the store call below.
    std::unique_lock<std::mutex> turn(writing, std::try_to_lock);
    if (!turn.owns_lock()) {
        HttpResponse busy = errorResponse(503, "The server is busy. Try again in a moment.");
        busy.headers.emplace_back("Retry-After", "2");
        return busy;
    }
    call.services.store.recordLocalGame(game, rows, winner, zaan, call.now());
    // Status 204 means no body, so the content type is cleared too.
    HttpResponse response;
    response.status = 204;
    response.contentType.clear();
    return response;
}

}  // namespace

// playerStats and replay read pathParts.at(0), so their patterns must keep the {} that fills it.
std::vector<Route> statsRoutes() {
    return {
        {"GET", "/api/account/stats", ownStats},
        {"GET", "/api/user/{}/stats", playerStats},
        {"GET", "/api/leaderboard", leaderboard},
        {"GET", "/api/games/recent", recentGames},
        {"GET", "/api/game/{}/replay", replay},
        {"POST", "/api/report-local-game", reportLocalGame},
    };
}

}  // namespace zorvan::server
