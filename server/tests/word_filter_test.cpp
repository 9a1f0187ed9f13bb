// The chat's word filter: whole runs only, look-alike spellings of a listed
// word, and censored runs that keep their length.
#include "chat/word_filter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zorvan::server {
namespace {

WordFilter listOf(const char* text) {
    WordFilter filter;
    filter.setWords(text);
    return filter;
}

TEST(WordFilter, CensorsListedRunsAndTheirLookAlikes) {
    const WordFilter filter = listOf("# a comment\nshit\nass\r\n  Fuck  \n\n#skipped\n");
    struct Case {
        const char* said;
        const char* relayed;
    };
    const Case cases[] = {
        {"shit happens", "**** happens"},
        {"SHIT", "****"},
        {"sh1t", "****"},
        {"@ss", "***"},
        {"f-u-c-k off", "******* off"},
        {"f.u.c.k!", "*******!"},
        {"sh\xE2\x80\x99it", "*****"},  // a typographic apostrophe is one character
        {"$h1t", "****"},
        {"5hit", "****"},
        {"classic move, assassin", "classic move, assassin"},  // contains a word, is not one
        {"shitake", "shitake"},
        {"skipped", "skipped"},  // a comment line is no word
        {"shit,ass;fuck", "****,***;****"},
        {"caf\xC3\xA9 shit", "caf\xC3\xA9 ****"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(filter.censor(c.said), c.relayed) << c.said;
}

TEST(WordFilter, AnEmptyListChangesNothing) {
    const WordFilter filter = listOf("# only comments\n\n");
    EXPECT_EQ(filter.size(), 0u);
    EXPECT_EQ(filter.censor("sh1t"), "sh1t");
}

TEST(WordFilter, TheShippedListHoldsItsWords) {
    std::ifstream in(std::string(ZORVAN_WEB_DIR) + "/presets/bad-words.txt");
    ASSERT_TRUE(in) << "web/presets/bad-words.txt";
    std::stringstream text;
    text << in.rdbuf();
    WordFilter filter;
    filter.setWords(text.str());
    EXPECT_EQ(filter.size(), 91u);
    EXPECT_EQ(filter.censor("sh1t @ss f-u-c-k"), "**** *** *******");
}

}  // namespace
}  // namespace zorvan::server
