// The game rooms under a hand-wound clock: every refused action leaves the
// game as it was, and the server alone decides turns, clocks and results.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>

#include "movegen.h"
#include "node_id.h"
#include "outcome.h"
#include "play/rooms.h"
#include "play_fixtures.h"

namespace zorvan::server {
namespace {

using testing::FakeClock;
using testing::FakeLedger;
using testing::FakeLinks;

constexpr std::int64_t ANN = 1, BO = 2;  // player1 and player2 unless the draw swaps them

struct Action {
    bool pass = false;
    std::string from, to;
};

// A legal quiet move of `side` in `b` (the first the engine lists), not of
// the ship on `keep`.
Action firstMove(const zorvan::Board& b, zorvan::Side side, const char* keep = "") {
    for (const zorvan::MoveCmd& m : zorvan::get_all_moves_for_player(zorvan::GameState(b), side)) {
        if (m.kind == zorvan::MoveKind::Move && !m.capture && zorvan::sq_str(m.from) != keep) {
            return {false, zorvan::sq_str(m.from), zorvan::sq_str(m.to)};
        }
    }
    return {};
}

// A whole game by random legal play that takes a win when it sees one,
// ending the way `reason` says.
std::vector<Action> scriptedGame(const std::string& reason, zorvan::Side starter) {
    for (unsigned seed = 1; seed < 3000; ++seed) {
        std::mt19937 rng(seed);
        zorvan::Board b = zorvan::standard_setup(starter);
        std::vector<Action> actions;
        for (int ply = 0; ply < 400 && !zorvan::decided_winner(b); ++ply) {
            const auto moves = zorvan::get_all_moves_for_player(zorvan::GameState(b), b.to_move);
            if (moves.empty()) break;
            zorvan::MoveCmd pick = moves[rng() % moves.size()];
            for (const zorvan::MoveCmd& m : moves) {
                if (zorvan::wins_at_once(b, m) || (m.capture && rng() % 2)) {
                    pick = m;
                    break;
                }
            }
            actions.push_back({pick.kind == zorvan::MoveKind::Pass, zorvan::sq_str(pick.from),
                               zorvan::sq_str(pick.to)});
            b = pick.kind == zorvan::MoveKind::Pass ? zorvan::apply_pass_move(b, pick.from, pick.to)
                                                    : zorvan::apply_move(b, pick.from, pick.to);
        }
        const auto winner = zorvan::decided_winner(b);
        if (!winner) continue;
        const zorvan::Piece hub = b.at(zorvan::CENTER);
        const bool relicor = hub.present() && hub.enemy_relicor();
        if ((reason == "relicor") == relicor) return actions;
    }
    ADD_FAILURE() << "no scripted game ends by " << reason;
    return {};
}

class Play : public ::testing::Test {
  protected:
    FakeClock clock;
    FakeLinks links;
    FakeLedger ledger;
    PlaySettings settings;
    std::deque<std::uint32_t> draws;
    std::unique_ptr<Rooms> rooms;
    zorvan::Board mirror;  // the position as the test expects it

    Play() {
        settings.startGraceMs = 0;
        ledger.ratings = {{ANN, 800}, {BO, 800}};
    }

    // swap: the room's draw of sides (1 makes BO player1); starter: its
    // draw of the first mover (0 player1, 1 player2).
    void open(const std::string& mode = "normal", int clockSec = 0, int length = 1,
              bool ranked = false, std::uint32_t swap = 0, std::uint32_t starter = 0) {
        draws = {swap, starter};
        rooms =
            std::make_unique<Rooms>(links, clock, ledger, settings, [this](std::uint32_t bound) {
                std::uint32_t v = 0;
                if (!draws.empty()) {
                    v = draws.front();
                    draws.pop_front();
                }
                return v % bound;
            });
        MatchSetup setup{{ANN, "ann", 800, std::nullopt},
                         {BO, "bo", 800, std::string("fox")},
                         mode,
                         clockSec,
                         length,
                         ranked};
        rooms->startMatch(setup);
        mirror =
            zorvan::standard_setup(starter == 0 ? zorvan::Side::Player1 : zorvan::Side::Player2);
    }

