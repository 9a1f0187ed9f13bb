// What a chat line may be: its length in characters, and the chat rate of
// one account.
#include <gtest/gtest.h>

#include "chat/chat_limits.h"

namespace zorvan::server {
namespace {

std::string times(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(ChatText, TrimsAndCountsCharactersNotBytes) {
    struct Case {
        std::string raw;
        ChatTextVerdict verdict;
        std::string relayed;
    };
    const Case cases[] = {
        {"  hello  ", ChatTextVerdict::ok, "hello"},
        {"   \t\n ", ChatTextVerdict::empty, ""},
        {"", ChatTextVerdict::empty, ""},
        {"a\tb\x01"
         "c",
         ChatTextVerdict::ok, "a b c"},
        {times("x", 500), ChatTextVerdict::ok, times("x", 500)},
        {times("x", 501), ChatTextVerdict::tooLong, ""},
        {times("\xC3\xA9", 500), ChatTextVerdict::ok, times("\xC3\xA9", 500)},  // 1000 bytes
        {times("\xF0\x9F\x93\xA2", 501), ChatTextVerdict::tooLong, ""},
        {"  " + times("x", 500) + "   ", ChatTextVerdict::ok, times("x", 500)},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(cleanChatText(c.raw, out), c.verdict) << c.raw.size() << " bytes";
        if (c.verdict == ChatTextVerdict::ok) EXPECT_EQ(out, c.relayed);
    }
}

TEST(ChatRate, AllowsFiveLinesInFiveSecondsPerAccount) {
    ChatRate rate;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(rate.allow(1, 1000 + i * 100));
    EXPECT_FALSE(rate.allow(1, 1600));
    EXPECT_TRUE(rate.allow(2, 1600)) << "another account has its own count";
    EXPECT_FALSE(rate.allow(1, 5999));
    EXPECT_TRUE(rate.allow(1, 6000)) << "the first line left the window";
}

}  // namespace
}  // namespace zorvan::server
