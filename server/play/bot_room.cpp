/*
 * Keeps a shadow of one game against the bot and passes its actions on to spectators. Each message
 * enters through received, whose handlers replay it on board_ and answer false for one that does
 * not fit; an accepted one joins history_ and goes to the spectators. A game opens with startTurn,
 * runs through move and pass, closes in finish, and reopens through retry, with started_ and over_
 * deciding what is taken when. A spectator who joins late gets the same state in one piece from
 * watchStart.
 */
#include "play/bot_room.h"

#include "log.h"

namespace zorvan::server {
namespace {

const char* sideName(int seat) {
    return seat == 0 ? "player1" : "player2";
}

// Any word other than the two sides gives -1, which the callers test before they use the result as
// a seat.
int seatOfSide(const std::string& side) {
    return side == "player1" ? 0 : side == "player2" ? 1 : -1;
}

}  // namespace

BotRoom::BotRoom(PlayerLinks& links, std::function<std::int64_t()> now, std::int64_t gameId,
                 MatchPlayer player)
    : links_(links),
      now_(std::move(now)),
      gameId_(gameId),
      player_(std::move(player)),
      spectators_(links) {
    board_.reset(zorvan::Side::Player1);
}

bool BotRoom::received(const std::string& type, const Json& message) {
    // After close, messages are dropped without a log line. Before it, a type that matches none of
    // the handlers leaves accepted false and is logged like a refused action.
    if (closed_) return false;
    bool accepted = false;
    if (type == "bot_game_start_turn") accepted = startTurn(message);
    if (type == "bot_game_move") accepted = move(message);
    if (type == "bot_game_pass") accepted = pass(message);
    if (type == "bot_game_over") accepted = reportedOver(message);
    if (type == "bot_game_retry") accepted = retry(message);
    if (!accepted) {
        logLine("bot",
                "game " + std::to_string(gameId_) + ": ignored " + type + " from " + player_.name);
    }
    return accepted;
}

// The first mover of the bot game's first game is the player's client's draw.
bool BotRoom::startTurn(const Json& message) {
    const int starter = seatOfSide(textField(message, "starter").value_or(""));
    // The starter can still be changed while no action has been played, since newGame simply
    // resets the empty game. Once history_ holds an entry or the game is over, a restart here
    // would wipe what the spectators saw, so a further game has to come through retry.
    if (starter < 0 || over_ || !history_.empty()) return false;
    newGame(starter);
    spectators_.sendAll(Json{{"type", "game_start_turn"}, {"starter", sideName(starter)}});
    return true;
}

bool BotRoom::moverClaimFits(const Json& message) const {
    auto it = message.find("player");
    // A missing or null player passes, as the board knows whose turn it is. A named one must be a
    // string and match: "player2" while player1 is to move gets the whole action ignored.
    if (it == message.end() || it->is_null()) return true;
    return it->is_string() && it->get<std::string>() == sideName(static_cast<int>(board_.toMove()));
}

bool BotRoom::move(const Json& message) {
    const std::optional<std::string> from = textField(message, "from");
    const std::optional<std::string> to = textField(message, "to");
    if (!started_ || over_ || !from || !to || !moverClaimFits(message)) return false;
    // The side is read before applyMove, because afterwards the board may already name the other
    // side, and history and relay must carry the one that acted.
    const zorvan::Side side = board_.toMove();
    // checkMove answers a refusal text, so a value here means the move is illegal and the board
    // stays untouched.
    if (board_.checkMove(side, *from, *to)) return false;
    board_.applyMove(*from, *to);
    const std::string player = sideName(static_cast<int>(side));
    history_.push_back({"move", *from, *to, "", player, 0});
    spectators_.sendAll(
        Json{{"type", "game_move"}, {"from", *from}, {"to", *to}, {"player", player}});
    // The relay has gone out by now, so spectators see the deciding move before finish sends
    // game_over.
    if (const auto decided = board_.outcome()) {
        finish(static_cast<int>(decided->winner), decided->reason);
    }
    return true;
}

bool BotRoom::pass(const Json& message) {
    const std::optional<std::string> from = textField(message, "from");
    const std::optional<std::string> to = textField(message, "to");
    if (!started_ || over_ || !from || !to || !moverClaimFits(message)) return false;
    // A missing or null which means both; a value that is not a string is refused here, and an
    // unknown word is left to checkPass. The history gets the resolved word, so a replay needs no
    // default.
    std::string which = "both";
    if (auto it = message.find("which"); it != message.end() && !it->is_null()) {
        if (!it->is_string()) return false;
        which = it->get<std::string>();
    }
    const zorvan::Side side = board_.toMove();
    if (board_.checkPass(side, *from, *to, which)) return false;
    board_.applyPass(*from, *to, which);
    const std::string player = sideName(static_cast<int>(side));
    history_.push_back({"pass", *from, *to, which, player, 0});
    spectators_.sendAll(Json{
        {"type", "game_pass"}, {"from", *from}, {"to", *to}, {"which", which}, {"player", player}});
    if (const auto decided = board_.outcome()) {
        finish(static_cast<int>(decided->winner), decided->reason);
    }
    return true;
}

// A game decided on the board was ended by the move that decided it. Any
// other end (the player's surrender, a clock the player's machine ran) can
// only be taken from the player's word: it has no stakes, as nothing of a
// bot game is rated or kept.
bool BotRoom::reportedOver(const Json& message) {
    // The client's own report of a game the board has already decided arrives with over_ set and
    // is ignored, so the win is not counted twice.
    if (!started_ || over_) return false;
    const std::string winner = textField(message, "winner").value_or("");
    if (winner == "draw") {
        finish(-1, "ended");
        return true;
    }
    const int seat = seatOfSide(winner);
    if (seat < 0) return false;
    finish(seat, "ended");
    return true;
}

// The next game (or a rematch) starts with the last winner to move, the bot
// when there is none; a different first mover from the client is not taken.
bool BotRoom::retry(const Json& message) {
    if (!over_) return false;
    // With lastWinner_ at 1 the bot starts, and so it does after a draw, where lastWinner_ is -1.
    // A client that names another side only causes a log line; the retry still goes ahead with the
    // room's choice.
    const int starter = lastWinner_ >= 0 ? lastWinner_ : 1;
    if (textField(message, "starter").value_or("") != sideName(starter)) {
        logLine("bot", "game " + std::to_string(gameId_) + ": the next game starts with " +
                           sideName(starter) + ", not the side the client named");
    }
    // Every retry raises the game number and keeps the tallies: after two player wins and one draw
    // the fourth game starts at 2-0 with one draw.
    ++gameNum_;
    newGame(starter);
    spectators_.sendAll(
        Json{{"type", "retry_start"},
             {"gameId", gameId_},
             {"lastWinner", lastWinner_ >= 0 ? Json(sideName(lastWinner_)) : Json(nullptr)},
             {"starter", sideName(starter)},
             {"matchLength", gameNum_},
             {"clock", 0},
             {"p1RemainingMs", 0},
             {"p2RemainingMs", 0}});
    return true;
}

void BotRoom::newGame(int starter) {
    starter_ = starter;
    board_.reset(static_cast<zorvan::Side>(starter));
    // The wins, draws and lastWinner_ are left alone, since they run across games; only what
    // belongs to a single game is cleared.
    history_.clear();
    started_ = true;
    over_ = false;
}

void BotRoom::finish(int winner, const std::string& reason) {
    over_ = true;
    // A winner of -1 is a draw. It also overwrites lastWinner_, so an older win no longer decides
    // who starts the next game.
    if (winner >= 0) {
        ++wins_[winner];
    } else {
        ++draws_;
    }
    lastWinner_ = winner;
    spectators_.sendAll(Json{{"type", "game_over"},
                             {"winner", winner >= 0 ? sideName(winner) : "draw"},
                             {"reason", reason},
                             {"gameNum", gameNum_},
                             {"matchComplete", true},
                             {"matchWinsP1", wins_[0]},
                             {"matchWinsP2", wins_[1]},
                             {"matchDraws", draws_}});
}

void BotRoom::close() {
    // A second close does nothing, so the spectators hear the ending once.
    if (closed_) return;
    closed_ = true;
    spectators_.sendAll(Json{{"type", "player_left"}, {"role", "player1"}, {"name", player_.name}});
    spectators_.sendAll(Json{{"type", "watched_game_ended"}});
}

Json BotRoom::watchStart() const {
    return Json{{"type", "watch_start"},
                {"gameId", gameId_},
                {"names", Json::array({player_.name, kBotName})},
                {"spectators", spectators_.count()},
                {"spectatorNames", spectators_.names()},
                {"started", started_},
                {"starter", sideName(starter_)},
                {"moveHistory", moveHistoryJson(history_)},
                {"gameMode", "normal"},
                {"isBotGame", true},
                {"isRanked", false},
                {"matchLength", gameNum_},
                {"gameNum", gameNum_},
                {"matchWinsP1", wins_[0]},
                {"matchWinsP2", wins_[1]},
                {"matchDraws", draws_},
                {"clock", 0},
                {"p1RemainingMs", 0},
                {"p2RemainingMs", 0},
                {"turnStartedAt", 0},
                {"serverNow", now_()},
                {"currentTurn", sideName(static_cast<int>(board_.toMove()))},
                {"player1Id", player_.accountId},
                {"player2Id", nullptr},
                {"player1AvatarId", player_.avatarId ? Json(*player_.avatarId) : Json(nullptr)},
                {"player2AvatarId", nullptr}};
}

void BotRoom::addSpectator(std::int64_t accountId, const std::string& name) {
    // Added before the count message is built, so the number includes the newcomer. The newcomer
    // gets watch_start first and then the same count as the others.
    spectators_.add(accountId, name);
    links_.sendTo(accountId, watchStart());
    const Json count = spectators_.countMessage(name);
    links_.sendTo(player_.accountId, count);
    spectators_.sendAll(count);
}

void BotRoom::removeSpectator(std::int64_t accountId) {
    // The name has to be read before remove, which takes the entry away. An account that was not
    // watching changes no count, and nobody is told.
    const std::string name = spectators_.nameOf(accountId);
    if (!spectators_.remove(accountId)) return;
    const Json count = spectators_.countMessage({}, name);
    links_.sendTo(player_.accountId, count);
    spectators_.sendAll(count);
}

// The player's own lines are shown on its machine at once, so they go to
// the spectators only; a spectator's line goes to everyone, itself included.
void BotRoom::chat(std::int64_t fromAccount, const Json& line) {
    if (fromAccount != player_.accountId) links_.sendTo(player_.accountId, line);
    spectators_.sendAll(line);
}

}  // namespace zorvan::server
