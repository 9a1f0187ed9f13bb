// One game room: two players and their match (one game or a best-of-N,
// then rematches), played under the server's rules and clocks. The room is
// the authority on turns, first movers, clocks and results; what a client
// claims about them is checked or ignored. Runs on the lobby thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json_fields.h"
#include "lobby/play_rooms.h"
#include "play/game_board.h"
#include "play/game_ledger.h"
#include "play/play_clock.h"
#include "play/play_settings.h"
#include "play/watchers.h"

namespace zorvan::server {

// Draws a number below `bound`.
using RandomBelow = std::function<std::uint32_t(std::uint32_t bound)>;

struct RoomDeps {
    PlayerLinks& links;
    PlayClock& clock;
    GameLedger& ledger;
    const PlaySettings& settings;
    RandomBelow random;
};

class Room final : public Watchable {
  public:
    // A new match: the room draws the sides and the first mover.
    Room(RoomDeps deps, const MatchSetup& setup);
    // A game picked up after a restart; both players are away until they
    // reconnect, each with a grace window.
    Room(RoomDeps deps, const RestoredGame& restored);
    ~Room() override;
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    // Stores the game and tells the players (a new match), or opens the
    // grace windows (a restored one).
    void start();

    void received(std::int64_t accountId, const std::string& type, const Json& message);
    void joined(std::int64_t accountId);
    void left(std::int64_t accountId);
    // The server stops: clocks are charged up to now and saved.
    void shutdown();
    // The database stopped taking this game's writes (true), or took them
    // again (false): the game waits, clocks stopped, and says so.
    void storageStalled(bool stalled);

    // The live game of a seated player whose match is not over.
    std::optional<std::int64_t> gameOf(std::int64_t accountId) const;
    bool seated(std::int64_t accountId) const { return seatOf(accountId) >= 0; }
    // Both players have left: the room can go.
    bool closed() const { return seats_[0].gone && seats_[1].gone; }

    // Watchable
    std::int64_t currentGameId() const override { return gameId_; }
    bool running() const override;
    void addSpectator(std::int64_t accountId, const std::string& name) override;
    void removeSpectator(std::int64_t accountId) override;
    void chat(std::int64_t fromAccount, const Json& line) override;

  private:
    void releaseHeld();
    enum class Phase { starting, playing, between, over };
    struct Seat {
        MatchPlayer player;
        bool present = true;
        bool gone = false;  // left the room for good
        TimerId grace = 0;
        std::int64_t graceEndsAt = 0;
        std::int64_t lastDrawOfferAt = -1;
    };

    int seatOf(std::int64_t accountId) const;
    void send(int seat, const Json& message);
    void sendBoth(const Json& message);
    // to every spectator (as they are now), in order with the players' messages
    void sendWatchers(const Json& message);
    void sendEveryone(const Json& message);
    void held(std::function<void()> delivery);
    // The seat leaves the room for good; its spectators hear of it.
    void seatGone(int seat);
    void watchedGameEnded();
    Json watchStart() const;
    void refuse(int seat, const std::string& text);

    bool clockGame() const { return mode_ == "clock" && clockSec_ > 0; }
    bool speedGame() const { return mode_ == "speed"; }
    bool bothPresent() const { return seats_[0].present && seats_[1].present; }
    int turn() const;
    std::int64_t liveRemaining(int seat) const;
    GameProgress progress() const;
    Json clockUpdate() const;
    Json gameStart(int seat) const;
    Json gameResume(int seat) const;

    void newGame(int starter, std::function<void()> onStored);
    void startTurn(std::int64_t extraDelayMs);
    std::int64_t stopTurn();
    void flagFell();
    void speedTurnRanOut();
    void record(const MoveRow& action);

    void move(int seat, const Json& message);
    void pass(int seat, const Json& message);
    void skip(int seat);
    void skipClaim(int seat);
    void reportedOver(int seat, const Json& message);
    void keepZaan(const Json& message);
    void surrender(int seat, const Json& message);
    void proposeDraw(int seat);
    void acceptDraw(int seat);
    void declineDraw(int seat);
    void retry(int seat);
    void retryAccept(int seat);
    void retryDecline(int seat);
    void leave(int seat);
    void graceRanOut(int seat);

    // winner -1 is a draw; `wholeMatch` ends the match with this game.
    void endGame(int winner, const std::string& reason, bool wholeMatch = false);
    void announceEnd(Json over, bool complete);
    void nextGame();
    void rematch();
    void abandon();

    RoomDeps d_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // messages waiting for an accepted action to be written
    std::deque<std::function<void()>> held_;
    int unstored_ = 0;
    Seat seats_[2];  // player1, player2
    std::string mode_;
    int clockSec_ = 0, matchLength_ = 1;
    bool ranked_ = false;
    bool restored_ = false;
    bool paused_ = false;  // waiting for the database
    int lastActor_ = -1;   // the seat of the last recorded action

    Phase phase_ = Phase::starting;
    int gameNum_ = 1, wins_[2] = {0, 0}, draws_ = 0, eloDelta_[2] = {0, 0};
    int lastWinner_ = -1;      // the last game won in this room, for rematches
    int lastGameWinner_ = -1;  // the previous game's winner (-1 drawn)
    std::string matchKey_;
    std::string lastResult_;  // the server's winner of the game just ended
    int lastResultGame_ = 0;
    std::int64_t lastResultId_ = 0;  // the stored game it ended
    bool zaanKept_ = false;
    Spectators spectators_;
    bool endedSent_ = false;  // the spectators were told the match is over

    std::int64_t gameId_ = 0;
    GameBoard board_;
    int starter_ = 0;
    std::vector<MoveRow> history_;
    int plies_ = 0;  // rows stored for this game (a restored game may hold rows it skipped)
    std::int64_t remaining_[2] = {0, 0};
    bool counting_ = false;
    std::int64_t turnStartedAt_ = 0;
    TimerId turnTimer_ = 0, nextGameTimer_ = 0;
    int drawOfferBy_ = -1;
    std::int64_t drawOfferAt_ = 0;
    int retryBy_ = -1;
    std::int64_t retryAt_ = 0;
};

}  // namespace zorvan::server
