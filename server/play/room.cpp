/*
 * Runs an online match between two seats, through its games and any rematches. received hands a
 * player's message to its handler; an action is checked on board_, the clock is stopped, the
 * action is applied and recorded, and startTurn runs the next turn. phase_ goes from starting to
 * playing once the ledger has stored the game, and endGame moves it to between or over. Ordinary
 * messages pass through held, which queues them while unstored_ counts writes still under way.
 * Ledger callbacks look at alive_ first, since the room may be gone when they arrive.
 */
#include "play/room.h"

#include <algorithm>

#include "log.h"
#include "node_id.h"

namespace zorvan::server {
namespace {

const char* sideName(int seat) {
    return seat == 0 ? "player1" : "player2";
}

// An unknown or empty side gives -1. Code that needs an index at any cost raises it to 0 with
// std::max.
int seatOfSide(const std::string& side) {
    return side == "player1" ? 0 : side == "player2" ? 1 : -1;
}

Json avatarJson(const std::optional<std::string>& avatar) {
    return avatar ? Json(*avatar) : Json(nullptr);
}

const char* kPausedText =
    "The server cannot save this game just now. It is paused and goes on by itself as soon as it "
    "can.";
const char* kPausedRefusal = "The game is paused until the server can save it.";

// How the database names an end: leaving and running out of grace are both
// a disconnection there.
std::string storedReason(const std::string& reason) {
    return reason == "opponent_disconnected" ? "disconnect" : reason;
}

}  // namespace

Room::Room(RoomDeps deps, const MatchSetup& setup)
    : d_(std::move(deps)),
      mode_(setup.gameMode),
      clockSec_(setup.clockSec),
      matchLength_(std::max(1, setup.matchLength)),
      ranked_(setup.ranked),
      spectators_(d_.links) {
    // Seats and first mover are two separate draws, so being player1 says nothing about who
    // starts.
    const bool swap = d_.random(2) == 1;
    seats_[0].player = swap ? setup.second : setup.first;
    seats_[1].player = swap ? setup.first : setup.second;
    starter_ = static_cast<int>(d_.random(2));
    // The random part keeps two matches begun in the same millisecond apart. The key stays the
    // same through the games of a match and is saved with the progress; a rematch draws a new one.
    matchKey_ = std::to_string(d_.clock.nowMs()) + "-" + std::to_string(d_.random(1u << 30));
}

// Rebuilds an unfinished game by replaying its stored actions from the starter through the same
// checks as live ones. No timer is set and nothing is sent here; start does that.
Room::Room(RoomDeps deps, const RestoredGame& restored)
    : d_(std::move(deps)), restored_(true), spectators_(d_.links) {
    const GameRecord& g = restored.game.record;
    const GameProgress& p = restored.game.progress;
    seats_[0].player = restored.player1;
    seats_[1].player = restored.player2;
    // Nobody is connected yet. joined marks each player present, and until both are, startTurn
    // lets no time run.
    for (Seat& seat : seats_) seat.present = false;
    mode_ = g.summary.gameMode;
    clockSec_ = g.clockSec;
    matchLength_ = std::max(1, g.matchLength);
    ranked_ = g.ranked;
    gameNum_ = g.gameNum;
    wins_[0] = p.matchWinsP1;
    wins_[1] = p.matchWinsP2;
    draws_ = p.matchDraws;
    eloDelta_[0] = p.p1EloDelta;
    eloDelta_[1] = p.p2EloDelta;
    lastWinner_ = seatOfSide(p.lastWinner);
    matchKey_ = p.matchKey;
    gameId_ = g.summary.id;
    starter_ = std::max(0, seatOfSide(g.starter));
    remaining_[0] = p.p1RemainingMs;
    remaining_[1] = p.p2RemainingMs;
    board_.reset(static_cast<zorvan::Side>(starter_));
    for (const MoveRow& row : restored.game.moves) {
        // A row naming no known side is read as player1's; the checks below then refuse it if
        // player1 is not to move.
        const auto side = static_cast<zorvan::Side>(std::max(0, seatOfSide(row.player)));
        std::optional<std::string> refused;
        if (row.type == "skip") {
            if (board_.toMove() == side)
                board_.skip();
            else
                refused = "not that side's turn";
        } else if (row.type == "pass") {
            refused = board_.checkPass(side, row.from, row.to, row.which);
            if (!refused) board_.applyPass(row.from, row.to, row.which);
        } else {
            refused = board_.checkMove(side, row.from, row.to);
            if (!refused) board_.applyMove(row.from, row.to);
        }
        if (refused) {
            logLine("play", "game " + std::to_string(gameId_) + ": stored action " +
                                std::to_string(history_.size() + 1) + " skipped: " + *refused);
            continue;
        }
        history_.push_back(row);
    }
    // Counts refused rows too, unlike history_. With ten stored rows of which one was skipped,
    // history_ holds nine but the next action is written as ply 11, so it does not reuse a stored
    // number.
    plies_ = static_cast<int>(restored.game.moves.size());
    phase_ = Phase::playing;
}

// Waiting messages go out now, as no later write will release them. The timer tasks hold a plain
// pointer to the room, so every timer has to be cancelled before the room is gone.
Room::~Room() {
    *alive_ = false;
    unstored_ = 0;
    releaseHeld();
    d_.clock.cancel(turnTimer_);
    d_.clock.cancel(nextGameTimer_);
    for (Seat& seat : seats_) d_.clock.cancel(seat.grace);
}

void Room::start() {
    if (restored_) {
        logLine("play", "game " + std::to_string(gameId_) + " restored after a restart");
        // Both players count as absent after a restart, so each gets the full grace. joined
        // cancels it for the one who returns.
        for (int i = 0; i < 2; ++i) {
            seats_[i].graceEndsAt = d_.clock.nowMs() + d_.settings.graceMs;
            seats_[i].grace = d_.clock.after(d_.settings.graceMs, [this, i] { graceRanOut(i); });
        }
        // The stored actions may already decide the game if its result was never written. It is
        // ended here, because checkMove and checkPass refuse everything on a decided board.
        if (const auto decided = board_.outcome()) {
            endGame(static_cast<int>(decided->winner), decided->reason);
        }
        return;
    }
    // The players hear of the game only from this callback, since the start message carries the id
    // that the ledger hands out. The first turn begins startGraceMs later.
    newGame(starter_, [this] {
        for (int i = 0; i < 2; ++i) send(i, gameStart(i));
        sendEveryone(Json{{"type", "game_start_turn"}, {"starter", sideName(starter_)}});
        startTurn(d_.settings.startGraceMs);
        d_.links.playingChanged();
    });
}

// ------------------------------------------------------------ helpers

int Room::seatOf(std::int64_t accountId) const {
    // A seat that is gone no longer matches its account, so a player who has left gets -1, and
    // received drops whatever they still send.
    for (int i = 0; i < 2; ++i) {
        if (seats_[i].player.accountId == accountId && !seats_[i].gone) return i;
    }
    return -1;
}

// While an accepted action is still being written, everything the room says
// waits behind it, in order: no player hears of a move that a crash could
// still take back.
void Room::send(int seat, const Json& message) {
    held([this, seat, message] {
        // Whether the seat is gone is looked up on delivery, not when the message is queued: a
        // player who leaves while it waits does not get it.
        if (!seats_[seat].gone) d_.links.sendTo(seats_[seat].player.accountId, message);
    });
}

void Room::held(std::function<void()> delivery) {
    if (unstored_ > 0) {
        held_.push_back(std::move(delivery));
        return;
    }
    delivery();
}

void Room::releaseHeld() {
    // The queue is swapped out before it is run, so a delivery that queues something new cannot
    // disturb the loop.
    std::deque<std::function<void()>> held;
    held.swap(held_);
    for (auto& delivery : held) delivery();
}

void Room::sendBoth(const Json& message) {
    send(0, message);
    send(1, message);
}

// The spectators are taken as they are now: one who comes later gets the
// moves so far in its watch_start, not again from this queue.
void Room::sendWatchers(const Json& message) {
    if (spectators_.count() == 0) return;
    held([this, ids = spectators_.ids(), message] { spectators_.sendTo(ids, message); });
}

void Room::sendEveryone(const Json& message) {
    sendBoth(message);
    sendWatchers(message);
}

void Room::refuse(int seat, const std::string& text) {
    const Json refusal{{"type", "error"}, {"text", text}};
    // a paused game's messages wait for a write that may take long: the
    // refusal cannot, and tells nothing the others have not heard
    if (paused_) {
        if (!seats_[seat].gone) d_.links.sendTo(seats_[seat].player.accountId, refusal);
        return;
    }
    send(seat, refusal);
}

int Room::turn() const {
    return static_cast<int>(board_.toMove());
}

// The time a side has left at this moment. With 60000 ms stored and a turn begun 4000 ms ago, the
// side to move has 56000, while the other side's stored value stands. During the start grace
// turnStartedAt_ lies ahead and the elapsed time is negative, so it is cut to 0.
std::int64_t Room::liveRemaining(int seat) const {
    if (!clockGame()) return 0;
    if (!counting_ || seat != turn()) return remaining_[seat];
    const std::int64_t elapsed = std::max<std::int64_t>(0, d_.clock.nowMs() - turnStartedAt_);
    return std::max<std::int64_t>(0, remaining_[seat] - elapsed);
}

// The clocks are read live, so progress saved in the middle of a turn already includes the time
// that turn has used.
GameProgress Room::progress() const {
    GameProgress p;
    p.p1RemainingMs = liveRemaining(0);
    p.p2RemainingMs = liveRemaining(1);
    p.matchWinsP1 = wins_[0];
    p.matchWinsP2 = wins_[1];
    p.matchDraws = draws_;
    p.p1EloDelta = eloDelta_[0];
    p.p2EloDelta = eloDelta_[1];
    p.lastWinner = lastWinner_ >= 0 ? sideName(lastWinner_) : "";
    p.matchKey = matchKey_;
    return p;
}

Json Room::clockUpdate() const {
    return Json{{"type", "clock_update"},
                {"p1RemainingMs", liveRemaining(0)},
                {"p2RemainingMs", liveRemaining(1)},
                {"currentTurn", sideName(turn())}};
}

// Role, opponent and avatars are seen from the given seat, so each player needs a message of their
// own. Clocks and wins stay keyed by player1 and player2 for both.
Json Room::gameStart(int seat) const {
    const MatchPlayer& me = seats_[seat].player;
    const MatchPlayer& opponent = seats_[1 - seat].player;
    return Json{{"type", "game_start"},
                {"role", sideName(seat)},
                {"opponent", opponent.name},
                {"opponentRating", opponent.rating},
                {"opponentAvatarId", avatarJson(opponent.avatarId)},
                {"myAvatarId", avatarJson(me.avatarId)},
                {"gameId", gameId_},
                {"gameMode", mode_},
                {"isRanked", ranked_},
                {"clock", clockSec_},
                {"matchLength", matchLength_},
                {"gameNum", gameNum_},
                {"matchWinsP1", wins_[0]},
                {"matchWinsP2", wins_[1]},
                {"matchDraws", draws_},
                {"p1RemainingMs", clockGame() ? liveRemaining(0) : 0},
                {"p2RemainingMs", clockGame() ? liveRemaining(1) : 0}};
}

Json Room::gameResume(int seat) const {
    Json message = gameStart(seat);
    message["type"] = "game_resume";
    message["moveHistory"] = moveHistoryJson(history_);
    message["currentTurn"] = sideName(turn());
    message["starter"] = sideName(starter_);
    return message;
}

// ------------------------------------------------------------ games and clocks

void Room::newGame(int starter, std::function<void()> onStored) {
    // Until the ledger answers, actions are refused, because they need a stored game to be written
    // under.
    phase_ = Phase::starting;
    starter_ = starter;
    board_.reset(static_cast<zorvan::Side>(starter));
    history_.clear();
    plies_ = 0;
    counting_ = false;
    // Clocks start anew in every game of a match: 300 seconds become 300000 ms for each side.
    // Other modes keep 0.
    remaining_[0] = remaining_[1] = clockGame() ? std::int64_t{clockSec_} * 1000 : 0;
    drawOfferBy_ = -1;
    // With -1 no earlier offer counts, so the cooldown does not carry over from the previous game.
    for (Seat& seat : seats_) seat.lastDrawOfferAt = -1;
    GameRecord record;
    record.kind = "online";
    record.player1Id = seats_[0].player.accountId;
    record.player2Id = seats_[1].player.accountId;
    record.summary.player1Name = seats_[0].player.name;
    record.summary.player2Name = seats_[1].player.name;
    record.summary.gameMode = mode_;
    record.ranked = ranked_;
    record.clockSec = clockSec_;
    record.matchLength = matchLength_;
    record.gameNum = gameNum_;
    record.starter = sideName(starter);
    record.startedAt = d_.clock.nowMs();
    std::weak_ptr<bool> alive = alive_;
    d_.ledger.createGame(record, progress(), [this, alive, onStored](std::int64_t id) {
        if (alive.expired() || !*alive.lock()) return;
        // An id of 0 means the game was not stored, and the room gives up. The error is sent
        // before the seats are marked gone, because send skips such seats.
        if (id == 0) {
            sendBoth(
                Json{{"type", "error"}, {"text", "The game could not be started. Try again."}});
            phase_ = Phase::over;
            for (Seat& seat : seats_) seat.gone = true;
            watchedGameEnded();
            d_.links.playingChanged();
            return;
        }
        gameId_ = id;
        phase_ = Phase::playing;
        onStored();
    });
}

// The side to move's time counts only while a game is on and both players
// are here: an absent player's outage is charged to nobody.
void Room::startTurn(std::int64_t extraDelayMs) {
    // The old timer goes first, so only one turn timer is live however often this is called.
    // Callers need not ask whether play can go on: if it cannot, the turn simply stays uncounted.
    d_.clock.cancel(turnTimer_);
    turnTimer_ = 0;
    counting_ = false;
    if (phase_ != Phase::playing || !bothPresent() || paused_) return;
    counting_ = true;
    // The start of the turn may lie in the future. With 3000 ms of start grace and 60000 ms left,
    // the timer is set for 63000 ms, and a move after 5000 ms is charged 2000.
    turnStartedAt_ = d_.clock.nowMs() + extraDelayMs;
    if (clockGame()) {
        turnTimer_ = d_.clock.after(extraDelayMs + remaining_[turn()], [this] { flagFell(); });
    } else if (speedGame()) {
        turnTimer_ =
            d_.clock.after(extraDelayMs + d_.settings.speedTurnMs, [this] { speedTurnRanOut(); });
    }
}

// Charges the running turn to the side to move; answers the time it took.
std::int64_t Room::stopTurn() {
    d_.clock.cancel(turnTimer_);
    turnTimer_ = 0;
    // A second stop finds counting_ cleared and charges nothing. That lets endGame call this again
    // after a move has already stopped its own turn.
    if (!counting_) return 0;
    counting_ = false;
    const std::int64_t elapsed = std::max<std::int64_t>(0, d_.clock.nowMs() - turnStartedAt_);
    if (clockGame()) remaining_[turn()] = std::max<std::int64_t>(0, remaining_[turn()] - elapsed);
    return elapsed;
}

// Charges the turn first and then looks at what is left. If the timer fires 5 ms too soon, those 5
// ms remain and the turn is started again for them; at 0 the other side wins.
void Room::flagFell() {
    turnTimer_ = 0;
    const int side = turn();
    stopTurn();
    sendEveryone(clockUpdate());
    if (remaining_[side] > 0) {
        startTurn(0);  // the timer woke early
        return;
    }
    endGame(1 - side, "timeout");
}

void Room::speedTurnRanOut() {
    turnTimer_ = 0;
    skip(turn());
}

// Adds an accepted action to the history and hands it to the ledger. Callers stop the clock and
// apply the action first, so the progress written with it has the charged time and matches the new
// position.
void Room::record(const MoveRow& action) {
    history_.push_back(action);
    lastActor_ = seatOfSide(action.player);
    // Raised before the callers send anything, so the relay of this action waits for its write.
    // With two writes under way the first callback brings the count to 1 and the queue stays shut;
    // the second opens it.
    ++unstored_;
    std::weak_ptr<bool> alive = alive_;
    d_.ledger.recordAction(gameId_, ++plies_, action, progress(), [this, alive] {
        if (alive.expired()) return;
        if (--unstored_ == 0) releaseHeld();
    });
}

// ------------------------------------------------------------ actions

void Room::move(int seat, const Json& message) {
    if (phase_ != Phase::playing) return refuse(seat, "No game is in progress.");
    if (paused_) return refuse(seat, kPausedRefusal);
    const std::optional<std::string> from = textField(message, "from");
    const std::optional<std::string> to = textField(message, "to");
    if (!from || !to) return refuse(seat, "A move needs a from and a to node.");
    // The seat number doubles as the engine's side, and a move out of turn is refused here. The
    // clock has not been touched yet, so a refused move costs nothing but the time that goes on
    // running.
    if (auto why = board_.checkMove(static_cast<zorvan::Side>(seat), *from, *to)) {
        return refuse(seat, *why);
    }
    // Stopped before the move is applied: stopTurn charges the side that turn() names, and that
    // must still be the mover.
    const std::int64_t elapsed = stopTurn();
    board_.applyMove(*from, *to);
    record({"move", *from, *to, "", sideName(seat), elapsed});
    const Json relayed{
        {"type", "game_move"}, {"from", *from}, {"to", *to}, {"player", sideName(seat)}};
    send(1 - seat, relayed);
    sendWatchers(relayed);
    if (clockGame()) sendEveryone(clockUpdate());
    // A deciding move starts no further turn. Its relay was sent first, so the players see the
    // move before the result.
    if (const auto decided = board_.outcome()) {
        return endGame(static_cast<int>(decided->winner), decided->reason);
    }
    startTurn(0);
}

void Room::pass(int seat, const Json& message) {
    if (phase_ != Phase::playing) return refuse(seat, "No game is in progress.");
    if (paused_) return refuse(seat, kPausedRefusal);
    const std::optional<std::string> from = textField(message, "from");
    const std::optional<std::string> to = textField(message, "to");
    if (!from || !to) return refuse(seat, "A pass needs a from and a to node.");
    // A missing or null which means both Relicors. The resolved word is what gets recorded and
    // relayed, so a restart replays the same choice.
    std::string which = "both";
    if (auto it = message.find("which"); it != message.end() && !it->is_null()) {
        if (!it->is_string()) return refuse(seat, "Unknown Relicor choice.");
        which = it->get<std::string>();
    }
    if (auto why = board_.checkPass(static_cast<zorvan::Side>(seat), *from, *to, which)) {
        return refuse(seat, *why);
    }
    const std::int64_t elapsed = stopTurn();
    board_.applyPass(*from, *to, which);
    record({"pass", *from, *to, which, sideName(seat), elapsed});
    const Json relayed{{"type", "game_pass"},
                       {"from", *from},
                       {"to", *to},
                       {"which", which},
                       {"player", sideName(seat)}};
    send(1 - seat, relayed);
    sendWatchers(relayed);
    if (clockGame()) sendEveryone(clockUpdate());
    if (const auto decided = board_.outcome()) {
        return endGame(static_cast<int>(decided->winner), decided->reason);
    }
    startTurn(0);
}

// Passes the turn on without a move; both callers give the seat that is to move. The row is stored
// with empty nodes so a restart can repeat the skip. Unlike a move it is sent to both players,
// since the server may have decided it.
void Room::skip(int seat) {
    const std::int64_t elapsed = stopTurn();
    board_.skip();
    record({"skip", "", "", "", sideName(seat), elapsed});
    sendEveryone(Json{{"type", "game_skip_turn"}, {"player", sideName(seat)}});
    startTurn(0);
}

// A client says its Speed turn ran out: believed only when the server's own
// countdown agrees (give or take timer jitter).
void Room::skipClaim(int seat) {
    // With a turn of 6000 ms and a tolerance of 300, a claim counts from 5700 ms on. One that
    // comes after the server's own timer has skipped finds the other side to move and is ignored,
    // so a turn is not skipped twice.
    const bool due =
        speedGame() && phase_ == Phase::playing && counting_ && turn() == seat &&
        d_.clock.nowMs() >= turnStartedAt_ + d_.settings.speedTurnMs - d_.settings.skipToleranceMs;
    if (!due) {
        logLine("play", "game " + std::to_string(gameId_) + ": ignored an early skip claim by " +
                            seats_[seat].player.name);
        return;
    }
    skip(seat);
}

// A client's report never changes a result. One that agrees with the last stored result may add
// its game string; any other is only logged.
void Room::reportedOver(int seat, const Json& message) {
    std::string winner = textField(message, "winner").value_or("");
    // Unknown words become a question mark, which can equal no result and keeps the client's own
    // text out of the log line.
    if (winner != "player1" && winner != "player2" && winner != "draw") winner = "?";
    // A report without a game number is taken to mean the current game.
    const long long game = integerField(message, "gameNum").value_or(gameNum_);
    if (game == lastResultGame_ && winner == lastResult_) return keepZaan(message);
    {
        logLine("play", "game " + std::to_string(gameId_) + ": " + seats_[seat].player.name +
                            " reported winner " + winner + " for game " + std::to_string(game) +
                            "; the server's result stands");
    }
}

// The game string is the clients' (the server keeps the structured moves):
// the first one sent with a report that agrees with the result is kept.
void Room::keepZaan(const Json& message) {
    const std::optional<std::string> zaan = textField(message, "zaan");
    constexpr std::size_t kMaxZaanBytes = 16 * 1024;
    // Nothing is kept before a first result exists, after one string was taken, or when the text
    // is empty or above 16384 bytes.
    if (zaanKept_ || lastResultId_ == 0 || !zaan || zaan->empty() || zaan->size() > kMaxZaanBytes) {
        return;
    }
    // the notation is plain text; anything else is not a game string
    for (const unsigned char c : *zaan) {
        // Only printable ASCII passes. A single line break is enough to refuse the whole string,
        // and a later report may still supply one, as zaanKept_ is not set yet.
        if (c < 0x20 || c > 0x7e) return;
    }
    zaanKept_ = true;
    d_.ledger.keepZaan(lastResultId_, *zaan);
}

void Room::surrender(int seat, const Json& message) {
    if (phase_ != Phase::playing) return refuse(seat, "No game is in progress.");
    if (paused_) return refuse(seat, kPausedRefusal);
    // Only the exact word round gives up a single game; a missing or unknown scope gives up the
    // match.
    const std::string scope =
        textField(message, "scope").value_or("") == "round" ? "round" : "match";
    // A wrong winner in the message is logged and otherwise ignored: the opponent of the one who
    // surrenders wins.
    if (auto claimed = textField(message, "winner"); claimed && *claimed != sideName(1 - seat)) {
        logLine("play", "game " + std::to_string(gameId_) + ": a surrender named the wrong winner");
    }
    const Json surrendered{{"type", "opponent_surrendered"},
                           {"surrenderer", seats_[seat].player.name},
                           {"scope", scope}};
    // ended first: the news waits with the result until it is written
    endGame(1 - seat, "surrender", scope == "match");
    send(1 - seat, surrendered);
    sendWatchers(surrendered);
    // Has to follow endGame, which sets lastResultId_ to this game and opens the slot for its
    // string.
    keepZaan(message);
}

void Room::proposeDraw(int seat) {
    if (phase_ != Phase::playing) return refuse(seat, "No game is in progress.");
    if (paused_) return refuse(seat, kPausedRefusal);
    const std::int64_t now = d_.clock.nowMs();
    Seat& me = seats_[seat];
    // The wait is rounded up to whole seconds: an offer made 12500 ms ago under a 60000 ms
    // cooldown leaves 47500, shown as 48s.
    if (me.lastDrawOfferAt >= 0 && now - me.lastDrawOfferAt < d_.settings.drawCooldownMs) {
        const std::int64_t left = me.lastDrawOfferAt + d_.settings.drawCooldownMs - now;
        return refuse(seat,
                      "You can offer another draw in " + std::to_string((left + 999) / 1000) + "s");
    }
    // An offer made while the opponent's is still open counts as accepting it.
    if (drawOfferBy_ == 1 - seat && now - drawOfferAt_ <= d_.settings.offerWindowMs) {
        return endGame(-1, "draw");  // the offers crossed
    }
    me.lastDrawOfferAt = now;
    drawOfferBy_ = seat;
    drawOfferAt_ = now;
    send(1 - seat, Json{{"type", "draw_offered"}});
}

// An offer can be accepted as long as it is no older than offerWindowMs. No timer clears a lapsed
// one; its age is checked when somebody answers.
void Room::acceptDraw(int seat) {
    const bool open = phase_ == Phase::playing && drawOfferBy_ == 1 - seat &&
                      d_.clock.nowMs() - drawOfferAt_ <= d_.settings.offerWindowMs;
    if (!open) return refuse(seat, "There is no draw offer to accept.");
    if (paused_) return refuse(seat, kPausedRefusal);
    endGame(-1, "draw");
}

// Declining something that was not offered is ignored without an error. The cooldown of the one
// who offered goes on, because lastDrawOfferAt stays.
void Room::declineDraw(int seat) {
    if (drawOfferBy_ != 1 - seat) return;
    drawOfferBy_ = -1;
    send(1 - seat, Json{{"type", "draw_declined"}});
}

// Asks for a rematch, or starts it when the opponent's request is still open. The later of two
// requests replaces the stored one, so there is at most one to answer.
void Room::retry(int seat) {
    if (phase_ != Phase::over)
        return refuse(seat, "A rematch can be asked for once the match is over.");
    if (seats_[1 - seat].gone) return refuse(seat, "Your opponent has left the game.");
    if (retryBy_ == 1 - seat && d_.clock.nowMs() - retryAt_ <= d_.settings.offerWindowMs) {
        return rematch();  // the requests crossed
    }
    retryBy_ = seat;
    retryAt_ = d_.clock.nowMs();
    send(1 - seat, Json{{"type", "retry_request"}});
}

// The opponent must still be there as well as the request being in time, because a rematch uses
// the same two seats again.
void Room::retryAccept(int seat) {
    const bool open = phase_ == Phase::over && retryBy_ == 1 - seat && !seats_[1 - seat].gone &&
                      d_.clock.nowMs() - retryAt_ <= d_.settings.offerWindowMs;
    if (!open) return refuse(seat, "There is no rematch request to accept.");
    rematch();
}

void Room::retryDecline(int seat) {
    if (retryBy_ != 1 - seat) return;
    retryBy_ = -1;
    send(1 - seat, Json{{"type", "retry_declined"}});
}

// Leaving a live match loses it; the room stays for whoever is left.
void Room::leave(int seat) {
    if (seats_[seat].gone) return;
    // Leaving during play gives the opponent the whole match, not just this game. Between games
    // there is no running game to lose, so only the next one is called off.
    if (phase_ == Phase::playing) {
        endGame(1 - seat, "opponent_disconnected", true);
    } else if (phase_ != Phase::over) {
        d_.clock.cancel(nextGameTimer_);
        nextGameTimer_ = 0;
        phase_ = Phase::over;
    }
    d_.clock.cancel(seats_[seat].grace);
    // Comes after endGame, so the result is settled while both seats are still filled. leave and
    // seatGone then tell those who remain.
    seatGone(seat);
    if (retryBy_ >= 0) retryBy_ = -1;
    send(1 - seat, Json{{"type", "opponent_left"}});
    d_.links.playingChanged();
}

void Room::graceRanOut(int seat) {
    seats_[seat].grace = 0;
    // A player who is back, or whose seat is already given up, has nothing to lose here.
    if (seats_[seat].present || seats_[seat].gone) return;
    const int other = 1 - seat;
    // When both are absent, the first grace to run out ends the game for both. Awarding a win
    // would favor whoever dropped out a little later.
    if (!seats_[other].present && !seats_[other].gone) return abandon();
    logLine("play", seats_[seat].player.name + " did not come back in time");
    if (phase_ == Phase::playing) {
        endGame(other, "opponent_disconnected", true);
    } else if (phase_ != Phase::over) {
        d_.clock.cancel(nextGameTimer_);
        nextGameTimer_ = 0;
        phase_ = Phase::over;
    }
    seatGone(seat);
    d_.links.playingChanged();
}

// Nobody came back: the game ends without a result and the room closes.
void Room::abandon() {
    logLine("play", "game " + std::to_string(gameId_) + " abandoned: neither player came back");
    stopTurn();
    // Only a running game with an id has a row to close. The fields left out keep their defaults,
    // so ranked stays false and even a ranked game changes no rating.
    if (phase_ == Phase::playing && gameId_ != 0) {
        d_.ledger.endGame({gameId_, "", "abandoned", d_.clock.nowMs()}, {});
    }
    phase_ = Phase::over;
    for (Seat& seat : seats_) {
        d_.clock.cancel(seat.grace);
        seat.gone = true;
    }
    watchedGameEnded();
    d_.links.playingChanged();
}

// ------------------------------------------------------------ results

void Room::endGame(int winner, const std::string& reason, bool wholeMatch) {
    stopTurn();
    drawOfferBy_ = -1;
    if (winner >= 0) {
        ++wins_[winner];
        // After a draw lastWinner_ keeps the earlier winner, for a rematch to start with, while
        // lastGameWinner_ becomes -1 and makes nextGame switch the starter.
        lastWinner_ = winner;
    } else {
        ++draws_;
    }
    lastGameWinner_ = winner;
    // More than half of the games: a match of 5 needs 5 / 2 + 1 = 3 wins, a match of 1 needs one.
    // Draws can keep both sides below that, so the match is also complete once its last game has
    // been played.
    const int needed = matchLength_ / 2 + 1;
    const bool complete =
        wholeMatch || wins_[0] >= needed || wins_[1] >= needed || gameNum_ >= matchLength_;
    phase_ = complete ? Phase::over : Phase::between;
    // Kept to compare with the clients' reports, which may come in later. Clearing zaanKept_ lets
    // this game take a string of its own.
    lastResult_ = winner >= 0 ? sideName(winner) : "draw";
    lastResultGame_ = gameNum_;
    lastResultId_ = gameId_;
    zaanKept_ = false;
    const std::int64_t now = d_.clock.nowMs();
    logLine("play", "game " + std::to_string(gameId_) + " ended: " + lastResult_ + " by " + reason);

    Json over{{"type", "game_over"},     {"winner", lastResult_},     {"reason", reason},
              {"gameNum", gameNum_},     {"matchComplete", complete}, {"matchWinsP1", wins_[0]},
              {"matchWinsP2", wins_[1]}, {"matchDraws", draws_}};
    // Only a loss on time reports material, counted on the final board.
    if (reason == "timeout") {
        over["scores"] = {{"player1", board_.material(zorvan::Side::Player1)},
                          {"player2", board_.material(zorvan::Side::Player2)}};
    }
    GameEnd end;
    end.gameId = gameId_;
    end.winner = lastResult_;
    end.reason = storedReason(reason);
    end.endedAt = now;
    end.ranked = ranked_;
    end.player1Id = seats_[0].player.accountId;
    end.player2Id = seats_[1].player.accountId;
    end.player1Score = winner == 0 ? 1.0 : winner == 1 ? 0.0 : 0.5;
    // no one hears of the result, nor of anything after it, before it is written
    ++unstored_;
    std::weak_ptr<bool> alive = alive_;
    d_.ledger.endGame(
        end, [this, alive, over = std::move(over), complete](const RatingAnswer& a) mutable {
            if (alive.expired() || !*alive.lock()) return;
            // Lowered and released first, so moves that were waiting reach the players before the
            // rating changes and the result that follow.
            if (--unstored_ == 0) releaseHeld();
            if (a.ok) {
                const RatingResult* results[2] = {&a.player1, &a.player2};
                for (int i = 0; i < 2; ++i) {
                    const RatingResult& r = *results[i];
                    seats_[i].player.rating = r.newRating;
                    // Adds up over the match: a gain of 10 and then a loss of 8 show as 2. The
                    // seat takes the new rating too, so later messages carry it.
                    eloDelta_[i] += r.newRating - r.oldRating;
                    send(i, Json{{"type", "rating_change"},
                                 {"oldRating", r.oldRating},
                                 {"newRating", r.newRating},
                                 {"delta", r.newRating - r.oldRating}});
                }
                over["p1Rating"] = a.player1.newRating;
                over["p2Rating"] = a.player2.newRating;
                over["p1EloDelta"] = eloDelta_[0];
                over["p2EloDelta"] = eloDelta_[1];
            }
            announceEnd(std::move(over), complete);
        });
}

void Room::announceEnd(Json over, bool complete) {
    // Saved again here because the totals now include this game's rating changes, which were not
    // known when the result was written.
    d_.ledger.saveProgress(gameId_, progress());
    sendEveryone(over);
    if (complete) {
        watchedGameEnded();
        d_.links.playingChanged();
        return;
    }
    // Looked up again instead of relying on complete alone: a player may have left while the
    // result was being written, and then no next game may start.
    if (phase_ == Phase::between) {
        nextGameTimer_ = d_.clock.after(d_.settings.nextGamePauseMs, [this] { nextGame(); });
    }
}

void Room::nextGame() {
    nextGameTimer_ = 0;
    ++gameNum_;
    // The winner of the last game starts the next. After a draw the other side does: if player1
    // started the drawn game, 1 - 0 gives player2.
    const int starter = lastGameWinner_ >= 0 ? lastGameWinner_ : 1 - starter_;
    newGame(starter, [this] {
        d_.links.playingChanged();  // the user list shows the new game's id
        sendEveryone(Json{{"type", "match_next_game"},
                          {"gameId", gameId_},
                          {"gameNum", gameNum_},
                          {"matchLength", matchLength_},
                          {"matchWinsP1", wins_[0]},
                          {"matchWinsP2", wins_[1]},
                          {"matchDraws", draws_},
                          {"starter", sideName(starter_)},
                          {"p1RemainingMs", remaining_[0]},
                          {"p2RemainingMs", remaining_[1]}});
        startTurn(d_.settings.startGraceMs);
    });
}

// Starts a new match in the same room with the same seats. Tallies and rating totals go back to
// zero, while lastWinner_ survives to choose the starter, or player1 when no game has had a
// winner.
void Room::rematch() {
    retryBy_ = -1;
    gameNum_ = 1;
    wins_[0] = wins_[1] = draws_ = 0;
    eloDelta_[0] = eloDelta_[1] = 0;
    lastGameWinner_ = -1;
    matchKey_ = std::to_string(d_.clock.nowMs()) + "-" + std::to_string(d_.random(1u << 30));
    const int starter = lastWinner_ >= 0 ? lastWinner_ : 0;
    // Cleared so that the spectators can be told of an ending again when this match is over.
    endedSent_ = false;
    newGame(starter, [this] {
        sendEveryone(
            Json{{"type", "retry_start"},
                 {"gameId", gameId_},
                 {"lastWinner", lastWinner_ >= 0 ? Json(sideName(lastWinner_)) : Json(nullptr)},
                 {"starter", sideName(starter_)},
                 {"matchLength", matchLength_},
                 {"clock", clockSec_},
                 {"p1RemainingMs", remaining_[0]},
                 {"p2RemainingMs", remaining_[1]}});
        startTurn(d_.settings.startGraceMs);
        d_.links.playingChanged();
    });
}

// ------------------------------------------------------------ spectators

bool Room::running() const {
    // The pause between two games still counts as running, so a match does not drop out of view
    // there. A game still being stored does not count.
    return (phase_ == Phase::playing || phase_ == Phase::between) && !closed();
}

void Room::seatGone(int seat) {
    // Set before closed() is asked, so that the answer already takes this seat into account.
    seats_[seat].gone = true;
    sendWatchers(Json{
        {"type", "player_left"}, {"role", sideName(seat)}, {"name", seats_[seat].player.name}});
    if (closed()) watchedGameEnded();
}

void Room::watchedGameEnded() {
    // Several endings lead here, such as a finished match followed by both players leaving. The
    // flag lets only the first one send the message, until a rematch resets it.
    if (endedSent_) return;
    endedSent_ = true;
    sendWatchers(Json{{"type", "watched_game_ended"}});
}

// The spectator's board is built from this: the history from the first
// mover, each side's clock as it stood when the running turn began, and when
// that turn began on the server's clock.
Json Room::watchStart() const {
    // The stored clocks are sent, not the live ones, because the viewer subtracts the running turn
    // itself. With 60000 ms stored and turnStartedAt 4000 ms before serverNow, it shows 56000. A
    // turnStartedAt of 0 means that no time is running.
    const bool timed = clockGame();
    return Json{{"type", "watch_start"},
                {"gameId", gameId_},
                {"names", Json::array({seats_[0].player.name, seats_[1].player.name})},
                {"spectators", spectators_.count()},
                {"spectatorNames", spectators_.names()},
                {"started", phase_ != Phase::starting},
                {"starter", sideName(starter_)},
                {"moveHistory", moveHistoryJson(history_)},
                {"gameMode", mode_},
                {"isBotGame", false},
                {"isRanked", ranked_},
                {"matchLength", matchLength_},
                {"gameNum", gameNum_},
                {"matchWinsP1", wins_[0]},
                {"matchWinsP2", wins_[1]},
                {"matchDraws", draws_},
                {"clock", clockSec_},
                {"p1RemainingMs", timed ? remaining_[0] : 0},
                {"p2RemainingMs", timed ? remaining_[1] : 0},
                {"turnStartedAt", counting_ ? turnStartedAt_ : 0},
                {"serverNow", d_.clock.nowMs()},
                {"currentTurn", sideName(turn())},
                {"player1Id", seats_[0].player.accountId},
                {"player2Id", seats_[1].player.accountId},
                {"player1AvatarId", avatarJson(seats_[0].player.avatarId)},
                {"player2AvatarId", avatarJson(seats_[1].player.avatarId)}};
}

void Room::addSpectator(std::int64_t accountId, const std::string& name) {
    spectators_.add(accountId, name);
    // The snapshot is taken now but delivered in queue order, so it cannot reveal an action that
    // is still being written. The count that follows reaches the newcomer too.
    held([this, accountId, start = watchStart()] { d_.links.sendTo(accountId, start); });
    sendEveryone(spectators_.countMessage(name));
}

void Room::removeSpectator(std::int64_t accountId) {
    // Read before the removal, which takes the name away. An account that was not watching causes
    // no message.
    const std::string name = spectators_.nameOf(accountId);
    if (!spectators_.remove(accountId)) return;
    sendEveryone(spectators_.countMessage({}, name));
}

// The sender is not singled out, so a line comes back to whoever wrote it. Like other messages it
// waits behind an action still being written.
void Room::chat(std::int64_t, const Json& line) {
    sendEveryone(line);
}

// ------------------------------------------------------------ entry points

void Room::received(std::int64_t accountId, const std::string& type, const Json& message) {
    // Accounts without a live seat, spectators among them, are dropped here, so the handlers can
    // rely on a seat of 0 or 1.
    const int seat = seatOf(accountId);
    if (seat < 0) return;
    if (type == "game_move") return move(seat, message);
    if (type == "game_pass") return pass(seat, message);
    if (type == "game_skip_turn") return skipClaim(seat);
    if (type == "game_over") return reportedOver(seat, message);
    if (type == "surrender") return surrender(seat, message);
    if (type == "propose_draw") return proposeDraw(seat);
    if (type == "accept_draw") return acceptDraw(seat);
    if (type == "decline_draw") return declineDraw(seat);
    if (type == "retry") return retry(seat);
    if (type == "retry_accept") return retryAccept(seat);
    if (type == "retry_decline") return retryDecline(seat);
    if (type == "leave_game") return leave(seat);
    // The server draws the first mover itself, so a client's choice is logged and has no effect.
    if (type == "game_start_turn") {
        logLine("play", "game " + std::to_string(gameId_) + ": ignored a first mover sent by " +
                            seats_[seat].player.name);
    }
}

// Puts a returning player back in their seat and sends the whole game. Once the match is over
// there is nothing to resume.
void Room::joined(std::int64_t accountId) {
    const int seat = seatOf(accountId);
    if (seat < 0 || phase_ == Phase::over) return;
    Seat& me = seats_[seat];
    const Seat& other = seats_[1 - seat];
    if (me.present) {
        // a new socket took over from an old one that has not closed yet
        send(seat, gameResume(seat));
        if (clockGame()) send(seat, clockUpdate());
        return;
    }
    // Set before startTurn below, which starts the clock only when both seats are present.
    me.present = true;
    d_.clock.cancel(me.grace);
    me.grace = 0;
    send(seat, gameResume(seat));
    // The opponent may be away as well. The returning player is told how much of that grace is
    // left, not the full length.
    if (!other.present) {
        send(seat,
             Json{{"type", "opponent_disconnected"},
                  {"name", other.player.name},
                  {"graceMs", std::max<std::int64_t>(0, other.graceEndsAt - d_.clock.nowMs())}});
    } else {
        send(1 - seat, Json{{"type", "opponent_reconnected"}});
    }
    startTurn(0);
    if (clockGame()) sendEveryone(clockUpdate());
}

void Room::left(std::int64_t accountId) {
    const int seat = seatOf(accountId);
    if (seat < 0) return;
    // After the match a lost connection counts as leaving at once, since there is no game to come
    // back to.
    if (phase_ == Phase::over) return leave(seat);
    Seat& me = seats_[seat];
    if (!me.present) return;
    // The turn is charged up to this moment and then halted, before the progress is saved. Left
    // running, the clock would go on during the absence.
    stopTurn();
    me.present = false;
    // An open draw offer ends with the disconnection, whichever player made it.
    drawOfferBy_ = -1;
    if (phase_ == Phase::playing) d_.ledger.saveProgress(gameId_, progress());
    send(1 - seat, Json{{"type", "opponent_disconnected"},
                        {"name", me.player.name},
                        {"graceMs", d_.settings.graceMs}});
    me.graceEndsAt = d_.clock.nowMs() + d_.settings.graceMs;
    me.grace = d_.clock.after(d_.settings.graceMs, [this, seat] { graceRanOut(seat); });
}

// Charges the running turn and saves the clocks, but gives the game no result. It stays unfinished
// in the ledger, which is what lets a restart pick it up.
void Room::shutdown() {
    if (phase_ != Phase::playing) return;
    stopTurn();
    d_.ledger.saveProgress(gameId_, progress());
}

void Room::storageStalled(bool stalled) {
    // A repeated report changes nothing, so players are not told twice and a running turn is not
    // restarted.
    if (stalled == paused_) return;
    paused_ = stalled;
    if (stalled) {
        // The time used so far is charged, and the wait for the ledger is not.
        stopTurn();
        // said at once, ahead of what waits for the write
        const Json paused{{"type", "game_paused"}, {"text", kPausedText}};
        for (const Seat& seat : seats_) {
            if (!seat.gone) d_.links.sendTo(seat.player.accountId, paused);
        }
        spectators_.sendTo(spectators_.ids(), paused);
        // The one who acted last may already see that move on their own board, while its relay to
        // the others is still held back.
        if (lastActor_ >= 0 && !seats_[lastActor_].gone) {
            d_.links.sendTo(seats_[lastActor_].player.accountId,
                            Json{{"type", "error"},
                                 {"text", "Your last move is not saved yet, so the game waits."}});
        }
        return;
    }
    // Queued like any other message, so it comes after the moves that were waiting for the write.
    sendEveryone(Json{{"type", "game_resumed"}});
    // paused_ is already false, or startTurn would refuse. A Clock game goes on with the time
    // left, while a Speed turn gets its full length again.
    startTurn(0);
    if (clockGame() && phase_ == Phase::playing) sendEveryone(clockUpdate());
}

// Between two games this is still the id of the one just played, as gameId_ changes only once the
// next is stored.
std::optional<std::int64_t> Room::gameOf(std::int64_t accountId) const {
    if (seatOf(accountId) < 0 || phase_ == Phase::over) return std::nullopt;
    return gameId_;
}

}  // namespace zorvan::server
