#include "lobby/matchmaking.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <iostream>

#include "lobby/pairing.h"
#include "lobby/server_presets.h"

namespace zorvan::server {
namespace {

using Pair = std::pair<std::int64_t, std::int64_t>;

TEST(Pairing, CloseRatingsFirstAndWiderWithWaiting) {
    const std::int64_t now = 100000;
    std::vector<Waiting> queue = {{1, 800, now - 1000, {}},
                                  {2, 1400, now - 900, {}},
                                  {3, 860, now - 800, {}},
                                  {4, 790, now - 700, {}}};
    // 1 (waited 1 s: 125 points) takes 4 (10 apart) over 3 (60 apart); 2 stays alone
    auto pairs = pairUp(queue, now);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], Pair(1, 4));
    // after half a minute the gap of 540 is allowed
    queue = {{2, 1400, now - 30000, {}}, {3, 860, now - 800, {}}};
    EXPECT_EQ(pairUp(queue, now).size(), 1u);
    queue = {{2, 1400, now - 1000, {}}, {3, 860, now - 800, {}}};
    EXPECT_TRUE(pairUp(queue, now).empty());
}

TEST(Pairing, BlocksKeepPlayersApartEitherWay) {
    const std::int64_t now = 5000;
    std::vector<Waiting> queue = {{1, 800, 0, {2}}, {2, 800, 0, {}}, {3, 800, 0, {}}};
    auto pairs = pairUp(queue, now);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], Pair(1, 3));
    queue = {{1, 800, 0, {}}, {2, 800, 0, {1}}};
    EXPECT_TRUE(pairUp(queue, now).empty());
}

TEST(ServerPresets, BadValuesKeepTheBuiltIns) {
    ServerPresets p = parseServerPresets(
        R"({"rankedClockSec": 180.4, "rankedMatchLength": 0, "pvpReconnectGraceSec": "60",
            "speedTurnMs": 8000, "startingRating": 1e9})");
    EXPECT_EQ(p.rankedClockSec, 180);
    EXPECT_EQ(p.rankedMatchLength, 1);
    EXPECT_EQ(p.pvpReconnectGraceSec, 60);
    EXPECT_EQ(p.speedTurnMs, 8000);
    EXPECT_EQ(p.startingRating, 800);
    EXPECT_EQ(parseServerPresets("not json").rankedClockSec, 300);
}

// The lobby thread, run by hand: work happens at once, timers when the
// test moves time on.
class HandThread final : public LobbyThread {
  public:
    void blocking(std::function<void()> work, std::function<void()> then) override {
        work();
        then();
    }
    void post(std::function<void()> task) override { task(); }
    void after(std::chrono::milliseconds delay, std::function<void()> task) override {
        timers_.push_back({now_ + delay.count(), std::move(task)});
    }
    void advance(std::int64_t ms) {
        now_ += ms;
        for (bool ran = true; ran;) {
            ran = false;
            for (std::size_t i = 0; i < timers_.size(); ++i) {
                if (timers_[i].first <= now_) {
                    auto task = std::move(timers_[i].second);
                    timers_.erase(timers_.begin() + static_cast<long>(i));
                    task();
                    ran = true;
                    break;
                }
            }
        }
    }

  private:
    std::int64_t now_ = 0;
    std::vector<std::pair<std::int64_t, std::function<void()>>> timers_;
};

class FakeLinks final : public PlayerLinks {
  public:
    bool online(std::int64_t id) const override { return onlineIds.contains(id); }
    void sendTo(std::int64_t id, const Json& message) override { sent[id].push_back(message); }
    void playingChanged() override {}
    // the types sent to one account, in order, and forgets them
    std::vector<std::string> take(std::int64_t id) {
        std::vector<std::string> types;
        for (const Json& m : sent[id]) {
            types.push_back(m.value("type", "") + reasonOf(m));
            if (m.value("type", "") == "error") std::cerr << "[error] " << m["text"] << "\n";
        }
        sent[id].clear();
        return types;
    }
    static std::string reasonOf(const Json& m) {
        return m.contains("reason") ? ":" + m["reason"].get<std::string>() : "";
    }
    std::set<std::int64_t> onlineIds;
    std::map<std::int64_t, std::vector<Json>> sent;
};

class FakeRooms final : public PlayRooms {
  public:
    void startMatch(const MatchSetup& setup) override { started.push_back(setup); }
    std::optional<std::int64_t> gameOf(std::int64_t) const override { return std::nullopt; }
    void received(std::int64_t, const std::string&, const Json&) override {}
    void joined(std::int64_t) override {}
    void left(std::int64_t) override {}
    void shutdown() override {}
    std::vector<MatchSetup> started;
};

