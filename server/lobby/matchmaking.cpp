/*
 * Brings two online accounts together, either through a queue that pairs players or through a
 * challenge to a named player, and hands the agreed match to the rooms. The queue path runs from
 * joinQueue over pairNow and propose to answerProposal, the other from challenge to
 * answerChallenge, and both end in startMatch. queue_, proposals_, challenges_ and starting_
 * record how far an account has got. Store reads happen off to the side, so the callbacks after
 * them check again that the players are online and free. Timers for proposals and challenges carry
 * only an id and do nothing once that id is gone.
 */
#include "lobby/matchmaking.h"

#include <algorithm>

#include "accounts/account_rules.h"
#include "log.h"
#include "net/router.h"

namespace zorvan::server {
namespace {

// In seconds, with 0 for a game without a clock. The mode "clock" refuses the 0.
constexpr int kChallengeClocks[] = {0, 180, 300, 600, 900, 1200};

bool isMatchLength(long long n) {
    return n == 1 || n == 3 || n == 5;
}

}  // namespace

Matchmaking::Matchmaking(Store& store, LobbyThread& thread, PlayerLinks& links,
                         std::function<std::optional<std::int64_t>(const std::string&)> findOnline,
                         ServerPresets presets, MatchmakingTimes times)
    : store_(store),
      thread_(thread),
      links_(links),
      findOnline_(std::move(findOnline)),
      presets_(presets),
      times_(times) {}

// The same types that received branches on and the hub's handler table forwards; a new type has to
// be added to each of them.
bool Matchmaking::handles(const std::string& type) const {
    static const std::set<std::string> types = {
        "queue_ranked", "cancel_ranked_queue", "accept_ranked_match", "decline_ranked_match",
        "challenge",    "accept_challenge",    "decline_challenge",   "cancel_challenge"};
    return types.contains(type);
}

void Matchmaking::received(std::int64_t accountId, const std::string& name, const std::string& type,
                           const Json& message) {
    if (type == "queue_ranked") {
        joinQueue(accountId, name, message);
    } else if (type == "cancel_ranked_queue") {
        // An account with an open proposal is no longer in queue_, so cancelling then counts as
        // declining, and the opponent goes back to the queue.
        if (std::optional<std::int64_t> match = proposalOf(accountId)) {
            endProposal(*match, accountId, "you_declined", "opponent_left_queue");
        } else {
            leaveQueue(accountId, true);
        }
    } else if (type == "accept_ranked_match" || type == "decline_ranked_match") {
        answerProposal(accountId, message, type == "accept_ranked_match");
    } else if (type == "challenge") {
        challenge(accountId, name, message);
    } else if (type == "accept_challenge" || type == "decline_challenge") {
        answerChallenge(accountId, message, type == "accept_challenge");
    } else if (type == "cancel_challenge") {
        cancelChallenge(accountId, message);
    }
}

void Matchmaking::error(std::int64_t accountId, const std::string& text) {
    links_.sendTo(accountId, Json{{"type", "error"}, {"text", text}});
}

std::optional<std::int64_t> Matchmaking::proposalOf(std::int64_t accountId) const {
    for (const auto& [id, p] : proposals_) {
        if (p.first == accountId || p.second == accountId) return id;
    }
    return std::nullopt;
}

// In an online game, in an open proposal, or between agreement and the start of the match. Waiting
// in the queue, a bot game or an open challenge does not count.
bool Matchmaking::busy(std::int64_t accountId) const {
    return (rooms_ && rooms_->gameOf(accountId)) || proposalOf(accountId) ||
           starting_.contains(accountId);
}

// ---- queues ----

void Matchmaking::joinQueue(std::int64_t accountId, const std::string& name, const Json& message) {
    if (!rooms_) return error(accountId, "Online games are not open on this server.");
    if (busy(accountId)) return error(accountId, "You are already in a match.");
    // A message without the field joins the ranked queue.
    const bool ranked = boolField(message, "isRanked").value_or(true);
    if (auto it = queue_.find(accountId); it != queue_.end()) {
        if (it->second.ranked == ranked) return;  // already waiting there
        // No "left" message is sent for the old queue; the later "ranked_queue_joined" names the
        // new one.
        queue_.erase(it);                         // one queue at a time
    }
    // ok stays false when the account is missing or the read does not finish, and the request then
    // ends without a reply.
    struct Loaded {
        int rating = 0;
        std::set<std::int64_t> blocked;
        bool ok = false;
    };
    auto loaded = std::make_shared<Loaded>();
    thread_.blocking(
        [this, loaded, accountId] {
            std::optional<Account> account = store_.accountById(accountId);
            if (!account) return;
            loaded->rating = account->rating;
            for (std::int64_t id : store_.blockedEitherWay(accountId)) loaded->blocked.insert(id);
            loaded->ok = true;
        },
        [this, loaded, accountId, name, ranked] {
            // The player may have left or found a match during the read; queueing them anyway
            // could pair someone who is gone or already playing.
            if (!loaded->ok || !links_.online(accountId) || busy(accountId)) return;
            Entry entry;
            entry.name = name;
            entry.ranked = ranked;
            // The rating and the blocks are a snapshot from this moment. requeue puts the same
            // entry back, so they are not read again for it.
            entry.waiting = {accountId, loaded->rating, nowMs(), loaded->blocked};
            queue_[accountId] = entry;
            links_.sendTo(accountId, Json{{"type", "ranked_queue_joined"}, {"isRanked", ranked}});
            logLine("lobby", name + (ranked ? " queues ranked" : " queues unranked"));
            // Tries to pair at once; tick then starts the timer only if somebody is still waiting.
            pairNow();
            tick();
        });
}

void Matchmaking::leaveQueue(std::int64_t accountId, bool tell) {
    auto it = queue_.find(accountId);
    // Doing nothing for an account that is not queued lets answerChallenge call this for both
    // players without asking.
    if (it == queue_.end()) return;
    const bool ranked = it->second.ranked;
    queue_.erase(it);
    if (tell) links_.sendTo(accountId, Json{{"type", "ranked_queue_left"}, {"isRanked", ranked}});
}

void Matchmaking::pairNow() {
    // The two queues are paired separately, so a ranked player never meets an unranked one.
    for (bool ranked : {true, false}) {
        std::vector<Waiting> waiting;
        for (const auto& [id, entry] : queue_) {
            if (entry.ranked == ranked) waiting.push_back(entry.waiting);
        }
        if (waiting.size() < 2) continue;
        for (auto [a, b] : pairUp(waiting, nowMs())) {
            // Copied before the erase, because the proposal needs the full entries to put a player
            // back later. pairUp must name an account at most once per call, as at throws for an
            // id already erased.
            Entry first = queue_.at(a), second = queue_.at(b);
            queue_.erase(a);
            queue_.erase(b);
            propose(first, second, ranked);
        }
    }
}

// While anybody waits, pairing is tried again as the allowed gap widens.
void Matchmaking::tick() {
    // One timer at a time. The cycle stops when the queue is empty, and joinQueue or requeue
    // starts it again.
    if (ticking_ || queue_.empty()) return;
    ticking_ = true;
    thread_.after(std::chrono::milliseconds(times_.pairingEveryMs), [this] {
        // Cleared before tick is called, which would otherwise return at once and end the cycle.
        ticking_ = false;
        pairNow();
        tick();
    });
}

// Both entries have already left the queue. Copies stay in the proposal, so the player who is not
// at fault can be put back as they were.
void Matchmaking::propose(Entry a, Entry b, bool ranked) {
    const std::int64_t matchId = nextMatchId_++;
    Proposal proposal;
    proposal.first = a.waiting.accountId;
    proposal.second = b.waiting.accountId;
    proposal.firstEntry = a;
    proposal.secondEntry = b;
    proposal.ranked = ranked;
    proposals_[matchId] = proposal;
    auto offer = [&](const Entry& to, const Entry& opponent) {
        links_.sendTo(to.waiting.accountId, Json{{"type", "ranked_match_found"},
                                                 {"matchId", matchId},
                                                 {"opponent", opponent.name},
                                                 {"opponentRating", opponent.waiting.rating},
                                                 {"gameMode", "clock"},
                                                 {"isRanked", ranked},
                                                 {"acceptMs", times_.acceptMs}});
    };
    offer(a, b);
    offer(b, a);
    logLine("lobby", "proposed " + a.name + " vs " + b.name);
    // Clients are told acceptMs, while the server waits the grace time on top, so an answer sent
    // at the last moment still counts.
    thread_.after(
        std::chrono::milliseconds(times_.acceptMs + times_.acceptGraceMs), [this, matchId] {
            auto it = proposals_.find(matchId);
            if (it == proposals_.end()) return;
            const Proposal p = it->second;
            // a client that neither accepted nor declined in time counts as declining
            if (!p.firstAccepted && !p.secondAccepted) {
                proposals_.erase(it);
                for (std::int64_t id : {p.first, p.second}) {
                    links_.sendTo(
                        id, Json{{"type", "ranked_match_cancelled"}, {"reason", "you_declined"}});
                }
            } else {
                endProposal(matchId, p.firstAccepted ? p.second : p.first, "you_declined",
                            "opponent_timeout");
            }
        });
}

void Matchmaking::answerProposal(std::int64_t accountId, const Json& message, bool accept) {
    std::optional<long long> matchId = integerField(message, "matchId");
    auto it = matchId ? proposals_.find(*matchId) : proposals_.end();
    // An id that belongs to other players is ignored in the same way, so an account can answer
    // only its own proposal.
    if (it == proposals_.end() ||
        (it->second.first != accountId && it->second.second != accountId)) {
        return;  // a late answer to a proposal that is gone
    }
    if (!accept) {
        endProposal(*matchId, accountId, "you_declined", "opponent_declined");
        return;
    }
    Proposal& p = it->second;
    const bool first = p.first == accountId;
    (first ? p.firstAccepted : p.secondAccepted) = true;
    links_.sendTo(first ? p.second : p.first, Json{{"type", "ranked_match_opponent_accepted"}});
    if (!p.firstAccepted || !p.secondAccepted) return;
    MatchSetup setup;
    setup.gameMode = "clock";
    setup.clockSec = presets_.rankedClockSec;
    setup.matchLength = presets_.rankedMatchLength;
    setup.ranked = p.ranked;
    // Copied out because p refers into the entry that is erased next.
    const std::int64_t a = p.first, b = p.second;
    // Erased only when startMatch follows directly and marks both as starting, so busy holds for
    // them without a gap.
    proposals_.erase(it);
    startMatch(a, b, setup);
}

// Ends a proposal through one player's doing. With players 7 and 9 and 7 as the culprit, 7 gets
// culpritReason and is out, while 9 gets otherReason and its own entry goes back to the queue. A
// proposal that is already gone is left alone.
void Matchmaking::endProposal(std::int64_t matchId, std::int64_t culprit, const char* culpritReason,
                              const char* otherReason) {
    auto it = proposals_.find(matchId);
    if (it == proposals_.end()) return;
    const Proposal p = it->second;
    // Has to come before requeue, whose busy check would otherwise still find this proposal and
    // refuse the player.
    proposals_.erase(it);
    const std::int64_t other = p.first == culprit ? p.second : p.first;
    links_.sendTo(culprit, Json{{"type", "ranked_match_cancelled"}, {"reason", culpritReason}});
    links_.sendTo(other, Json{{"type", "ranked_match_cancelled"}, {"reason", otherReason}});
    requeue(p.first == culprit ? p.secondEntry : p.firstEntry);
}

// Back where it was in the queue, keeping its place by the time it joined.
void Matchmaking::requeue(const Entry& entry) {
    const std::int64_t id = entry.waiting.accountId;
    if (!links_.online(id) || busy(id)) return;
    queue_[id] = entry;
    links_.sendTo(id, Json{{"type", "ranked_queue_joined"}, {"isRanked", entry.ranked}});
    // Pairing is left to the timer and not tried here.
    tick();
}

// ---- challenges ----

void Matchmaking::challenge(std::int64_t accountId, const std::string& name, const Json& message) {
    if (!rooms_) return error(accountId, "Online games are not open on this server.");
    const std::string target = lowerAscii(trimmed(textField(message, "target").value_or("")));
    const std::string mode = textField(message, "gameMode").value_or("");
    // A missing clock becomes -1, which is not in the list and is refused below; a missing length
    // means a single game.
    const long long clock = integerField(message, "clock").value_or(-1);
    const long long length = integerField(message, "matchLength").value_or(1);
    if (mode != "normal" && mode != "clock" && mode != "speed") {
        return error(accountId, "That is not a game mode.");
    }
    // Clock 300 with length 3 passes, length 2 does not, and clock 0 passes only when the mode is
    // not "clock".
    if (std::find(std::begin(kChallengeClocks), std::end(kChallengeClocks), clock) ==
            std::end(kChallengeClocks) ||
        !isMatchLength(length) || (mode == "clock" && clock == 0)) {
        return error(accountId, "Those challenge options are not offered.");
    }
    if (target == name) return error(accountId, "You cannot challenge yourself.");
    std::optional<std::int64_t> targetId = isNameShape(target) ? findOnline_(target) : std::nullopt;
    if (!targetId) return error(accountId, target + " is not online.");
    if (busy(accountId)) return error(accountId, "You are already in a match.");
    if (busy(*targetId)) return error(accountId, target + " is in a game.");
    // An account can have one challenge of its own waiting, and a target must not be on either
    // side of another.
    for (const auto& [id, c] : challenges_) {
        if (c.from == accountId) return error(accountId, "You already have a challenge waiting.");
        if (c.to == *targetId || c.from == *targetId) {
            return error(accountId, target + " is answering another challenge.");
        }
    }
    Challenge made;
    made.from = accountId;
    made.to = *targetId;
    made.fromName = name;
    made.toName = target;
    made.gameMode = mode;
    // Speed has its turn limit and no whole-game clock; Classic without a clock is untimed
    made.clockSec = mode == "clock" ? static_cast<int>(clock) : 0;
    // The length is 1, 3 or 5 by now, so the narrowing loses nothing.
    made.matchLength = static_cast<int>(length);
    // Three states: empty when the read did not finish, otherwise whether either player has
    // blocked the other.
    auto blocked = std::make_shared<std::optional<bool>>();
    thread_.blocking(
        [this, blocked, made] {
            const std::vector<std::int64_t> ids = store_.blockedEitherWay(made.from);
            *blocked = std::find(ids.begin(), ids.end(), made.to) != ids.end();
        },
        [this, blocked, made] {
            if (!blocked->has_value()) return error(made.from, "Could not send the challenge.");
            if (**blocked) return error(made.from, "You cannot challenge " + made.toName + ".");
            if (!links_.online(made.to) || busy(made.to) || busy(made.from)) {
                return error(made.from, made.toName + " is not available.");
            }
            // Checked a second time, because another challenge between these players may have been
            // entered during the read.
            for (const auto& [id, c] : challenges_) {
                if (c.from == made.from || c.to == made.to || c.from == made.to) {
                    return error(made.from, made.toName + " is answering another challenge.");
                }
            }
            const std::int64_t challengeId = nextChallengeId_++;
            challenges_[challengeId] = made;
            links_.sendTo(made.from, Json{{"type", "challenge_sent"},
                                          {"challengeId", challengeId},
                                          {"to", made.toName}});
            links_.sendTo(made.to, Json{{"type", "challenged"},
                                        {"challengeId", challengeId},
                                        {"from", made.fromName},
                                        {"gameMode", made.gameMode},
                                        {"clock", made.clockSec},
                                        {"matchLength", made.matchLength}});
            logLine("lobby", made.fromName + " challenges " + made.toName);
            // The timer is never cancelled; expireChallenge finds nothing if the challenge was
            // answered or withdrawn.
            thread_.after(std::chrono::milliseconds(times_.challengeMs + times_.challengeGraceMs),
                          [this, challengeId] { expireChallenge(challengeId); });
        });
}

void Matchmaking::answerChallenge(std::int64_t accountId, const Json& message, bool accept) {
    std::optional<long long> id = integerField(message, "challengeId");
    auto it = id ? challenges_.find(*id) : challenges_.end();
    // Only the challenged account can answer. The copy below is taken before the erase, since the
    // rest of the method needs the names and options.
    if (it == challenges_.end() || it->second.to != accountId) return;
    const Challenge c = it->second;
    challenges_.erase(it);
    if (!accept) {
        Json declined{{"type", "challenge_declined"}, {"by", c.toName}};
        // Only this one reason is passed on; any other text from the client is left out.
        if (textField(message, "reason").value_or("") == "timeout") declined["reason"] = "timeout";
        links_.sendTo(c.from, declined);
        return;
    }
    // The challenger was free when the challenge was sent but may have found a match since. Both
    // sides are told, and the challenge is used up.
    if (!links_.online(c.from) || busy(c.from) || busy(c.to)) {
        error(c.to, c.fromName + " is no longer available.");
        links_.sendTo(c.from, Json{{"type", "challenge_declined"}, {"by", c.toName}});
        return;
    }
    // A challenge may be open while either player waits in the queue. Both leave it before the
    // match starts, or pairNow could offer them to someone else.
    leaveQueue(c.from, true);
    leaveQueue(c.to, true);
    MatchSetup setup;
    setup.gameMode = c.gameMode;
    setup.clockSec = c.clockSec;
    setup.matchLength = c.matchLength;
    setup.ranked = false;  // challenges never move ratings
    startMatch(c.from, c.to, setup);
}

void Matchmaking::cancelChallenge(std::int64_t accountId, const Json& message) {
    std::optional<long long> id = integerField(message, "challengeId");
    auto it = id ? challenges_.find(*id) : challenges_.end();
    if (it == challenges_.end() || it->second.from != accountId) return;
    // Sent before the erase because it still reads the entry. Only the challenger can withdraw;
    // the challenged player declines instead.
    links_.sendTo(it->second.to, Json{{"type", "challenge_cancelled"}, {"challengeId", *id}});
    challenges_.erase(it);
}

void Matchmaking::expireChallenge(std::int64_t challengeId) {
    auto it = challenges_.find(challengeId);
    if (it == challenges_.end()) return;
    const Challenge c = it->second;
    challenges_.erase(it);
    // The challenger sees a timeout as a decline with a reason, and the challenged player sees it
    // as a cancellation.
    links_.sendTo(c.from,
                  Json{{"type", "challenge_declined"}, {"by", c.toName}, {"reason", "timeout"}});
    links_.sendTo(c.to, Json{{"type", "challenge_cancelled"}, {"challengeId", challengeId}});
}

// ---- both ----

void Matchmaking::startMatch(std::int64_t first, std::int64_t second, MatchSetup setup) {
    // Covers the time of the store read, when the proposal or challenge is gone and the rooms know
    // no game yet. busy stays true for both, so neither can be drawn into a second match.
    starting_.insert(first);
    starting_.insert(second);
    auto accounts = std::make_shared<std::pair<std::optional<Account>, std::optional<Account>>>();
    thread_.blocking(
        [this, accounts, first, second] {
            accounts->first = store_.accountById(first);
            accounts->second = store_.accountById(second);
        },
        [this, accounts, first, second, setup]() mutable {
            // Cleared before the check below, so a failed start does not leave the players busy.
            starting_.erase(first);
            starting_.erase(second);
            const bool ready = accounts->first && accounts->second && links_.online(first) &&
                               links_.online(second) && rooms_ && !rooms_->gameOf(first) &&
                               !rooms_->gameOf(second);
            // A missing account, a player who left or a game begun meanwhile stops the start. Both
            // get the same message, also for a match that came from a challenge, and neither is
            // put back in the queue.
            if (!ready) {
                for (std::int64_t id : {first, second}) {
                    links_.sendTo(id, Json{{"type", "ranked_match_cancelled"},
                                           {"reason", "failed_to_start"}});
                }
                return;
            }
            auto player = [](const Account& a) {
                return MatchPlayer{a.id, a.name, a.rating, a.avatarId};
            };
            // Taken from the accounts just read, so name, rating and avatar are those in the store
            // now and not those from when the player queued.
            setup.first = player(*accounts->first);
            setup.second = player(*accounts->second);
            rooms_->startMatch(setup);
        });
}

// The hub calls this once the account is out of its map, so messages to the leaver are dropped and
// only the other side hears. A match being started is not handled here; the online check in
// startMatch ends it.
void Matchmaking::left(std::int64_t accountId) {
    queue_.erase(accountId);
    if (std::optional<std::int64_t> match = proposalOf(accountId)) {
        // The opponent is told of the disconnect and goes back to the queue.
        endProposal(*match, accountId, "you_declined", "opponent_disconnected");
    }
    for (auto it = challenges_.begin(); it != challenges_.end();) {
        const Challenge& c = it->second;
        if (c.from == accountId) {
            links_.sendTo(c.to, Json{{"type", "challenge_cancelled"}, {"challengeId", it->first}});
        } else if (c.to == accountId) {
            links_.sendTo(c.from, Json{{"type", "challenge_declined"}, {"by", c.toName}});
        } else {
            ++it;
            continue;
        }
        // erase returns the next entry, so the iterator is advanced by hand only for challenges
        // that stay. c refers into the erased entry and must not be used after this.
        it = challenges_.erase(it);
    }
}

}  // namespace zorvan::server
