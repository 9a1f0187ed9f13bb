// The hub's chat messages: lobby lines, the staff commands, game-room lines
// handed to the rooms, renames, and what a joining socket is told.
#include "accounts/account_rules.h"
#include "lobby/hub.h"
#include "lobby/matchmaking.h"
#include "log.h"

namespace zorvan::server {
namespace {

// Counted from the last rename that succeeded, as noted in lastRenameAt_.
constexpr std::int64_t kRenameEveryMs = 60'000;

bool isStaff(StaffRole role) {
    return role != StaffRole::none;
}

}  // namespace

void Hub::sendToJoined(const Json& message) {
    auto text = std::make_shared<const std::string>(toText(message));
    for (auto& [id, m] : members_) {
        if (m.joined) m.peer->send(text);
    }
}

// The line is only sent, not handed to remember as players' lines are. Without a chat it goes
// nowhere.
void Hub::systemLine(const std::string& text) {
    if (chat_) sendToJoined(LobbyChat::line("chat", kSystemAuthor, text, nowMs()));
}

// After `joined` and `staff`: the history, the news, and (for a new arrival
// rather than a second window) the line that tells everyone.
void Hub::greet(Member& m, bool arrived) {
    if (!chat_) return;
    sendJson(m, chat_->historyMessage());
    for (const Json& news : chat_->newsMessages()) sendJson(m, news);
    if (arrived) systemLine(m.name + " joined the lobby");
}

void Hub::chat(Member& m, const Json& message) {
    if (!chat_) return;
    std::string refusal;
    // No line means that the message was refused. An empty refusal drops it without telling the
    // sender.
    const std::optional<ChatLine> line = chat_->accept(m.accountId, m.name, message, refusal);
    if (!line) {
        if (!refusal.empty()) sendError(m, refusal);
        return;
    }
    // Commands are picked out after accept, so they pass the same checks as ordinary lines, and
    // before remember, so they are neither kept nor sent to the lobby.
    if (line->typed == "/clear") return clearChat(m);
    // "/kick Bob" leaves " Bob" after the first five characters, trimmed to "Bob". The space in
    // the test keeps a line such as "/kicked" an ordinary message.
    if (line->typed == "/kick" || line->typed.starts_with("/kick ")) {
        return staffKick(m, trimmed(line->typed.substr(5)));
    }
    // heard by everyone only once it is kept
    const std::uint64_t peerId = m.peer->id();
    chat_->remember(
        m.accountId, *line,
        [this, peerId,
         said = LobbyChat::line("chat", line->from, line->text, line->ts)](bool stored) {
            if (stored) return sendToJoined(said);
            // Looked up by id because the sender may have left while the line was being stored.
            if (Member* sender = member(peerId)) {
                sendError(*sender,
                          "Your message could not be saved. Try again in a "
                          "moment.");
            }
        });
}

void Hub::gameChat(Member& m, const Json& message) {
    if (!chat_ || !rooms_) return;
    std::string refusal;
    const std::optional<ChatLine> line = chat_->accept(m.accountId, m.name, message, refusal);
    if (!line) {
        if (!refusal.empty()) sendError(m, refusal);
        return;
    }
    // Game lines go to the rooms straight away and are not passed to remember. A false result
    // means that the rooms found no game for this account.
    if (!rooms_->gameChat(m.accountId,
                          LobbyChat::line("game_chat", line->from, line->text, line->ts))) {
        sendError(m, "You are not in a game.");
    }
}

void Hub::clearChat(Member& m) {
    if (!chat_) return;
    // Checked here because both the "chat_clear" message and the typed "/clear" end in this
    // method.
    if (!isStaff(m.staff)) return sendError(m, "Only staff can do that.");
    chat_->clear();
    logLine("chat", m.name + " cleared the lobby chat");
    sendToJoined(Json{{"type", "chat_clear"}});
}

// A super user can remove anyone but another super user; an administrator
// can remove players, not staff.
void Hub::staffKick(Member& m, const std::string& targetName) {
    if (!isStaff(m.staff)) return sendError(m, "Only staff can do that.");
    const std::string name = lowerAscii(targetName);
    const std::optional<std::int64_t> target =
        isNameShape(name) ? onlineAccountNamed(name) : std::nullopt;
    if (!target) return sendError(m, "No such player is online.");
    if (*target == m.accountId) return sendError(m, "You cannot kick yourself.");
    Member* victim = memberOfAccount(*target);
    if (!victim) return sendError(m, "No such player is online.");
    const bool allowed = victim->staff == StaffRole::none ||
                         (victim->staff == StaffRole::admin && m.staff == StaffRole::super);
    if (!allowed) return sendError(m, "You cannot kick that player.");
    logLine("chat", m.name + " kicked " + victim->name);
    // Ends the socket and its place in the lobby, with the usual line that the player left. The
    // session itself is not touched.
    kick(*victim, "You were removed from the lobby by staff.");
}

// Checks everything that needs no store first, then renames in the store and passes a success on
// to renamed. The lobby's copy of the name changes only after the store has accepted it.
void Hub::nick(Member& m, const Json& message) {
    const std::string name = lowerAscii(trimmed(textField(message, "name").value_or("")));
    const std::int64_t id = m.accountId;
    if (name == m.name) return sendError(m, "That is already your name.");
    if (std::optional<std::string> problem = nameProblem(name)) return sendError(m, *problem);
    if (rooms_ && (rooms_->gameOf(id) || rooms_->botGameOf(id))) {
        return sendError(m, "You cannot change your name during a game.");
    }
    if (rooms_ && rooms_->watchedGameOf(id)) {
        return sendError(m, "You cannot change your name while watching a game.");
    }
    // A queue entry carries a copy of the name from when it was made, so a rename now would offer
    // the opponent the old one.
    if (matchmaking_ && matchmaking_->queued(id)) {
        return sendError(m, "You cannot change your name while waiting for a match.");
    }
    const std::int64_t now = nowMs();
    if (auto last = lastRenameAt_.find(id);
        last != lastRenameAt_.end() && now - last->second < kRenameEveryMs) {
        // Rounded up to whole seconds, so the wait never reads 0: with 500 ms left, (500 + 999) /
        // 1000 gives 1.
        const std::int64_t wait = (last->second + kRenameEveryMs - now + 999) / 1000;
        return sendError(m, "You can change your name again in " + std::to_string(wait) + "s.");
    }
    // A second request while the first is still at the store is dropped without a reply. The
    // callback removes the id before anything else, so every outcome allows a new try.
    if (!renaming_.insert(id).second) return;
    auto result = std::make_shared<std::optional<RenameResult>>();
    thread_.blocking([this, result, id, name] { *result = store_.renameAccount(id, name); },
                     [this, result, id, name] {
                         renaming_.erase(id);
                         Member* m = memberOfAccount(id);
                         // An empty result means that the store call did not finish.
                         if (!*result || **result == RenameResult::noAccount) {
                             if (m) sendError(*m, "Could not change your name. Try again.");
                             return;
                         }
                         if (**result == RenameResult::nameTaken) {
                             if (m) sendError(*m, "That name is taken.");
                             return;
                         }
                         // Set only on success, so a name that was taken does not start the
                         // waiting time.
                         lastRenameAt_[id] = nowMs();
                         // If the player has left, the old name is passed as empty and renamed
                         // stops after its log line; the stored name has changed all the same.
                         renamed(id, m ? m->name : std::string(), name);
                     });
}

void Hub::renamed(std::int64_t accountId, const std::string& oldName, const std::string& newName) {
    logLine("chat", oldName + " is now " + newName);
    Member* m = memberOfAccount(accountId);
    if (!m || oldName.empty()) return;
    m->name = newName;
    sendJson(*m, Json{{"type", "nick_ok"}, {"name", newName}, {"oldName", oldName}});
    systemLine(oldName + " is now known as " + newName);
    usersChanged();
    if (isStaff(m->staff)) {
        // The roster refers to staff by name, so the entry is renamed here and sent out at once
        // instead of waiting for the next reread.
        for (auto& [name, role] : roster_) {
            if (name == oldName) name = newName;
        }
        sendToJoined(staffMessage(roster_));
    }
}

}  // namespace zorvan::server