struct Lobby : ::testing::Test {
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("zorvan-mm-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::string error;
        store = Store::open(*parseDbUrl("", folder.string(), error), 1);
        for (const char* name : {"ana", "bob", "cyd"}) {
            std::int64_t id = 0;
            store->createAccount({name, std::string(name) + "@example.com", "x", true, 800, 1}, id);
            ids[name] = id;
            links.onlineIds.insert(id);
        }
        matchmaking = std::make_unique<Matchmaking>(
            *store, thread, links,
            [this](const std::string& name) -> std::optional<std::int64_t> {
                auto it = ids.find(name);
                if (it == ids.end() || !links.onlineIds.contains(it->second)) return std::nullopt;
                return it->second;
            },
            ServerPresets{});
        matchmaking->setRooms(&rooms);
    }
    void TearDown() override {
        matchmaking.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }
    void say(const char* who, Json message) {
        matchmaking->received(ids.at(who), who, message["type"].get<std::string>(), message);
    }
    std::int64_t lastNumber(const char* who, const char* type, const char* key) {
        for (auto it = links.sent[ids.at(who)].rbegin(); it != links.sent[ids.at(who)].rend();
             ++it) {
            if ((*it)["type"] == type) return (*it)[key].get<std::int64_t>();
        }
        return -1;
    }
    std::vector<std::string> take(const char* who) { return links.take(ids.at(who)); }

    std::filesystem::path folder;
    std::unique_ptr<Store> store;
    HandThread thread;
    FakeLinks links;
    FakeRooms rooms;
    std::unique_ptr<Matchmaking> matchmaking;
    std::map<std::string, std::int64_t> ids;
};

using Types = std::vector<std::string>;

TEST_F(Lobby, AProposalBothAcceptStartsARankedClockMatch) {
    say("ana", {{"type", "queue_ranked"}, {"isRanked", true}, {"clock", 5}, {"matchLength", 9}});
    say("bob", {{"type", "queue_ranked"}, {"isRanked", true}});
    const std::int64_t match = lastNumber("ana", "ranked_match_found", "matchId");
    EXPECT_EQ(take("ana"), (Types{"ranked_queue_joined", "ranked_match_found"}));
    take("bob");
    say("ana", {{"type", "accept_ranked_match"}, {"matchId", match}});
    EXPECT_EQ(take("bob"), (Types{"ranked_match_opponent_accepted"}));
    say("bob", {{"type", "accept_ranked_match"}, {"matchId", match}});
    ASSERT_EQ(rooms.started.size(), 1u);
    // the server's own queue settings, whatever the client asked
    EXPECT_EQ(rooms.started[0].gameMode, "clock");
    EXPECT_EQ(rooms.started[0].clockSec, 300);
    EXPECT_EQ(rooms.started[0].matchLength, 1);
    EXPECT_TRUE(rooms.started[0].ranked);
}

TEST_F(Lobby, ADeclineOrASilentWindowRequeuesOnlyTheOtherPlayer) {
    struct Case {
        bool anaAccepts;
        bool boDeclines;  // else bo stays silent until the window ends
        Types ana, bo;
    };
    const Case cases[] = {
        {false,
         true,
         {"ranked_match_cancelled:opponent_declined", "ranked_queue_joined"},
         {"ranked_match_cancelled:you_declined"}},
        {true,
         false,
         {"ranked_match_cancelled:opponent_timeout", "ranked_queue_joined"},
         {"ranked_match_opponent_accepted", "ranked_match_cancelled:you_declined"}},
        {false,
         false,
         {"ranked_match_cancelled:you_declined"},
         {"ranked_match_cancelled:you_declined"}},
    };
    for (const Case& c : cases) {
        say("ana", {{"type", "queue_ranked"}, {"isRanked", false}});
        say("bob", {{"type", "queue_ranked"}, {"isRanked", false}});
        const std::int64_t match = lastNumber("ana", "ranked_match_found", "matchId");
        take("ana");
        take("bob");
        if (c.anaAccepts) say("ana", {{"type", "accept_ranked_match"}, {"matchId", match}});
        if (c.boDeclines) say("bob", {{"type", "decline_ranked_match"}, {"matchId", match}});
        thread.advance(25000);
        EXPECT_EQ(take("ana"), c.ana);
        EXPECT_EQ(take("bob"), c.bo);
        EXPECT_TRUE(rooms.started.empty());
        say("ana", {{"type", "cancel_ranked_queue"}});
        take("ana");
    }
}

