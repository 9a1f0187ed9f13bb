// The ways two players come to a game: the ranked and unranked queues with
// their proposals, and direct challenges. Runs on the lobby's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "json_fields.h"
#include "lobby/pairing.h"
#include "lobby/play_rooms.h"
#include "lobby/server_presets.h"
#include "lobby/socket_peer.h"
#include "store/store.h"

namespace zorvan::server {

struct MatchmakingTimes {
    std::int64_t acceptMs = 20000;         // a proposal's window
    std::int64_t acceptGraceMs = 2000;     // then the server gives up on silent clients
    std::int64_t challengeMs = 20000;      // the target's answer window
    std::int64_t challengeGraceMs = 5000;  // beyond the clients' own time-outs
    std::int64_t pairingEveryMs = 1000;    // how often waiting players are paired again
};

class Matchmaking {
  public:
    // findOnline: the joined account of that (lower-case) name
    Matchmaking(Store& store, LobbyThread& thread, PlayerLinks& links,
                std::function<std::optional<std::int64_t>(const std::string&)> findOnline,
                ServerPresets presets, MatchmakingTimes times = {});

    void setRooms(PlayRooms* rooms) { rooms_ = rooms; }
    // name: the account's name as the lobby knows it
    void received(std::int64_t accountId, const std::string& name, const std::string& type,
                  const Json& message);
    // The account's socket is gone: it leaves queues, proposals and challenges.
    void left(std::int64_t accountId);
    bool handles(const std::string& type) const;

    bool queued(std::int64_t accountId) const { return queue_.contains(accountId); }

  private:
    struct Entry {
        std::string name;
        bool ranked = false;
        Waiting waiting;
    };
    struct Proposal {
        std::int64_t first = 0, second = 0;
        Entry firstEntry, secondEntry;
        bool ranked = false;
        bool firstAccepted = false, secondAccepted = false;
    };
    struct Challenge {
        std::int64_t from = 0, to = 0;
        std::string fromName, toName;
        std::string gameMode;
        int clockSec = 0;
        int matchLength = 1;
    };

    void joinQueue(std::int64_t accountId, const std::string& name, const Json& message);
    void leaveQueue(std::int64_t accountId, bool tell);
    void pairNow();
    void tick();
    void propose(Entry a, Entry b, bool ranked);
    void answerProposal(std::int64_t accountId, const Json& message, bool accept);
    void endProposal(std::int64_t matchId, std::int64_t culprit, const char* culpritReason,
                     const char* otherReason);
    void requeue(const Entry& entry);
    void challenge(std::int64_t accountId, const std::string& name, const Json& message);
    void answerChallenge(std::int64_t accountId, const Json& message, bool accept);
    void cancelChallenge(std::int64_t accountId, const Json& message);
    void expireChallenge(std::int64_t challengeId);
    void startMatch(std::int64_t first, std::int64_t second, MatchSetup setup);
    std::optional<std::int64_t> proposalOf(std::int64_t accountId) const;
    bool busy(std::int64_t accountId) const;
    void error(std::int64_t accountId, const std::string& text);

    Store& store_;
    LobbyThread& thread_;
    PlayerLinks& links_;
    std::function<std::optional<std::int64_t>(const std::string&)> findOnline_;
    PlayRooms* rooms_ = nullptr;
    ServerPresets presets_;
    MatchmakingTimes times_;
    std::map<std::int64_t, Entry> queue_;  // waiting accounts
    std::map<std::int64_t, Proposal> proposals_;
    std::map<std::int64_t, Challenge> challenges_;
    std::set<std::int64_t> starting_;  // accounts whose match is being set up
    std::int64_t nextMatchId_ = 1;
    std::int64_t nextChallengeId_ = 1;
    bool ticking_ = false;
};

}  // namespace zorvan::server
