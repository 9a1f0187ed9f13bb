/*
 * Checks how environment variables become the host's start-up settings. Some tests call the parser
 * of a single value directly; the others pass a made-up set of variables through
 * readHostEnvironment and look at the resulting structure. The lookup is a function, so no test
 * touches the real process environment. Malformed values are expected to act as absent ones, and
 * several settings count only when another variable is also set.
 */
#include "app/environment.h"

#include <gtest/gtest.h>

#include <map>

namespace zorvan::host {
namespace {

// Builds a lookup over fixed values. The lambda owns a copy of the map, so it can outlive the
// argument, and it keeps a variable that is absent (nullopt) apart from one that is set but empty.
EnvironmentLookup from(std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
        auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

TEST(Environment, MultiInstanceSwitchIsExactAndCaseSensitive) {
    // Just the two spellings "true" and "1" switch the mode on; neither case, spaces nor leading
    // zeros are smoothed over.
    const std::pair<const char*, bool> cases[] = {
        {"true", true}, {"1", true},   {"TRUE", false}, {"True", false},  {"yes", false},
        {"", false},    {" 1", false}, {"01", false},   {"false", false}, {"0", false},
    };
    for (const auto& [value, multi] : cases) {
        EXPECT_EQ(parseMultiInstanceSwitch(value), multi) << value;
    }
    EXPECT_FALSE(readHostEnvironment(from({})).multiInstance);
}

TEST(Environment, WindowPositionIsTwoNumbersSplitAtTheFirstComma) {
    struct Case {
        const char* text;
        std::optional<Position> expected;
    };
    // Each half has to be a complete finite number. Signs, exponents and a bare leading or
    // trailing point are accepted, so "1e2,7." gives 100 and 7, but an unfinished "1e" or a lone
    // "-" spoils the whole position.
    const Case cases[] = {
        {"100,200", Position{100, 200}},
        {"-50.5,20", Position{-50.5, 20}},
        {"+3,.5", Position{3, 0.5}},
        {"1e2,7.", Position{100, 7}},
        {"100, 200", std::nullopt},  // a space after the comma
        {"100 ,200", std::nullopt},
        {"1,2,3", std::nullopt},  // the second half is "2,3"
        {"100", std::nullopt},
        {",5", std::nullopt},
        {"5,", std::nullopt},
        {"abc,5", std::nullopt},
        {"inf,5", std::nullopt},
        {"nan,5", std::nullopt},
        {"1e999,5", std::nullopt},  // not a finite number
        {"-,5", std::nullopt},
        {"1e,5", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<Position> got = parseWindowPosition(c.text);
        // Stops the test when just one side has a value, so the comparisons below never read an
        // empty expected position.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_DOUBLE_EQ(got->x, c.expected->x) << c.text;
            EXPECT_DOUBLE_EQ(got->y, c.expected->y) << c.text;
        }
    }
}

TEST(Environment, DataStoreIdIsAnUnsignedByte) {
    // Digits with at most one leading plus, from 0 to 255. Leading zeros are harmless, so "007" is
    // 7, but a minus is refused even in "-0", and a number too long for any integer type is
    // refused rather than wrapped.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"0", 0},
        {"7", 7},
        {"+7", 7},
        {"007", 7},
        {"255", 255},
        {"256", std::nullopt},
        {"-1", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"-0", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"++7", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"0x7", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        std::optional<std::uint8_t> got = parseDataStoreId(text);
        ASSERT_EQ(got.has_value(), expected.has_value()) << text;
        if (got) EXPECT_EQ(*got, *expected) << text;
    }
}

TEST(Environment, TitleDefaultsToZorvanButKeepsAnEmptyValue) {
    EXPECT_EQ(readHostEnvironment(from({})).title, "ZORVAN");
    // An empty title is a choice and is kept; only a missing variable brings the default.
    EXPECT_EQ(readHostEnvironment(from({{"ZORVAN_TITLE", ""}})).title, "");
    EXPECT_EQ(readHostEnvironment(from({{"ZORVAN_TITLE", "Zorvan — two"}})).title, "Zorvan — two");
    // not Unicode: counts as absent
    EXPECT_EQ(readHostEnvironment(from({{"ZORVAN_TITLE", "bad\xff"}})).title, "ZORVAN");
}

TEST(Environment, AutoLoginTokenOnlyWhenPresentAndNonEmpty) {
    EXPECT_FALSE(readHostEnvironment(from({})).autoLoginToken);
    EXPECT_FALSE(readHostEnvironment(from({{"ZORVAN_AUTO_LOGIN", ""}})).autoLoginToken);
    // The value comes back unescaped: the five characters a, quote, b, backslash, c.
    EXPECT_EQ(readHostEnvironment(from({{"ZORVAN_AUTO_LOGIN", "a\"b\\c"}})).autoLoginToken,
              "a\"b\\c");
}

TEST(Environment, ServerUrlIsAnHttpOriginOrIgnored) {
    struct Case {
        const char* value;
        const char* origin;  // "" = ignored
    };
    // An accepted address is reduced to its origin: the host in lower case, without the closing
    // slash and without the scheme's default port 443. A path, a user name, another scheme or no
    // scheme makes the whole value ignored.
    const Case cases[] = {
        {"http://127.0.0.1:8787", "http://127.0.0.1:8787"},
        {"https://Play.Example/", "https://play.example"},
        {"https://play.example:443", "https://play.example"},
        {"https://play.example/path", ""},
        {"https://user@evil.example", ""},
        {"zorvan://app", ""},
        {"127.0.0.1:8787", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto env = readHostEnvironment(from({{"ZORVAN_SERVER_URL", c.value}}));
        EXPECT_EQ(env.serverOrigin.value_or(""), c.origin) << c.value;
    }
}

TEST(Environment, PositionAndDataFolderApplyOnlyInMultiInstanceMode) {
    // All three side settings are present and well formed, so in the first half only the missing
    // switch can keep them from applying.
    const std::map<std::string, std::string> side = {
        {"ZORVAN_WIN_POS", "10,20"}, {"ZORVAN_DS_ID", "3"}, {"ZORVAN_DATA_DIR", "/tmp/two"}};
    HostEnvironment single = readHostEnvironment(from(side));
    EXPECT_FALSE(single.windowPosition);
    EXPECT_FALSE(single.webDataFolder);

    // The copy differs from the first set by the switch alone, which ties the changed outcome to
    // it.
    auto multi = side;
    multi["ZORVAN_MULTI"] = "1";
    HostEnvironment env = readHostEnvironment(from(multi));
    ASSERT_TRUE(env.windowPosition);
    EXPECT_EQ(env.windowPosition->x, 10);
    EXPECT_EQ(env.webDataFolder, std::filesystem::path("/tmp/two"));
}

TEST(Environment, DataFolderNeedsAParsedStoreIdAndAValue) {
    struct Case {
        std::optional<std::string> storeId;
        std::string folder;
        bool applies;
    };
    // The id works as a gate: it must parse, yet the folder used is the one from ZORVAN_DATA_DIR.
    // "256" is past the byte range, so "/d" is dropped with it.
    const Case cases[] = {
        {"7", "/d", true},   {"+7", "/d", true}, {"007", "/d", true},         {"256", "/d", false},
        {"-1", "/d", false}, {"+", "/d", false}, {std::nullopt, "/d", false}, {"7", "", false},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> values = {{"ZORVAN_MULTI", "true"},
                                                     {"ZORVAN_DATA_DIR", c.folder}};
        // Left out of the map when the case has no id, so that absence is tested and not an empty
        // text.
        if (c.storeId) values["ZORVAN_DS_ID"] = *c.storeId;
        EXPECT_EQ(readHostEnvironment(from(values)).webDataFolder.has_value(), c.applies)
            << c.storeId.value_or("(absent)") << " " << c.folder;
    }
}

TEST(Environment, Utf8Validation) {
    // The refused sequences look well formed by their lead bytes or break off early. C0 AF would
    // spell "/" (U+002F) in two bytes where one is enough, ED A0 80 works out to U+D800, and F4 90
    // 80 80 to U+110000, one past the last code point.
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"\xc3\xa9", true},          // é
        {"\xe2\x80\x94", true},      // em dash
        {"\xf0\x9f\x9a\x80", true},  // a rocket
        {"\xff", false},
        {"\xc3", false},              // cut short
        {"\xc0\xaf", false},          // overlong
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // past U+10FFFF
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(isValidUtf8(text), valid) << text;
}

}  // namespace
}  // namespace zorvan::host
