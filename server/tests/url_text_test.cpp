/*
 * Covers the text handling around requests: reducing a URL to its origin, deciding which origins
 * get CORS headers or may act, and reading query strings, cookies and percent escapes. Malformed
 * input gives an empty optional, which the tests turn into a fallback value they can compare.
 */
#include "net/url_text.h"

#include <gtest/gtest.h>

#include "net/origin_rules.h"

namespace zorvan::server {

TEST(Origins, ParsedNotPrefixed) {
    struct Case {
        const char* url;
        const char* origin;  // "" = not an origin
    };
    // An origin keeps scheme, host and port: the first case loses its path, its capitals and 443,
    // the default port for https. Whatever stands before an @ is user information, so the host is
    // what follows it.
    const Case cases[] = {
        {"https://Play.Zorvan.example:443/x", "https://play.zorvan.example"},
        {"http://127.0.0.1:8787", "http://127.0.0.1:8787"},
        {"https://play.zorvan.example@evil.example/", "https://evil.example"},
        {"zorvan://app", "zorvan://app"},
        {"https://host:/", ""},
        {"https://host:8a/", ""},
        {"no scheme", ""},
        {"://host", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(originOf(c.url).value_or(""), c.origin) << c.url;
    }
}

TEST(Origins, CorsOnlyForTheListAndTheDesktopProgram) {
    OriginRules rules("http://127.0.0.1:8787", {"https://zorvan.example"});
    EXPECT_TRUE(rules.allowsCors("zorvan://app"));
    EXPECT_TRUE(rules.allowsCors("https://zorvan.example"));
    EXPECT_FALSE(rules.allowsCors("https://zorvan.example.evil.com"));
    EXPECT_FALSE(rules.allowsCors("https://evil.example"));
    EXPECT_FALSE(rules.allowsCors("null"));
    // the page's own origin is trusted for actions without being a CORS origin
    EXPECT_TRUE(rules.trusts("http://127.0.0.1:8787", "127.0.0.1:8787"));
    // This origin is in neither constructor argument; it passes because its host and port equal
    // the second argument.
    EXPECT_TRUE(rules.trusts("http://localhost:9000", "localhost:9000"));
    EXPECT_FALSE(rules.trusts("http://evil.example", "127.0.0.1:8787"));
    EXPECT_EQ(rules.corsHeaders("https://evil.example").size(), 1u);  // Vary only
}

TEST(UrlText, QueriesCookiesAndEscapes) {
    // A bare + becomes a space before escapes are decoded, so the + from %2B survives.
    EXPECT_EQ(queryParam("a=1&token=x%2By+z&b", "token").value_or("?"), "x+y z");
    EXPECT_EQ(queryParam("b", "b").value_or("?"), "");
    EXPECT_FALSE(queryParam("a=1", "token"));
    EXPECT_FALSE(queryParam("token=%zz", "token"));
    EXPECT_EQ(cookieValue("a=1; zorvan_session=abc ; c=2", "zorvan_session").value_or(""), "abc");
    EXPECT_FALSE(cookieValue("xzorvan_session=abc", "zorvan_session"));
    EXPECT_EQ(percentDecode("%41%2f").value_or(""), "A/");
    EXPECT_FALSE(percentDecode("%4"));
    EXPECT_EQ(percentEncode("a b/ü"), "a%20b%2F%C3%BC");
}

}  // namespace zorvan::server
