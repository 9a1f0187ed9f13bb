// The chat's own state: the word list, the lobby history (kept in memory and
// in the database), each account's chat rate, and the lobby news. Who hears
// a line is the hub's and the rooms' business. Runs on the lobby thread;
// the database is reached only through LobbyThread::blocking.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chat/chat_limits.h"
#include "chat/watched_file.h"
#include "chat/word_filter.h"
#include "json_fields.h"
#include "lobby/socket_peer.h"
#include "store/store.h"

namespace zorvan::server {

// The authors that mark the server's own lines; no account can be called so.
inline constexpr const char* kSystemAuthor = "\xE2\x9A\x99\xEF\xB8\x8F";  // U+2699 U+FE0F
inline constexpr const char* kNewsAuthor = "\xF0\x9F\x93\xA2";            // U+1F4E2
constexpr std::size_t kChatHistoryLines = 100;

struct ChatLine {
    std::string from;
    std::string text;   // as relayed: filtered
    std::string typed;  // as sent, cleaned but not filtered (for commands)
    std::int64_t ts = 0;
};

// Answers where a preset file is now ("/presets/NAME" as a URL path).
using PresetLocator = std::function<std::optional<std::string>(const std::string& urlPath)>;

class LobbyChat {
  public:
    LobbyChat(Store& store, LobbyThread& thread, PresetLocator locate,
              std::function<std::int64_t()> now);

    // Reads the stored history once at start-up, before serving.
    void load();

    // Checks one `chat` or `game_chat` message. Answers the line to relay,
    // or nothing: then `refusal` is the error to send (empty when the line
    // is only ignored).
    std::optional<ChatLine> accept(std::int64_t accountId, const std::string& author,
                                   const Json& message, std::string& refusal);
    // Writes a lobby line, then `stored(true)` on the lobby thread once it is
    // kept (in the history too), or `stored(false)` when the database did not
    // take it. Lines are written one at a time, in the order they came.
    void remember(std::int64_t accountId, const ChatLine& line,
                  std::function<void(bool stored)> stored);
    // Forgets the lobby history, here and in the database.
    void clear();

    Json historyMessage() const;
    // The lobby news of the general preset, one `motd` per text.
    std::vector<Json> newsMessages();
    void forget(std::int64_t accountId) { rate_.forget(accountId); }

    static Json line(const char* type, const std::string& from, const std::string& text,
                     std::int64_t ts);

  private:
    struct Write {
        std::int64_t accountId = 0;
        StoredChatLine line;
        std::int64_t postedAt = 0;
        std::function<void(bool)> stored;
        bool clears = false;  // empties the stored history up to postedAt
    };
    const WordFilter& filter();
    void writeNext();

    Store& store_;
    LobbyThread& thread_;
    std::function<std::int64_t()> now_;
    WatchedFile wordFile_;
    WatchedFile generalPreset_;
    WordFilter filter_;
    std::vector<std::string> news_;
    ChatRate rate_;
    std::deque<StoredChatLine> history_;
    std::int64_t clearedAt_ = 0;
    std::deque<Write> writes_;
    bool writing_ = false;
};

}  // namespace zorvan::server
