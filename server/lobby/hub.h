// The lobby: every joined socket, who is online and in the lobby, the user
// list, blocks, and the session messages. Everything here runs on the one
// lobby thread, so none of it is locked; notices from the HTTP side are
// posted over to that thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chat/lobby_chat.h"
#include "json_fields.h"
#include "lobby/play_rooms.h"
#include "lobby/socket_peer.h"
#include "net/router.h"

namespace zorvan::server {

class Matchmaking;

struct SocketLimits {
    std::size_t maxFrameBytes = 16 * 1024;
    double messagesPerSecond = 20;
    double burst = 40;
    // A socket that has not joined by then, nor is joining, is closed.
    std::chrono::milliseconds joinDeadline{10'000};
};

class Hub final : public SessionNotices, public PlayerLinks {
  public:
    Hub(Store& store, LobbyThread& thread, SocketLimits limits = {});

    // The live games; until set, game messages are ignored.
    void setRooms(PlayRooms* rooms) { rooms_ = rooms; }
    void setMatchmaking(Matchmaking* matchmaking) { matchmaking_ = matchmaking; }
    // The chat; until set, chat messages are ignored.
    void setChat(LobbyChat* chat) { chat_ = chat; }
    // Re-reads the staff roster now and then: an operator's grant in another
    // process reaches every socket.
    void startStaffWatch();
    // The joined account of that lower-case name.
    std::optional<std::int64_t> onlineAccountNamed(const std::string& name) const;

    // PlayerLinks
    bool online(std::int64_t accountId) const override;
    std::optional<MatchPlayer> player(std::int64_t accountId) const override;
    void sendTo(std::int64_t accountId, const Json& message) override;
    void playingChanged() override { usersChanged(); }

    void opened(std::shared_ptr<SocketPeer> peer);
    void received(std::uint64_t peerId, std::string_view text);
    // A frame over the size limit was dropped by the network layer.
    void oversized(std::uint64_t peerId);
    void closed(std::uint64_t peerId);
    void shutdown();

    std::size_t joinedCount() const { return byAccount_.size(); }
    const SocketLimits& limits() const { return limits_; }

    // SessionNotices: called from any thread
    void sessionsRevoked(std::vector<std::int64_t> sessionIds) override;
    void accountGone(std::int64_t accountId) override;
    void accountChanged(std::int64_t accountId) override;

  private:
    struct Member {
        std::shared_ptr<SocketPeer> peer;
        bool joining = false;
        bool joined = false;
        bool inLobby = false;
        std::int64_t accountId = 0;
        std::int64_t sessionId = 0;
        std::string name;
        std::optional<std::string> avatarId;
        StaffRole staff = StaffRole::none;
        double tokens = 0;
        std::int64_t refilledAt = 0;
        std::int64_t lastWarnedAt = 0;
    };
    using Handler = std::function<void(Hub&, Member&, const Json&)>;
    static const std::map<std::string, Handler, std::less<>>& handlers();

    void join(Member& member);
    void presence(Member& member, const Json& message);
    void changeBlock(Member& member, const Json& message, bool block);

    // chat (hub_chat.cpp)
    void chat(Member& member, const Json& message);
    void gameChat(Member& member, const Json& message);
    void clearChat(Member& member);
    void staffKick(Member& member, const std::string& targetName);
    void nick(Member& member, const Json& message);
    void renamed(std::int64_t accountId, const std::string& oldName, const std::string& newName);
    void greet(Member& member, bool arrived);
    void systemLine(const std::string& text);
    void sendToJoined(const Json& message);

    // staff roster (hub_staff.cpp)
    Json staffMessage(const std::vector<std::pair<std::string, StaffRole>>& roster) const;
    void rereadStaff();
    void applyRoster(std::vector<std::pair<std::string, StaffRole>> roster);

    bool withinRate(Member& member);
    void sendJson(Member& member, const Json& message);
    void sendError(Member& member, const std::string& text);
    // `announce`: the lobby hears that the account left (not when a newer
    // socket of the same account took over).
    void kick(Member& member, const std::string& reason, bool announce = true);
    Member* member(std::uint64_t peerId);
    Member* memberOfAccount(std::int64_t accountId);
    const Member* memberOfAccount(std::int64_t accountId) const;
    void forwardToRooms(Member& member, const Json& message);
    void forwardToMatchmaking(Member& member, const Json& message);
    void leftLobby(std::int64_t accountId);
    void usersChanged();
    std::shared_ptr<const std::string> usersMessage() const;
    void pushUsers();
    void sendBlocks(std::int64_t accountId);

    Store& store_;
    LobbyThread& thread_;
    SocketLimits limits_;
    std::map<std::uint64_t, Member> members_;
    std::map<std::int64_t, std::uint64_t> byAccount_;  // joined accounts
    bool usersPushPending_ = false;
    PlayRooms* rooms_ = nullptr;
    Matchmaking* matchmaking_ = nullptr;
    LobbyChat* chat_ = nullptr;
    std::vector<std::pair<std::string, StaffRole>> roster_;  // as last read
    std::map<std::int64_t, std::int64_t> lastRenameAt_;
    std::set<std::int64_t> renaming_;
    bool stopped_ = false;
};

}  // namespace zorvan::server
