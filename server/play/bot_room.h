// A game against the bot, played on its player's own machine and relayed
// here so others can watch it. The room keeps the game on a board of its
// own under the engine's rules: a relayed action that is illegal or out of
// turn is ignored, so spectators only ever see a game that could be played.
// Bot games are neither rated nor stored. Runs on the lobby thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "json_fields.h"
#include "lobby/play_rooms.h"
#include "play/game_board.h"
#include "play/watchers.h"
#include "store/store.h"

namespace zorvan::server {

inline constexpr const char* kBotName = "ADA";

class BotRoom final : public Watchable {
  public:
    // `player` is the human, always player1; the bot is player2.
    BotRoom(PlayerLinks& links, std::function<std::int64_t()> now, std::int64_t gameId,
            MatchPlayer player);

    // bot_game_start_turn, bot_game_move, bot_game_pass, bot_game_over,
    // bot_game_retry from the player. Answers false when it was ignored.
    bool received(const std::string& type, const Json& message);
    // The player is gone: the spectators hear it and the room closes.
    void close();

    std::int64_t ownerId() const { return player_.accountId; }
    // Position and history, for tests and for the spectators' start.
    const GameBoard& board() const { return board_; }
    bool over() const { return over_; }

    // Watchable
    std::int64_t currentGameId() const override { return gameId_; }
    bool running() const override { return !closed_; }
    void addSpectator(std::int64_t accountId, const std::string& name) override;
    void removeSpectator(std::int64_t accountId) override;
    void chat(std::int64_t fromAccount, const Json& line) override;

  private:
    bool startTurn(const Json& message);
    bool move(const Json& message);
    bool pass(const Json& message);
    bool reportedOver(const Json& message);
    bool retry(const Json& message);
    // The relayed side must be the side to move (when it is named at all).
    bool moverClaimFits(const Json& message) const;
    void finish(int winner, const std::string& reason);
    void newGame(int starter);
    Json watchStart() const;

    PlayerLinks& links_;
    std::function<std::int64_t()> now_;
    std::int64_t gameId_;
    MatchPlayer player_;
    Spectators spectators_;
    GameBoard board_;
    std::vector<MoveRow> history_;
    bool started_ = false, over_ = false, closed_ = false;
    int starter_ = 0;
    int gameNum_ = 1, wins_[2] = {0, 0}, draws_ = 0;
    int lastWinner_ = -1;  // of the last decided game; -1 none or drawn
};

}  // namespace zorvan::server