TEST_F(Lobby, ChallengesAreAnsweredCancelledOrRunOut) {
    Json go{{"type", "challenge"},
            {"target", "Bob"},
            {"gameMode", "speed"},
            {"clock", 300},
            {"matchLength", 3}};
    say("ana", go);
    EXPECT_EQ(take("ana"), (Types{"challenge_sent"}));
    std::int64_t id = lastNumber("bob", "challenged", "challengeId");
    EXPECT_EQ(links.sent[ids["bob"]].back()["clock"], 0);  // Speed has no whole-game clock
    take("bob");
    say("cyd", {{"type", "challenge"},
                {"target", "bob"},
                {"gameMode", "normal"},
                {"clock", 0},
                {"matchLength", 1}});
    EXPECT_EQ(take("cyd"), (Types{"error"}));  // bob is answering ana
    say("bob", {{"type", "decline_challenge"}, {"challengeId", id}, {"reason", "timeout"}});
    EXPECT_EQ(take("ana"), (Types{"challenge_declined:timeout"}));

    say("ana", go);
    id = lastNumber("bob", "challenged", "challengeId");
    say("ana", {{"type", "cancel_challenge"}, {"challengeId", id}});
    take("ana");
    EXPECT_EQ(take("bob"), (Types{"challenged", "challenge_cancelled"}));

    say("ana", go);
    thread.advance(30000);
    EXPECT_EQ(take("ana"), (Types{"challenge_sent", "challenge_declined:timeout"}));
    EXPECT_EQ(take("bob"), (Types{"challenged", "challenge_cancelled"}));

    say("ana", go);
    id = lastNumber("bob", "challenged", "challengeId");
    say("cyd", {{"type", "accept_challenge"}, {"challengeId", id}});  // not cyd's to answer
    EXPECT_TRUE(rooms.started.empty());
    say("bob", {{"type", "accept_challenge"}, {"challengeId", id}});
    ASSERT_EQ(rooms.started.size(), 1u);
    EXPECT_EQ(rooms.started[0].gameMode, "speed");
    EXPECT_EQ(rooms.started[0].matchLength, 3);
    EXPECT_FALSE(rooms.started[0].ranked);
}

TEST_F(Lobby, RefusedChallenges) {
    store->addBlock(ids["bob"], ids["ana"], 1);
    links.onlineIds.erase(ids["cyd"]);
    const std::vector<Json> refused = {
        {{"type", "challenge"},
         {"target", "bob"},
         {"gameMode", "normal"},
         {"clock", 0},
         {"matchLength", 1}},
        {{"type", "challenge"},
         {"target", "cyd"},
         {"gameMode", "normal"},
         {"clock", 0},
         {"matchLength", 1}},
        {{"type", "challenge"},
         {"target", "ana"},
         {"gameMode", "normal"},
         {"clock", 0},
         {"matchLength", 1}},
        {{"type", "challenge"},
         {"target", "bob"},
         {"gameMode", "blitz"},
         {"clock", 0},
         {"matchLength", 1}},
        {{"type", "challenge"},
         {"target", "bob"},
         {"gameMode", "clock"},
         {"clock", 0},
         {"matchLength", 1}},
        {{"type", "challenge"},
         {"target", "bob"},
         {"gameMode", "clock"},
         {"clock", 7},
         {"matchLength", 1}},
        {{"type", "challenge"},
         {"target", "bob"},
         {"gameMode", "normal"},
         {"clock", 0},
         {"matchLength", 2}},
    };
    for (const Json& message : refused) {
        say("ana", message);
        EXPECT_EQ(take("ana"), (Types{"error"})) << message.dump();
        EXPECT_TRUE(take("bob").empty());
    }
}

TEST_F(Lobby, BlockedPlayersAreNeverProposedToEachOther) {
    store->addBlock(ids["ana"], ids["bob"], 1);
    say("ana", {{"type", "queue_ranked"}, {"isRanked", true}});
    say("bob", {{"type", "queue_ranked"}, {"isRanked", true}});
    thread.advance(60000);
    EXPECT_EQ(take("ana"), (Types{"ranked_queue_joined"}));
    say("cyd", {{"type", "queue_ranked"}, {"isRanked", true}});
    EXPECT_EQ(take("ana"), (Types{"ranked_match_found"}));
}

TEST_F(Lobby, LeavingEndsProposalsAndChallenges) {
    say("ana", {{"type", "queue_ranked"}, {"isRanked", true}});
    say("bob", {{"type", "queue_ranked"}, {"isRanked", true}});
    say("cyd", {{"type", "challenge"},
                {"target", "ana"},
                {"gameMode", "normal"},
                {"clock", 0},
                {"matchLength", 1}});
    EXPECT_EQ(take("cyd"), (Types{"error"}));  // ana is in a proposal
    take("ana");
    take("bob");
    links.onlineIds.erase(ids["ana"]);
    matchmaking->left(ids["ana"]);
    EXPECT_EQ(take("bob"),
              (Types{"ranked_match_cancelled:opponent_disconnected", "ranked_queue_joined"}));
    EXPECT_TRUE(matchmaking->queued(ids["bob"]));
    EXPECT_FALSE(matchmaking->queued(ids["ana"]));
}

}  // namespace
}  // namespace zorvan::server
