/*
 * Cleans and measures a chat line, and separately keeps each account's recent send times as a
 * sliding window.
 */
#include "chat/chat_limits.h"

namespace zorvan::server {

ChatTextVerdict cleanChatText(std::string_view raw, std::string& out) {
    out.clear();
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte == 0x7f ? ' ' : c;
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) {
        out.clear();
        return ChatTextVerdict::empty;
    }
    out = out.substr(first, out.find_last_not_of(' ') - first + 1);
    std::size_t characters = 0;
    for (const char c : out) {
        // Counts every byte except UTF-8 continuation bytes, so a two-byte "é" is one character.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    }
    return characters > kChatMaxChars ? ChatTextVerdict::tooLong : ChatTextVerdict::ok;
}

bool ChatRate::allow(std::int64_t accountId, std::int64_t now) {
    std::deque<std::int64_t>& sent = sent_[accountId];
    while (!sent.empty() && now - sent.front() >= windowMs_) sent.pop_front();
    if (sent.size() >= lines_) return false;
    // Only allowed lines are recorded; refused attempts don't prolong the wait.
    sent.push_back(now);
    return true;
}

}  // namespace zorvan::server
