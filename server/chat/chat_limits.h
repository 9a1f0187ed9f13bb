// What one chat line may be: its length, and how often an account may speak
// (lobby and game chat together).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

namespace zorvan::server {

constexpr std::size_t kChatMaxChars = 500;  // code points, after trimming

enum class ChatTextVerdict { ok, empty, tooLong };

// Trims the text and turns control characters into spaces; `out` is the line
// to relay when the verdict is ok.
ChatTextVerdict cleanChatText(std::string_view raw, std::string& out);

// At most `lines` lines in any `windowMs` per account.
class ChatRate {
  public:
    explicit ChatRate(std::size_t lines = 5, std::int64_t windowMs = 5000)
        : lines_(lines), windowMs_(windowMs) {}
    bool allow(std::int64_t accountId, std::int64_t now);
    void forget(std::int64_t accountId) { sent_.erase(accountId); }

  private:
    std::size_t lines_;
    std::int64_t windowMs_;
    std::map<std::int64_t, std::deque<std::int64_t>> sent_;
};

}  // namespace zorvan::server
