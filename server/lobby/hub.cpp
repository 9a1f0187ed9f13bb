/*
 * Keeps the lobby's open sockets, decides which socket stands for an account, and routes each
 * incoming frame to its handler. A frame passes the member lookup, the rate limit, the parser and
 * the handler table, then ends in a hub method, the rooms or matchmaking. members_ holds sockets
 * by peer id, and byAccount_ maps an account to the peer id of its joined socket; a kicked socket
 * leaves byAccount_ at once but stays in members_ until closed runs. Store calls sit in the first
 * callback of thread_.blocking, and the second callback looks its members up again, because a
 * socket may have closed in between.
 */
#include "lobby/hub.h"

#include <algorithm>
#include <set>

#include "accounts/account_rules.h"
#include "accounts/user_record.h"
#include "lobby/matchmaking.h"
#include "log.h"

namespace zorvan::server {
namespace {

// close codes of our own (4000-4999 are the application's)
constexpr std::uint16_t kCloseAuth = 4001;
constexpr std::uint16_t kCloseKicked = 4002;
constexpr std::uint16_t kCloseNoJoin = 4003;
// The WebSocket protocol's own "going away" code, so it lies outside the application range used
// above.
constexpr std::uint16_t kCloseGoingAway = 1001;
// At most one "slow down" error per socket in this time; other messages over the limit are dropped
// without a reply.
constexpr std::int64_t kWarnEveryMs = 5000;
constexpr auto kUsersPushDelay = std::chrono::milliseconds(200);

Json namesJson(const std::vector<std::string>& names) {
    Json list = Json::array();
    for (const std::string& name : names) list.push_back(name);
    return list;
}

// Serialised once into a shared string, so pushUsers can hand the same text to many sockets.
std::shared_ptr<const std::string> frame(const Json& message) {
    return std::make_shared<const std::string>(toText(message));
}

}  // namespace

Hub::Hub(Store& store, LobbyThread& thread, SocketLimits limits)
    : store_(store), thread_(thread), limits_(limits) {}

// Built on the first call and reused after that. An "hb" message has an empty handler: it costs a
// rate token like any other message and changes nothing else here.
const std::map<std::string, Hub::Handler, std::less<>>& Hub::handlers() {
    static std::map<std::string, Handler, std::less<>> table = {
        {"join", [](Hub& hub, Member& m, const Json&) { hub.join(m); }},
        {"hb", [](Hub&, Member&, const Json&) {}},
        {"presence", [](Hub& hub, Member& m, const Json& msg) { hub.presence(m, msg); }},
        {"block_user", [](Hub& hub, Member& m, const Json& msg) { hub.changeBlock(m, msg, true); }},
        {"unblock_user",
         [](Hub& hub, Member& m, const Json& msg) { hub.changeBlock(m, msg, false); }},
        {"chat", [](Hub& hub, Member& m, const Json& msg) { hub.chat(m, msg); }},
        {"chat_clear", [](Hub& hub, Member& m, const Json&) { hub.clearChat(m); }},
        {"game_chat", [](Hub& hub, Member& m, const Json& msg) { hub.gameChat(m, msg); }},
        {"nick", [](Hub& hub, Member& m, const Json& msg) { hub.nick(m, msg); }},
    };
    // Function statics are initialised in order of declaration, so the table exists before this
    // lambda adds to it, and the loops run only once. emplace keeps an entry that is already
    // there, so a type listed above would keep its first handler.
    static const bool gamesAdded = [] {
        // messages of a game in progress belong to its room
        for (const char* type :
             {"game_start_turn",     "game_move",     "game_pass",     "game_skip_turn",
              "game_over",           "surrender",     "propose_draw",  "accept_draw",
              "decline_draw",        "retry",         "retry_accept",  "retry_decline",
              "leave_game",          "watch_game",    "leave_watch",   "start_bot_game",
              "bot_game_start_turn", "bot_game_move", "bot_game_pass", "bot_game_over",
              "bot_game_retry"}) {
            table.emplace(type,
                          [](Hub& hub, Member& m, const Json& msg) { hub.forwardToRooms(m, msg); });
        }
        for (const char* type :
             {"queue_ranked", "cancel_ranked_queue", "accept_ranked_match", "decline_ranked_match",
              "challenge", "accept_challenge", "decline_challenge", "cancel_challenge"}) {
            table.emplace(type, [](Hub& hub, Member& m, const Json& msg) {
                hub.forwardToMatchmaking(m, msg);
            });
        }
        return true;
    }();
    (void)gamesAdded;
    return table;
}

Hub::Member* Hub::member(std::uint64_t peerId) {
    auto it = members_.find(peerId);
    return it == members_.end() ? nullptr : &it->second;
}

// Two steps, account to peer id to Member. Null when the account has no joined socket; the pointer
// must not be kept across a callback, because closed erases the Member.
Hub::Member* Hub::memberOfAccount(std::int64_t accountId) {
    auto it = byAccount_.find(accountId);
    return it == byAccount_.end() ? nullptr : member(it->second);
}

const Hub::Member* Hub::memberOfAccount(std::int64_t accountId) const {
    auto it = byAccount_.find(accountId);
    if (it == byAccount_.end()) return nullptr;
    auto found = members_.find(it->second);
    return found == members_.end() ? nullptr : &found->second;
}

bool Hub::online(std::int64_t accountId) const {
    const Member* m = memberOfAccount(accountId);
    return m && m->joined;
}

// A message to an account that is not joined is dropped silently, so callers need not check first.
void Hub::sendTo(std::int64_t accountId, const Json& message) {
    if (Member* m = memberOfAccount(accountId); m && m->joined) sendJson(*m, message);
}

std::optional<MatchPlayer> Hub::player(std::int64_t accountId) const {
    const Member* m = memberOfAccount(accountId);
    if (!m || !m->joined) return std::nullopt;
    // Member keeps no rating, so that field is 0 here; Matchmaking::startMatch fills in the rating
    // from the stored account instead.
    return MatchPlayer{accountId, m->name, 0, m->avatarId};
}

void Hub::forwardToMatchmaking(Member& m, const Json& message) {
    if (matchmaking_) {
        // Account id and name come from the Member as set at join, never from the message, so a
        // client cannot speak for another account.
        matchmaking_->received(m.accountId, m.name, textField(message, "type").value_or(""),
                               message);
    }
}

// A linear scan with an exact comparison, so the caller has to lower-case the name first, as
// staffKick does.
std::optional<std::int64_t> Hub::onlineAccountNamed(const std::string& name) const {
    for (const auto& [account, peerId] : byAccount_) {
        auto it = members_.find(peerId);
        if (it != members_.end() && it->second.joined && it->second.name == name) return account;
    }
    return std::nullopt;
}

// The account has no joined socket any more.
void Hub::leftLobby(std::int64_t accountId) {
    if (matchmaking_) matchmaking_->left(accountId);
    if (rooms_) rooms_->left(accountId);
}

void Hub::forwardToRooms(Member& m, const Json& message) {
    if (rooms_) rooms_->received(m.accountId, textField(message, "type").value_or(""), message);
}

void Hub::opened(std::shared_ptr<SocketPeer> peer) {
    Member m;
    // The bucket starts full, so a new socket may send a whole burst at once, 40 messages by
    // default.
    m.tokens = limits_.burst;
    m.refilledAt = nowMs();
    // Read before the move below, which leaves peer empty.
    const std::uint64_t id = peer->id();
    m.peer = std::move(peer);
    members_.emplace(id, std::move(m));
    // an idle socket that never joins would hold a descriptor for ever
    thread_.after(limits_.joinDeadline, [this, id] {
        // The timer holds the id and not a pointer, since the socket may have closed before the
        // deadline.
        Member* m = member(id);
        // A session lookup under way counts as being in time, so a slow store does not cost the
        // client its socket.
        if (!m || m->joined || m->joining) return;
        logLine("ws", "closed a socket that did not join " + m->peer->address());
        m->peer->closeAfterSending(
            kCloseNoJoin,
            "no join within " + std::to_string(limits_.joinDeadline.count() / 1000) + " s");
    });
}

// A token bucket: time since the last call adds tokens up to the burst, and a message costs one.
// With the defaults, 100 ms adds 100 * 20 / 1000 = 2 tokens, and an empty bucket is full again
// after 2 seconds. False means the caller must drop the message.
bool Hub::withinRate(Member& m) {
    const std::int64_t now = nowMs();
    m.tokens = std::min(limits_.burst,
                        m.tokens + (now - m.refilledAt) * limits_.messagesPerSecond / 1000.0);
    // Moved forward on refused messages too; otherwise the same stretch of time would be credited
    // again on the next call.
    m.refilledAt = now;
    if (m.tokens >= 1) {
        m.tokens -= 1;
        return true;
    }
    if (now - m.lastWarnedAt >= kWarnEveryMs) {
        m.lastWarnedAt = now;
        sendError(m, "Slow down: too many messages.");
    }
    return false;
}

void Hub::received(std::uint64_t peerId, std::string_view text) {
    Member* m = member(peerId);
    // The rate is checked before parsing, so a flood of messages costs no JSON work. Malformed and
    // unknown messages use up tokens as well.
    if (!m || !withinRate(*m)) return;
    std::optional<Json> message = parseObject(text);
    std::optional<std::string> type = message ? textField(*message, "type") : std::nullopt;
    if (!type) {
        sendError(*m, "That message was not understood.");
        return;
    }
    auto handler = handlers().find(*type);
    // types this server does not know yet are ignored, as clients ignore ours
    if (handler == handlers().end()) return;
    // Before the join is complete only these three types get through, and others are dropped
    // without an error. Presence is let in early so that join can see the inLobby flag and send
    // the user list straight away.
    if (!m->joined && *type != "join" && *type != "hb" && *type != "presence") return;
    handler->second(*this, *m, *message);
}

void Hub::oversized(std::uint64_t peerId) {
    if (Member* m = member(peerId)) {
        logLine("ws", "dropped an oversized frame from " + m->peer->address());
        // The dropped frame still costs a token, so repeated large frames run into the same limit
        // and the same sparse warnings.
        if (withinRate(*m)) sendError(*m, "That message was too large.");
    }
}

void Hub::closed(std::uint64_t peerId) {
    auto it = members_.find(peerId);
    if (it == members_.end()) return;
    Member& m = it->second;
    // A kicked socket has joined set to false already, so its close only removes the Member and
    // the lobby is not told twice.
    if (m.joined) {
        auto owner = byAccount_.find(m.accountId);
        if (owner != byAccount_.end() && owner->second == peerId) {
            // Removed before leftLobby runs, so online and sendTo already treat the account as
            // gone while matchmaking and the rooms clean up.
            byAccount_.erase(owner);
            leftLobby(m.accountId);
            systemLine(m.name + " left the lobby");
        }
        logLine("ws", "left " + m.name);
        usersChanged();
    }
    // Last, because m refers into this map entry and is used up to here.
    members_.erase(it);
}

void Hub::shutdown() {
    stopped_ = true;
    // The rooms shut down while the sockets can still be written to. Members stay in the maps
    // until their closed call arrives.
    if (rooms_) rooms_->shutdown();
    for (auto& [id, m] : members_) m.peer->closeAfterSending(kCloseGoingAway, "server stopping");
}

void Hub::sendJson(Member& m, const Json& message) {
    m.peer->send(frame(message));
}

void Hub::sendError(Member& m, const std::string& text) {
    sendJson(m, Json{{"type", "error"}, {"text", text}});
}

// Tells the client, starts the close and takes the account out of the lobby, but leaves the Member
// in members_. sessionsRevoked and accountGone rely on that, as they call this while looping over
// the map. leftLobby runs even without announce, so a takeover by a newer socket also ends the
// queue place, proposal and challenges of the account.
void Hub::kick(Member& m, const std::string& reason, bool announce) {
    sendJson(m, Json{{"type", "kicked"}, {"reason", reason}});
    m.peer->closeAfterSending(kCloseKicked, "kicked");
    if (m.joined) {
        auto owner = byAccount_.find(m.accountId);
        if (owner != byAccount_.end() && owner->second == m.peer->id()) {
            byAccount_.erase(owner);
            leftLobby(m.accountId);
            if (announce) systemLine(m.name + " left the lobby");
        }
        m.joined = false;
        usersChanged();
    }
}

void Hub::join(Member& m) {
    // The joining flag keeps a second "join" from starting another lookup while the first is still
    // running.
    if (m.joined || m.joining) return;
    m.joining = true;
    // Shared by both callbacks below. failed starts true and is cleared as the last step, so a
    // lookup that does not reach its end reads as a failure and not as a missing session.
    struct Lookup {
        std::optional<SessionMatch> session;
        std::vector<std::pair<std::string, StaffRole>> staff;
        bool failed = true;
    };
    auto lookup = std::make_shared<Lookup>();
    const std::string token = m.peer->presentedToken();
    const std::uint64_t peerId = m.peer->id();
    thread_.blocking(
        [this, lookup, token] {
            lookup->session = sessionForToken(store_, token, nowMs());
            if (lookup->session) lookup->staff = store_.staffRoster();
            lookup->failed = false;
        },
        [this, lookup, peerId] {
            Member* m = member(peerId);
            if (!m) return;  // closed meanwhile
            m->joining = false;
            // The socket stays open and joining is already false, so the client can simply send
            // "join" again. A missing session, below, closes the socket instead.
            if (lookup->failed) {
                sendError(*m, "The server could not check your session. Try again.");
                return;
            }
            if (!lookup->session) {
                sendJson(*m, Json{{"type", "auth_required"}});
                m->peer->closeAfterSending(kCloseAuth, "auth required");
                logLine("ws", "refused a socket without a valid session");
                return;
            }
            const Account& account = lookup->session->account;
            Member* older = memberOfAccount(account.id);
            // False only when another socket held this account; greet then leaves out the line
            // that announces an arrival.
            const bool arrived = !older || older == m;
            // Must come before byAccount_ is pointed at the new socket. kick cleans up only while
            // the entry still names the old socket, so the other way round leftLobby would be
            // skipped.
            if (older && older != m) kick(*older, "You signed in from another window.", false);
            m->joined = true;
            m->accountId = account.id;
            m->sessionId = lookup->session->sessionId;
            m->name = account.name;
            m->avatarId = account.avatarId;
            m->staff = account.staff;
            byAccount_[account.id] = peerId;
            logLine("ws", "joined " + account.name);
            sendJson(
                *m,
                Json{{"type", "joined"}, {"name", account.name}, {"user", userRecord(account)}});
            sendJson(*m, staffMessage(lookup->staff));
            greet(*m, arrived);
            sendBlocks(account.id);
            usersChanged();
            // usersChanged pushes only after a delay, so a client that reported its presence
            // before the join finished gets its first list here.
            if (m->inLobby) m->peer->send(usersMessage());
            if (rooms_) rooms_->joined(account.id);
        });
}

void Hub::presence(Member& m, const Json& message) {
    std::optional<bool> inLobby = boolField(message, "inLobby");
    if (!inLobby) return;
    // Only the change from outside to inside sends the list; repeating inLobby true does not.
    // Before the join the flag is just stored. The rooms, below, are told on each true from a
    // joined socket.
    const bool entered = *inLobby && !m.inLobby;
    m.inLobby = *inLobby;
    if (entered && m.joined) m.peer->send(usersMessage());
    if (*inLobby && m.joined && rooms_) rooms_->inLobby(m.accountId);
}

void Hub::changeBlock(Member& m, const Json& message, bool block) {
    const std::string name = lowerAscii(trimmed(textField(message, "name").value_or("")));
    if (!isNameShape(name)) {
        sendError(m, "No such player.");
        return;
    }
    if (name == m.name) {
        sendError(m, "You cannot block yourself.");
        return;
    }
    // An empty target with failed false means that no account has that name; failed true means
    // that the store work did not finish.
    struct Change {
        std::optional<std::int64_t> target;
        bool failed = true;
    };
    auto change = std::make_shared<Change>();
    const std::int64_t self = m.accountId;
    const std::uint64_t peerId = m.peer->id();
    thread_.blocking(
        [this, change, name, self, block] {
            if (std::optional<Account> target = store_.accountByName(name)) {
                change->target = target->id;
                if (block)
                    store_.addBlock(self, target->id, nowMs());
                else
                    store_.removeBlock(self, target->id);
            }
            change->failed = false;
        },
        [this, change, peerId, self] {
            // The sender may have gone by now, and then errors have nobody to go to. A stored
            // change still refreshes both accounts, since one sees it in "your_blocks" and the
            // other in "blocked_by".
            Member* m = member(peerId);
            if (change->failed || !change->target) {
                if (m)
                    sendError(*m, change->failed ? "Could not change the block. Try again."
                                                 : "No such player.");
                return;
            }
            sendBlocks(self);
            sendBlocks(*change->target);
        });
}

// Both lists of one account, when it is online.
void Hub::sendBlocks(std::int64_t accountId) {
    // Spares the store two reads for an account that is not here. It is looked up again after the
    // reads, so the lists go to whichever socket holds the account by then.
    if (!memberOfAccount(accountId)) return;
    auto lists = std::make_shared<std::pair<std::vector<std::string>, std::vector<std::string>>>();
    auto ok = std::make_shared<bool>(false);
    thread_.blocking(
        [this, lists, ok, accountId] {
            lists->first = store_.blockedNames(accountId);
            lists->second = store_.blockerNames(accountId);
            *ok = true;
        },
        [this, lists, ok, accountId] {
            Member* m = memberOfAccount(accountId);
            if (!m || !*ok) return;
            sendJson(*m, Json{{"type", "your_blocks"}, {"names", namesJson(lists->first)}});
            sendJson(*m, Json{{"type", "blocked_by"}, {"names", namesJson(lists->second)}});
        });
}

void Hub::usersChanged() {
    // The first change starts the delay and later ones join it: changes at 0, 50 and 150 ms give
    // one push at 200 ms, and one at 210 ms gives the next at 410 ms.
    if (usersPushPending_) return;
    usersPushPending_ = true;
    // arrivals in a burst make one list, not one each
    thread_.after(kUsersPushDelay, [this] {
        // Cleared before the push, so a change that comes in from then on schedules a push of its
        // own.
        usersPushPending_ = false;
        pushUsers();
    });
}

std::shared_ptr<const std::string> Hub::usersMessage() const {
    Json users = Json::array();
    std::vector<const Member*> online;
    // Walks byAccount_, so an account appears once. Members outside the lobby are listed too;
    // inLobby decides only who receives the list.
    for (const auto& [account, peerId] : byAccount_) {
        auto it = members_.find(peerId);
        if (it != members_.end()) online.push_back(&it->second);
    }
    std::sort(online.begin(), online.end(),
              [](const Member* a, const Member* b) { return a->name < b->name; });
    for (const Member* m : online) {
        std::optional<std::int64_t> game, bot, watched;
        if (rooms_) {
            game = rooms_->gameOf(m->accountId);
            // An online game outranks a bot game, and either outranks watching. An account in
            // online game 12 shows inGame true, kind "online" and id 12; one that only watches
            // game 9 shows watching true, a null kind and id 9.
            bot = game ? std::nullopt : rooms_->botGameOf(m->accountId);
            watched = game || bot ? std::nullopt : rooms_->watchedGameOf(m->accountId);
        }
        const std::optional<std::int64_t> shown = game ? game : bot ? bot : watched;
        users.push_back({{"name", m->name},
                         {"isAdmin", m->staff == StaffRole::admin},
                         {"isSuper", m->staff == StaffRole::super},
                         {"inGame", game || bot},
                         {"watching", watched.has_value()},
                         {"gameKind", game  ? Json("online")
                                      : bot ? Json("bot")
                                            : Json(nullptr)},
                         {"gameId", shown ? Json(*shown) : Json(nullptr)},
                         {"irc", false}});
    }
    return frame(Json{{"type", "users"}, {"users", users}});
}

void Hub::pushUsers() {
    std::shared_ptr<const std::string> message;
    for (auto& [id, m] : members_) {
        if (!m.joined || !m.inLobby) continue;
        // Built when the first receiver is found and then shared, so an empty lobby costs nothing.
        if (!message) message = usersMessage();
        m.peer->send(message);
    }
}

void Hub::sessionsRevoked(std::vector<std::int64_t> sessionIds) {
    // The caller may be on another thread, so the ids are moved into the task and members_ is
    // touched only on the lobby thread.
    thread_.post([this, ids = std::move(sessionIds)] {
        const std::set<std::int64_t> revoked(ids.begin(), ids.end());
        for (auto& [id, m] : members_) {
            if (m.joined && revoked.contains(m.sessionId)) {
                kick(m, "You were signed out. Please log in again.");
            }
        }
    });
}

void Hub::accountGone(std::int64_t accountId) {
    thread_.post([this, accountId] {
        for (auto& [id, m] : members_) {
            if (m.joined && m.accountId == accountId) kick(m, "Your account was deleted.");
        }
    });
}

// The avatar is the one thing of an account that changes over HTTP and that
// the lobby hands on (to the spectators of a bot game).
void Hub::accountChanged(std::int64_t accountId) {
    thread_.post([this, accountId] {
        // Checked inside the posted task because the maps belong to the lobby thread. The account
        // is looked up once more after the read, when it may have left.
        if (!memberOfAccount(accountId)) return;
        auto account = std::make_shared<std::optional<Account>>();
        thread_.blocking([this, account, accountId] { *account = store_.accountById(accountId); },
                         [this, account, accountId] {
                             Member* m = memberOfAccount(accountId);
                             if (m && *account) m->avatarId = (*account)->avatarId;
                         });
    });
}

}  // namespace zorvan::server
