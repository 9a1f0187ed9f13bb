// Relayed bot games: the server keeps its own board of each one, passes on
// to spectators only actions the engine's rules allow on the side to move,
// and never rates or stores them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "movegen.h"
#include "node_id.h"
#include "play/rooms.h"
#include "play_fixtures.h"

namespace zorvan::server {
namespace {

using testing::FakeClock;
using testing::FakeLedger;
using testing::FakeLinks;

constexpr std::int64_t HUMAN = 7, WATCHER = 8, OTHER = 9;

class BotRelay : public ::testing::Test {
  protected:
    FakeClock clock;
    FakeLinks links;
    FakeLedger ledger;
    PlaySettings settings;
    std::unique_ptr<Rooms> rooms =
        std::make_unique<Rooms>(links, clock, ledger, settings, [](std::uint32_t) { return 0u; });
    zorvan::Board mirror;
    std::int64_t gameId = 0;

    void send(std::int64_t account, const Json& message) {
        rooms->received(account, message.value("type", ""), message);
    }

    // A bot game from `starter`, watched by WATCHER.
    void start(const char* starter = "player1") {
        send(HUMAN, {{"type", "start_bot_game"}, {"gameMode", "normal"}});
        gameId = links.last(HUMAN, "bot_game_registered")["gameId"].get<std::int64_t>();
        send(HUMAN, {{"type", "bot_game_start_turn"}, {"starter", starter}});
        send(WATCHER, {{"type", "watch_game"}, {"gameId", gameId}});
        mirror = zorvan::standard_setup(std::string(starter) == "player1" ? zorvan::Side::Player1
                                                                          : zorvan::Side::Player2);
    }

    // The first quiet move the engine lists for the side to move.
    zorvan::MoveCmd legal() const {
        for (const zorvan::MoveCmd& m :
             zorvan::get_all_moves_for_player(zorvan::GameState(mirror), mirror.to_move)) {
            if (m.kind == zorvan::MoveKind::Move && !m.capture) return m;
        }
        ADD_FAILURE() << "no quiet move";
        return {};
    }