    void send(std::int64_t account, Json message) {
        rooms->received(account, message.value("type", ""), message);
    }
    // A move the mirror agrees is legal; answers whether the room took it.
    bool play(std::int64_t account, const Action& a, const std::string& which = "both") {
        const std::size_t relayedBefore =
            links.of(other(account), a.pass ? "game_pass" : "game_move").size();
        Json m{{"type", a.pass ? "game_pass" : "game_move"}, {"from", a.from}, {"to", a.to}};
        if (a.pass) m["which"] = which;
        send(account, m);
        const bool taken =
            links.of(other(account), a.pass ? "game_pass" : "game_move").size() > relayedBefore;
        if (taken) {
            const auto f = zorvan::str_sq(a.from), t = zorvan::str_sq(a.to);
            mirror =
                a.pass ? zorvan::apply_pass_move(mirror, f, t) : zorvan::apply_move(mirror, f, t);
        }
        return taken;
    }
    bool playNext(std::int64_t account) { return play(account, firstMove(mirror, mirror.to_move)); }
    static std::int64_t other(std::int64_t account) { return account == ANN ? BO : ANN; }
    std::int64_t gameId() const { return ledger.latest().record.summary.id; }
};

TEST_F(Play, StartDrawsSidesAndFirstMoverAndTellsBoth) {
    open("clock", 300, 3, true, /*swap=*/1, /*starter=*/1);
    const Json bo = links.last(BO, "game_start"), ann = links.last(ANN, "game_start");
    EXPECT_EQ(bo["role"], "player1");
    EXPECT_EQ(ann["role"], "player2");
    EXPECT_EQ(ann["opponent"], "bo");
    EXPECT_EQ(ann["opponentAvatarId"], "fox");
    EXPECT_TRUE(ann["myAvatarId"].is_null());
    EXPECT_EQ(ann["opponentRating"], 800);
    EXPECT_EQ(ann["gameId"], gameId());
    EXPECT_EQ(ann["gameMode"], "clock");
    EXPECT_EQ(ann["isRanked"], true);
    EXPECT_EQ(ann["clock"], 300);
    EXPECT_EQ(ann["matchLength"], 3);
    EXPECT_EQ(ann["gameNum"], 1);
    EXPECT_EQ(ann["p1RemainingMs"], 300000);
    EXPECT_EQ(ann["p2RemainingMs"], 300000);
    for (std::int64_t who : {ANN, BO})
        EXPECT_EQ(links.last(who, "game_start_turn")["starter"], "player2");
    EXPECT_EQ(ledger.latest().record.starter, "player2");
    EXPECT_EQ(rooms->gameOf(ANN), gameId());
    EXPECT_GT(links.playingChanges, 0);
}

struct RefusedCase {
    const char* what;
    std::int64_t sender;
    Json message;
};

TEST_F(Play, RefusedActionsLeaveTheGameAsItWas) {
    open();
    const Action bo = firstMove(mirror, zorvan::Side::Player2);
    ASSERT_TRUE(
        zorvan::get_pass_targets(mirror, zorvan::str_sq("r4-s8")).has(zorvan::str_sq("r3-s8")));
    const std::vector<RefusedCase> cases = {
        {"out of turn", BO, {{"type", "game_move"}, {"from", bo.from}, {"to", bo.to}}},
        {"from an empty node", ANN, {{"type", "game_move"}, {"from", "r2-s3"}, {"to", "r1-s3"}}},
        {"from an enemy ship", ANN, {{"type", "game_move"}, {"from", "r3-s0"}, {"to", "r2-s0"}}},
        {"onto an own ship", ANN, {{"type", "game_move"}, {"from", "r4-s8"}, {"to", "r3-s8"}}},
        {"not a node", ANN, {{"type", "game_move"}, {"from", "r9-s1"}, {"to", "r1-s1"}}},
        {"a node spelled another way",
         ANN,
         {{"type", "game_move"}, {"from", "r3-s24"}, {"to", "r2-s8"}}},
        {"no destination", ANN, {{"type", "game_move"}, {"from", "r3-s8"}}},
        {"a number for a node", ANN, {{"type", "game_move"}, {"from", 5}, {"to", "r2-s8"}}},
        {"a pass of a Relicor not carried",
         ANN,
         {{"type", "game_pass"}, {"from", "r4-s8"}, {"to", "r3-s8"}, {"which", "p2"}}},
        {"an unknown which",
         ANN,
         {{"type", "game_pass"}, {"from", "r4-s8"}, {"to", "r3-s8"}, {"which", "all"}}},
        {"a which that is no text",
         ANN,
         {{"type", "game_pass"}, {"from", "r4-s8"}, {"to", "r3-s8"}, {"which", 1}}},
        {"a pass from a ship without a Relicor",
         ANN,
         {{"type", "game_pass"}, {"from", "r3-s8"}, {"to", "r4-s8"}}},
        {"a pass to an enemy", ANN, {{"type", "game_pass"}, {"from", "r4-s8"}, {"to", "r4-s0"}}},
    };
    for (const RefusedCase& c : cases) {
        links.clear();
        send(c.sender, c.message);
        EXPECT_EQ(links.of(c.sender, "error").size(), 1u) << c.what;
        EXPECT_TRUE(links.inbox[other(c.sender)].empty()) << c.what;
        EXPECT_TRUE(ledger.latest().moves.empty()) << c.what;
    }
    EXPECT_TRUE(playNext(ANN)) << "player1 is still to move";
    EXPECT_EQ(ledger.latest().moves.size(), 1u);
}

TEST_F(Play, NobodyHearsOfAMoveBeforeItIsWritten) {
    open("clock", 300);  // ann is player1 and moves first
    ledger.holdWrites = true;
    ASSERT_TRUE(!play(ANN, firstMove(mirror, zorvan::Side::Player1)));  // not relayed yet
    EXPECT_EQ(ledger.latest().moves.size(), 1u);
    EXPECT_TRUE(links.of(ANN, "clock_update").empty());
    ledger.finishWrites();
    EXPECT_EQ(links.of(BO, "game_move").size(), 1u);
    EXPECT_EQ(links.of(ANN, "clock_update").size(), 1u);
}

TEST_F(Play, APassBlocksTheNextPassUntilAMove) {
    open();
    ASSERT_TRUE(play(ANN, {true, "r4-s8", "r3-s8"}));
    EXPECT_EQ(links.last(BO, "game_pass")["which"], "both");
    ASSERT_TRUE(playNext(BO));
    links.clear();
    EXPECT_FALSE(play(ANN, {true, "r3-s8", "r4-s8"}));
    EXPECT_EQ(links.last(ANN, "error")["text"], "You passed on your last turn.");
    ASSERT_TRUE(play(ANN, firstMove(mirror, zorvan::Side::Player1, "r3-s8")));
    ASSERT_TRUE(playNext(BO));
    EXPECT_TRUE(play(ANN, {true, "r3-s8", "r4-s8"}, "p1"));
    EXPECT_EQ(ledger.latest().moves.back().which, "p1");
}

TEST_F(Play, ForgedClaimsChangeNothing) {
    open();
    links.clear();
    send(BO, {{"type", "game_start_turn"}, {"starter", "player2"}});
    send(BO, {{"type", "game_over"}, {"winner", "player2"}, {"gameNum", 1}});
    send(ANN, {{"type", "game_skip_turn"}});
    send(BO, {{"type", "accept_draw"}});  // nothing was offered
    EXPECT_TRUE(links.of(ANN, "game_over").empty());
    EXPECT_TRUE(links.of(ANN, "game_skip_turn").empty());
    EXPECT_TRUE(links.of(ANN, "game_start_turn").empty());
    EXPECT_EQ(rooms->gameOf(ANN), gameId());
    EXPECT_TRUE(playNext(ANN));
    // a surrender that names its sender as winner still loses
    send(BO, {{"type", "surrender"}, {"scope", "match"}, {"winner", "player2"}});
    EXPECT_EQ(links.last(ANN, "game_over")["winner"], "player1");
    EXPECT_EQ(links.last(ANN, "opponent_surrendered")["surrenderer"], "bo");
}

class BoardWins : public Play, public ::testing::WithParamInterface<const char*> {};

TEST_P(BoardWins, AreDecidedByTheServer) {
    const std::string reason = GetParam();
    const std::vector<Action> actions = scriptedGame(reason, zorvan::Side::Player1);
    ASSERT_FALSE(actions.empty());
    open();
    for (const Action& a : actions) {
        ASSERT_TRUE(links.of(ANN, "game_over").empty());
        const std::int64_t mover = mirror.to_move == zorvan::Side::Player1 ? ANN : BO;
        ASSERT_TRUE(play(mover, a)) << a.from << " " << a.to;
    }
    const Json over = links.last(BO, "game_over");
    const auto winner = zorvan::decided_winner(mirror);
    ASSERT_TRUE(winner);
    EXPECT_EQ(over["winner"], zorvan::side_name(*winner));
    EXPECT_EQ(over["reason"], reason);
    EXPECT_EQ(over["matchComplete"], true);
    EXPECT_EQ(links.last(ANN, "game_over"), over);
    EXPECT_EQ(ledger.latest().reason, reason);
    EXPECT_EQ(ledger.latest().moves.size(), actions.size());
    EXPECT_FALSE(rooms->gameOf(ANN));
    // a client report that disagrees is ignored; the first agreeing one
    // leaves its game string
    send(ANN, {{"type", "game_over"}, {"winner", "draw"}, {"gameNum", 1}, {"zaan", "forged"}});
    EXPECT_EQ(links.of(ANN, "game_over").size(), 1u);
    EXPECT_EQ(ledger.latest().zaan, "");
    send(BO, {{"type", "game_over"}, {"winner", over["winner"]}, {"gameNum", 1}, {"zaan", "1. a"}});
    send(ANN,
         {{"type", "game_over"}, {"winner", over["winner"]}, {"gameNum", 1}, {"zaan", "2. b"}});
    EXPECT_EQ(ledger.latest().zaan, "1. a");
}

INSTANTIATE_TEST_SUITE_P(Reasons, BoardWins, ::testing::Values("relicor", "fleet"));

TEST_F(Play, ClassicClockChargesEachTurnAndFlagsATimeout) {
    open("clock", 60);
    clock.advance(30000);
    ASSERT_TRUE(playNext(ANN));
    EXPECT_EQ(links.last(BO, "clock_update")["p1RemainingMs"], 30000);
    EXPECT_EQ(links.last(BO, "clock_update")["currentTurn"], "player2");
    clock.advance(10000);
    ASSERT_TRUE(playNext(BO));
    EXPECT_EQ(links.last(ANN, "clock_update")["p2RemainingMs"], 50000);
    EXPECT_EQ(ledger.latest().moves.back().elapsedMs, 10000);
    clock.advance(29999);
    EXPECT_TRUE(links.of(ANN, "game_over").empty());
    clock.advance(1);
    const Json over = links.last(BO, "game_over");
    EXPECT_EQ(over["winner"], "player2");
    EXPECT_EQ(over["reason"], "timeout");
    EXPECT_EQ(over["scores"]["player1"], 21);  // a full fleet: nothing was taken
    EXPECT_EQ(links.last(ANN, "clock_update")["p1RemainingMs"], 0);
    EXPECT_EQ(ledger.latest().reason, "timeout");
}

TEST_F(Play, SpeedTurnsRunOutIntoSkipsAndEarlyClaimsAreIgnored) {
    open("speed");
    clock.advance(settings.speedTurnMs);
    for (std::int64_t who : {ANN, BO})
        EXPECT_EQ(links.last(who, "game_skip_turn")["player"], "player1");
    EXPECT_EQ(ledger.latest().moves.back().type, "skip");
    mirror.to_move = zorvan::Side::Player2;
    links.clear();
    EXPECT_FALSE(playNext(ANN));
    clock.advance(1000);
    send(BO, {{"type", "game_skip_turn"}});
    EXPECT_TRUE(links.of(ANN, "game_skip_turn").empty());
    clock.advance(settings.speedTurnMs - 1000 - settings.skipToleranceMs);
    send(BO, {{"type", "game_skip_turn"}});
    EXPECT_EQ(links.last(ANN, "game_skip_turn")["player"], "player2");
    mirror.to_move = zorvan::Side::Player1;
    EXPECT_TRUE(playNext(ANN));
    EXPECT_EQ(ledger.latest().moves.size(), 3u);
}

TEST_F(Play, FirstTurnWaitsForTheStartCinematic) {
    settings.startGraceMs = 3000;
    open("speed");
    clock.advance(settings.speedTurnMs);
    EXPECT_TRUE(links.of(ANN, "game_skip_turn").empty());
    clock.advance(3000);
    EXPECT_EQ(links.of(ANN, "game_skip_turn").size(), 1u);
}

TEST_F(Play, BestOfThreeWithASurrenderedRoundADrawAndARematch) {
    open("normal", 0, 3);
    send(ANN, {{"type", "surrender"}, {"scope", "round"}});
    EXPECT_EQ(links.last(BO, "opponent_surrendered")["scope"], "round");
    Json over = links.last(ANN, "game_over");
    EXPECT_EQ(over["winner"], "player2");
    EXPECT_EQ(over["reason"], "surrender");
    EXPECT_EQ(over["matchComplete"], false);
    EXPECT_EQ(over["matchWinsP2"], 1);
    EXPECT_EQ(rooms->gameOf(ANN), gameId()) << "the match goes on";

    clock.advance(settings.nextGamePauseMs);
    Json next = links.last(ANN, "match_next_game");
    EXPECT_EQ(next["gameNum"], 2);
    EXPECT_EQ(next["starter"], "player2") << "the winner of the last game moves first";
    EXPECT_EQ(next["matchWinsP2"], 1);
    EXPECT_EQ(ledger.latest().record.gameNum, 2);
    mirror = zorvan::standard_setup(zorvan::Side::Player2);

    // draw offers: a cooldown per player and game
    send(BO, {{"type", "propose_draw"}});
    EXPECT_EQ(links.of(ANN, "draw_offered").size(), 1u);
    send(ANN, {{"type", "decline_draw"}});
    EXPECT_EQ(links.of(BO, "draw_declined").size(), 1u);
    clock.advance(30000);
    send(BO, {{"type", "propose_draw"}});
    EXPECT_EQ(links.last(BO, "error")["text"], "You can offer another draw in 30s");
    EXPECT_EQ(links.of(ANN, "draw_offered").size(), 1u);
    clock.advance(30000);
    send(BO, {{"type", "propose_draw"}});
    EXPECT_EQ(links.of(ANN, "draw_offered").size(), 2u);
    send(ANN, {{"type", "accept_draw"}});
    over = links.last(BO, "game_over");
    EXPECT_EQ(over["winner"], "draw");
    EXPECT_EQ(over["matchDraws"], 1);
    EXPECT_EQ(over["matchComplete"], false);
    EXPECT_EQ(ledger.latest().winner, "draw");

    clock.advance(settings.nextGamePauseMs);
    next = links.last(BO, "match_next_game");
    EXPECT_EQ(next["gameNum"], 3);
    EXPECT_EQ(next["starter"], "player1") << "after a draw the other side starts";
    send(BO, {{"type", "propose_draw"}});
    EXPECT_EQ(links.of(ANN, "draw_offered").size(), 3u) << "a new game has no cooldown";
    send(ANN, {{"type", "decline_draw"}});
    send(ANN, {{"type", "surrender"}, {"scope", "round"}});
    over = links.last(BO, "game_over");
    EXPECT_EQ(over["matchComplete"], true);
    EXPECT_EQ(over["matchWinsP2"], 2);
    EXPECT_FALSE(rooms->gameOf(ANN));
    clock.advance(settings.nextGamePauseMs);
    EXPECT_EQ(links.of(BO, "match_next_game").size(), 2u);

    // rematch
    send(ANN, {{"type", "retry"}});
    EXPECT_EQ(links.of(BO, "retry_request").size(), 1u);
    send(BO, {{"type", "retry_accept"}});
    for (std::int64_t who : {ANN, BO}) {
        const Json start = links.last(who, "retry_start");
        EXPECT_EQ(start["lastWinner"], "player2");
        EXPECT_EQ(start["matchLength"], 3);
    }
    EXPECT_EQ(rooms->gameOf(BO), gameId());
    EXPECT_EQ(ledger.latest().record.gameNum, 1);
    mirror = zorvan::standard_setup(zorvan::Side::Player2);
    EXPECT_TRUE(playNext(BO)) << "the last winner moves first";
}

TEST_F(Play, ADeclinedRematchAndLeavingCloseTheRoom) {
    open();
    send(BO, {{"type", "retry"}});
    EXPECT_EQ(links.last(BO, "error")["text"],
              "A rematch can be asked for once the match is over.");
    send(BO, {{"type", "surrender"}, {"scope", "match"}});
    send(BO, {{"type", "retry"}});
    send(ANN, {{"type", "retry_decline"}});
    EXPECT_EQ(links.of(BO, "retry_declined").size(), 1u);
    send(ANN, {{"type", "leave_game"}});
    EXPECT_EQ(links.of(BO, "opponent_left").size(), 1u);
    EXPECT_EQ(rooms->roomCount(), 1u);
    send(BO, {{"type", "retry"}});
    EXPECT_EQ(links.last(BO, "error")["text"], "Your opponent has left the game.");
    send(BO, {{"type", "leave_game"}});
    EXPECT_EQ(rooms->roomCount(), 0u);
}

TEST_F(Play, LeavingALiveGameLosesIt) {
    open("normal", 0, 3);
    send(BO, {{"type", "leave_game"}});
    EXPECT_EQ(links.of(ANN, "opponent_left").size(), 1u);
    const Json over = links.last(ANN, "game_over");
    EXPECT_EQ(over["winner"], "player1");
    EXPECT_EQ(over["matchComplete"], true);
    EXPECT_EQ(ledger.latest().reason, "disconnect");
}

TEST_F(Play, BackWithinTheGraceWindowResumesWithTheClockPaused) {
    open("clock", 60);
    ASSERT_TRUE(playNext(ANN));
    clock.advance(5000);
    rooms->left(BO);
    EXPECT_EQ(links.last(ANN, "opponent_disconnected")["name"], "bo");
    EXPECT_EQ(links.last(ANN, "opponent_disconnected")["graceMs"], 60000);
    clock.advance(50000);
    EXPECT_TRUE(links.of(ANN, "game_over").empty());
    rooms->joined(BO);
    const Json resume = links.last(BO, "game_resume");
    EXPECT_EQ(resume["role"], "player2");
    EXPECT_EQ(resume["currentTurn"], "player2");
    EXPECT_EQ(resume["starter"], "player1");
    ASSERT_EQ(resume["moveHistory"].size(), 1u);
    EXPECT_EQ(resume["moveHistory"][0]["type"], "move");
    EXPECT_EQ(resume["moveHistory"][0]["player"], "player1");
    EXPECT_EQ(resume["p2RemainingMs"], 55000) << "the outage is not charged";
    EXPECT_EQ(links.of(ANN, "opponent_reconnected").size(), 1u);
    clock.advance(60000);
    EXPECT_EQ(links.last(ANN, "game_over")["reason"], "timeout") << "the clock runs again";
}

TEST_F(Play, OutOfTimeLosesByDisconnection) {
    open("normal", 0, 3);
    rooms->left(BO);
    clock.advance(settings.graceMs - 1);
    EXPECT_TRUE(links.of(ANN, "game_over").empty());
    clock.advance(1);
    const Json over = links.last(ANN, "game_over");
    EXPECT_EQ(over["winner"], "player1");
    EXPECT_EQ(over["reason"], "opponent_disconnected");
    EXPECT_EQ(over["matchComplete"], true);
    EXPECT_EQ(ledger.latest().reason, "disconnect");
    EXPECT_FALSE(rooms->gameOf(BO));
    rooms->joined(BO);
    EXPECT_TRUE(links.of(BO, "game_resume").empty());
}

TEST_F(Play, RankedGamesMoveRatingsAndAddUpTheMatch) {
    open("normal", 0, 3, true);
    send(ANN, {{"type", "surrender"}, {"scope", "round"}});
    Json change = links.last(ANN, "rating_change");
    EXPECT_EQ(change["oldRating"], 800);
    EXPECT_EQ(change["newRating"], 780);
    EXPECT_EQ(change["delta"], -20);
    Json over = links.last(BO, "game_over");
    EXPECT_EQ(over["p1Rating"], 780);
    EXPECT_EQ(over["p2Rating"], 820);
    EXPECT_EQ(over["p2EloDelta"], 20);
    clock.advance(settings.nextGamePauseMs);
    send(ANN, {{"type", "surrender"}, {"scope", "round"}});
    over = links.last(BO, "game_over");
    EXPECT_EQ(over["matchComplete"], true);
    EXPECT_EQ(over["p1Rating"], 762);
    EXPECT_EQ(over["p2Rating"], 838);
    EXPECT_EQ(over["p1EloDelta"], -38) << "the match's cumulative change";
    EXPECT_EQ(over["p2EloDelta"], 38);
    EXPECT_EQ(links.last(BO, "rating_change")["delta"], 18);
}

TEST_F(Play, UnrankedGamesCarryNoRatings) {
    open();
    send(ANN, {{"type", "surrender"}, {"scope", "match"}});
    EXPECT_FALSE(links.last(BO, "game_over").contains("p1Rating"));
    EXPECT_TRUE(links.of(BO, "rating_change").empty());
}

TEST(Elo, FiguresFollowTheKSchedule) {
    struct Case {
        int rating, opponent;
        double score;
        int gamesBefore, expected;
    };
    const Case cases[] = {
        {800, 800, 1, 0, 820},     {800, 800, 0, 29, 780},    {800, 800, 0.5, 0, 800},
        {1500, 1500, 1, 30, 1510}, {2100, 2100, 1, 30, 2105}, {1200, 1600, 1, 50, 1218},
        {1600, 1200, 0, 50, 1582}, {100, 900, 0, 5, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ratedAfter(c.rating, c.opponent, c.score, c.gamesBefore), c.expected)
            << c.rating << " vs " << c.opponent << " score " << c.score;
    }
    EXPECT_EQ(kFactor(29, 2500), 40);
    EXPECT_EQ(kFactor(30, 1999), 20);
    EXPECT_EQ(kFactor(30, 2000), 10);
    EXPECT_NEAR(expectedScore(1600, 1200), 0.909, 0.001);
}

class Restored : public Play {
  protected:
    void SetUp() override {
        zorvan::Board b = zorvan::standard_setup(zorvan::Side::Player1);
        const Action a = firstMove(b, zorvan::Side::Player1);
        b = zorvan::apply_move(b, zorvan::str_sq(a.from), zorvan::str_sq(a.to));
        const Action c = firstMove(b, zorvan::Side::Player2);
        RestoredGame g;
        g.player1 = {ANN, "ann", 800, std::nullopt};
        g.player2 = {BO, "bo", 800, std::nullopt};
        g.game.record.summary.id = 7;
        g.game.record.summary.gameMode = "clock";
        g.game.record.clockSec = 60;
        g.game.record.matchLength = 3;
        g.game.record.gameNum = 2;
        g.game.record.starter = "player1";
        g.game.progress = {40000, 50000, 1, 0, 0, 0, 0, "player1", "m"};
        g.game.moves = {{"move", a.from, a.to, "", "player1", 1000},
                        {"move", c.from, c.to, "", "player2", 1000}};
        ledger.games[7] = {g.game.record, g.game.progress, g.game.moves, "", "", false};
        ledger.unfinished = {g};
        draws = {};
        rooms = std::make_unique<Rooms>(links, clock, ledger, settings,
                                        [](std::uint32_t) { return 0u; });
        links.offline = {ANN, BO};
        rooms->restore();
    }
};

TEST_F(Play, ARestoredRowThatNoLongerChecksIsSkippedAndNumberingGoesOn) {
    mirror = zorvan::standard_setup(zorvan::Side::Player1);
    const Action a = firstMove(mirror, zorvan::Side::Player1);
    RestoredGame g;
    g.player1 = {ANN, "ann", 800, std::nullopt};
    g.player2 = {BO, "bo", 800, std::nullopt};
    g.game.record.summary.id = 9;
    g.game.record.summary.gameMode = "normal";
    g.game.record.starter = "player1";
    g.game.moves = {{"move", a.from, a.to, "", "player1", 0},
                    {"move", "r9-s9", "r1-s1", "", "player2", 0}};
    ledger.games[9] = {g.game.record, g.game.progress, g.game.moves, "", "", false};
    ledger.unfinished = {g};
    rooms = std::make_unique<Rooms>(links, clock, ledger, settings);
    rooms->restore();
    EXPECT_EQ(links.last(BO, "game_resume")["moveHistory"].size(), 1u);
    mirror = zorvan::apply_move(mirror, zorvan::str_sq(a.from), zorvan::str_sq(a.to));
    EXPECT_TRUE(playNext(BO));  // stored as the third row
    EXPECT_EQ(ledger.games[9].moves.size(), 3u);
}

TEST_F(Play, PlayersOnlineBeforeTheGamesAreLoadedAreResumedAtOnce) {
    RestoredGame g;
    g.player1 = {ANN, "ann", 800, std::nullopt};
    g.player2 = {BO, "bo", 800, std::nullopt};
    g.game.record.summary.id = 9;
    g.game.record.summary.gameMode = "normal";
    g.game.record.starter = "player2";
    ledger.games[9] = {g.game.record, g.game.progress, {}, "", "", false};
    ledger.unfinished = {g};
    links.offline = {BO};
    rooms = std::make_unique<Rooms>(links, clock, ledger, settings);
    rooms->restore();
    EXPECT_EQ(links.last(ANN, "game_resume")["currentTurn"], "player2");
    EXPECT_EQ(links.last(ANN, "opponent_disconnected")["name"], "bo");
    EXPECT_TRUE(links.of(BO, "game_resume").empty());
}

TEST_F(Restored, PlayersReconnectIntoTheGameWithItsClocks) {
    EXPECT_EQ(rooms->gameOf(ANN), 7);
    clock.advance(30000);
    rooms->joined(ANN);
    const Json resume = links.last(ANN, "game_resume");
    EXPECT_EQ(resume["gameNum"], 2);
    EXPECT_EQ(resume["matchWinsP1"], 1);
    EXPECT_EQ(resume["moveHistory"].size(), 2u);
    EXPECT_EQ(resume["currentTurn"], "player1");
    EXPECT_EQ(resume["p1RemainingMs"], 40000);
    EXPECT_EQ(links.last(ANN, "opponent_disconnected")["graceMs"], 30000);
    clock.advance(10000);
    rooms->joined(BO);
    EXPECT_EQ(links.of(ANN, "opponent_reconnected").size(), 1u);
    EXPECT_EQ(links.last(BO, "clock_update")["p1RemainingMs"], 40000);
    clock.advance(40000);
    EXPECT_EQ(links.last(BO, "game_over")["reason"], "timeout");
    EXPECT_EQ(ledger.games[7].reason, "timeout");
}

TEST_F(Restored, NobodyBackAbandonsTheGame) {
    clock.advance(settings.graceMs);
    EXPECT_EQ(ledger.games[7].reason, "abandoned");
    EXPECT_FALSE(rooms->gameOf(ANN));
    rooms->left(ANN);  // tidies
    EXPECT_EQ(rooms->roomCount(), 0u);
}

TEST(PlaySettingsPreset, TakesTheServersKeys) {
    const PlaySettings s =
        playSettingsFor(parseServerPresets(R"({"speedTurnMs": 4500, "pvpReconnectGraceSec": 30})"));
    EXPECT_EQ(s.speedTurnMs, 4500);
    EXPECT_EQ(s.graceMs, 30000);
}

// A spectator who comes in mid-game gets the game so far and the clock as the
// running turn found it, then every action with its side; players leaving
// are announced, and the end of the match once.
TEST_F(Play, ASpectatorFollowsTheGameFromWhereItStands) {
    constexpr std::int64_t EVE = 5;
    open("clock", 300);
    const Json watch{{"type", "watch_game"}, {"gameId", links.last(ANN, "game_start")["gameId"]}};
    ASSERT_TRUE(play(ANN, firstMove(mirror, zorvan::Side::Player1)));
    clock.advance(4000);
    send(EVE, watch);
    const Json start = links.last(EVE, "watch_start");
    ASSERT_FALSE(start.is_null());
    EXPECT_EQ(start["names"], Json::array({"ann", "bo"}));
    EXPECT_EQ(start["started"], true);
    EXPECT_EQ(start["starter"], "player1");
    ASSERT_EQ(start["moveHistory"].size(), 1u);
    EXPECT_EQ(start["moveHistory"][0]["player"], "player1");
    EXPECT_EQ(start["currentTurn"], "player2");
    EXPECT_EQ(start["p2RemainingMs"], 300000) << "the budget the running turn started from";
    EXPECT_EQ(start["serverNow"].get<std::int64_t>() - start["turnStartedAt"].get<std::int64_t>(),
              4000);
    EXPECT_EQ(start["player2AvatarId"], "fox");
    for (std::int64_t player : {ANN, BO}) {
        EXPECT_EQ(links.last(player, "spectator_count")["count"], 1);
        EXPECT_EQ(links.last(player, "spectator_count")["joined"], "user5");
    }

    ASSERT_TRUE(play(BO, firstMove(mirror, zorvan::Side::Player2)));
    EXPECT_EQ(links.last(EVE, "game_move")["player"], "player2");
    EXPECT_EQ(links.last(EVE, "clock_update")["currentTurn"], "player1");

    send(ANN, watch);
    EXPECT_EQ(links.last(ANN, "error")["text"], "You cannot watch while you play.");

    send(ANN, {{"type", "leave_game"}});
    EXPECT_EQ(links.last(EVE, "game_over")["winner"], "player2");
    EXPECT_EQ(links.last(EVE, "player_left")["role"], "player1");
    EXPECT_EQ(links.last(EVE, "player_left")["name"], "ann");
    EXPECT_EQ(rooms->watchedGameOf(EVE), watch["gameId"].get<std::int64_t>()) << "still watching";
    send(BO, {{"type", "leave_game"}});
    EXPECT_EQ(links.of(EVE, "watched_game_ended").size(), 1u);
    EXPECT_FALSE(rooms->watchedGameOf(EVE)) << "the room is gone";
}

TEST_F(Play, WatchingNeedsARunningGame) {
    constexpr std::int64_t EVE = 5;
    open();
    for (const Json& id : {Json(999), Json("1"), Json(nullptr), Json(1.5)}) {
        send(EVE, {{"type", "watch_game"}, {"gameId", id}});
        EXPECT_EQ(links.last(EVE, "error")["text"], "That game is not running.") << id;
    }
    EXPECT_TRUE(links.of(EVE, "watch_start").empty());
}

}  // namespace
}  // namespace zorvan::server