    std::size_t relayed() const { return links.of(WATCHER, "game_move").size(); }
};

TEST_F(BotRelay, RegistersTheGameAndShowsItInTheUserList) {
    start();
    EXPECT_GE(gameId, Rooms::kFirstBotGameId) << "no stored game can have a bot game's id";
    EXPECT_EQ(rooms->botGameOf(HUMAN), gameId);
    EXPECT_FALSE(rooms->gameOf(HUMAN)) << "a bot game keeps no one from a challenge";
    EXPECT_EQ(rooms->watchedGameOf(WATCHER), gameId);
    const Json start = links.last(WATCHER, "watch_start");
    EXPECT_EQ(start["isBotGame"], true);
    EXPECT_EQ(start["names"], Json::array({"user7", "ADA"}));
    EXPECT_TRUE(start["player2Id"].is_null());
    EXPECT_EQ(links.last(HUMAN, "spectator_count")["count"], 1);
    EXPECT_TRUE(ledger.games.empty()) << "bot games are not stored";
}

TEST_F(BotRelay, RelaysLegalActionsAndIgnoresTheRest) {
    start("player2");
    const zorvan::MoveCmd good = legal();
    const std::string from = zorvan::sq_str(good.from), to = zorvan::sq_str(good.to);
    struct Case {
        const char* what;
        Json message;
    };
    const Case ignored[] = {
        {"out of turn",
         {{"type", "bot_game_move"}, {"from", from}, {"to", to}, {"player", "player1"}}},
        {"from an empty node", {{"type", "bot_game_move"}, {"from", "r2-s3"}, {"to", "r1-s3"}}},
        {"not a node", {{"type", "bot_game_move"}, {"from", "r9-s99"}, {"to", to}}},
        {"wrong field types", {{"type", "bot_game_move"}, {"from", 5}, {"to", Json::array()}}},
        {"a pass of a ship without a Relicor",
         {{"type", "bot_game_pass"}, {"from", from}, {"to", to}}},
        {"an unknown Relicor choice",
         {{"type", "bot_game_pass"}, {"from", from}, {"to", to}, {"which", 3}}},
        {"a retry of a live game", {{"type", "bot_game_retry"}, {"starter", "player1"}}},
        {"a second first mover", {{"type", "bot_game_start_turn"}, {"starter", "player1"}}},
    };
    send(HUMAN, {{"type", "bot_game_move"}, {"from", from}, {"to", to}, {"player", "player2"}});
    ASSERT_EQ(relayed(), 1u);
    EXPECT_EQ(links.last(WATCHER, "game_move")["player"], "player2");
    mirror = zorvan::apply_move(mirror, good.from, good.to);
    for (const Case& c : ignored) {
        send(HUMAN, c.message);
        EXPECT_EQ(relayed(), 1u) << c.what;
        EXPECT_TRUE(links.of(WATCHER, "game_pass").empty()) << c.what;
        EXPECT_TRUE(links.of(WATCHER, "retry_start").empty()) << c.what;
    }
    EXPECT_TRUE(links.of(WATCHER, "game_start_turn").empty()) << "the first mover stands";
    // the position did not move: player1's own legal move is still taken
    const zorvan::MoveCmd next = legal();
    send(HUMAN, {{"type", "bot_game_move"},
                 {"from", zorvan::sq_str(next.from)},
                 {"to", zorvan::sq_str(next.to)},
                 {"player", "player1"}});
    EXPECT_EQ(relayed(), 2u);
    const zorvan::Board expected = zorvan::apply_move(mirror, next.from, next.to);
    const zorvan::Board& kept = rooms->botRoomOf(HUMAN)->board().board();
    EXPECT_EQ(kept.to_move, expected.to_move);
    EXPECT_EQ(std::memcmp(kept.squares, expected.squares, sizeof kept.squares), 0);
}

TEST_F(BotRelay, ActionsOfSomeoneElseOrBeforeTheFirstMoverAreIgnored) {
    send(HUMAN, {{"type", "start_bot_game"}});
    gameId = links.last(HUMAN, "bot_game_registered")["gameId"].get<std::int64_t>();
    send(WATCHER, {{"type", "watch_game"}, {"gameId", gameId}});
    send(HUMAN, {{"type", "bot_game_move"}, {"from", "r4-s0"}, {"to", "r3-s0"}});
    send(OTHER, {{"type", "bot_game_start_turn"}, {"starter", "player1"}});
    EXPECT_TRUE(links.of(WATCHER, "game_move").empty());
    EXPECT_TRUE(links.of(WATCHER, "game_start_turn").empty());
    EXPECT_EQ(links.last(WATCHER, "watch_start")["started"], false);
}

TEST_F(BotRelay, AReportedResultAndTheNextGameFollowTheRules) {
    start("player1");
    send(HUMAN, {{"type", "bot_game_over"}, {"winner", "bishop"}});
    EXPECT_TRUE(links.of(WATCHER, "game_over").empty());
    send(HUMAN, {{"type", "bot_game_over"}, {"winner", "player2"}, {"zaan", "x"}});
    const Json over = links.last(WATCHER, "game_over");
    EXPECT_EQ(over["winner"], "player2");
    EXPECT_EQ(over["matchWinsP2"], 1);
    // the winner moves first in the next game, whatever the client says
    send(HUMAN, {{"type", "bot_game_retry"}, {"starter", "player1"}});
    const Json retry = links.last(WATCHER, "retry_start");
    EXPECT_EQ(retry["starter"], "player2");
    EXPECT_EQ(rooms->botRoomOf(HUMAN)->board().toMove(), zorvan::Side::Player2);
}

TEST_F(BotRelay, LeavingClosesTheRoomForItsSpectators) {
    start();
    send(HUMAN, {{"type", "leave_game"}});
    EXPECT_EQ(links.last(WATCHER, "player_left")["role"], "player1");
    EXPECT_EQ(links.of(WATCHER, "watched_game_ended").size(), 1u);
    EXPECT_FALSE(rooms->botGameOf(HUMAN));
    EXPECT_FALSE(rooms->watchedGameOf(WATCHER));
    send(WATCHER, {{"type", "watch_game"}, {"gameId", gameId}});
    EXPECT_EQ(links.last(WATCHER, "error")["text"], "That game is not running.");
}

TEST_F(BotRelay, ANewBotGameOrALostSocketEndsTheOldOne) {
    start();
    send(HUMAN, {{"type", "start_bot_game"}});
    EXPECT_EQ(links.of(WATCHER, "watched_game_ended").size(), 1u);
    EXPECT_NE(links.last(HUMAN, "bot_game_registered")["gameId"], gameId);
    rooms->left(HUMAN);
    EXPECT_FALSE(rooms->botGameOf(HUMAN));
}

TEST_F(BotRelay, ChatReachesTheOthersOfTheRoom) {
    start();
    const Json line{{"type", "game_chat"}, {"from", "user7"}, {"text", "hi"}, {"ts", 1}};
    EXPECT_TRUE(rooms->gameChat(HUMAN, line));
    EXPECT_EQ(links.of(WATCHER, "game_chat").size(), 1u);
    EXPECT_TRUE(links.of(HUMAN, "game_chat").empty()) << "the player shows its own line at once";
    EXPECT_TRUE(rooms->gameChat(WATCHER, line));
    EXPECT_EQ(links.of(HUMAN, "game_chat").size(), 1u);
    EXPECT_FALSE(rooms->gameChat(OTHER, line));
}

}  // namespace
}  // namespace zorvan::server
