/*
 * Checks how URLs are reduced to an origin of scheme, host and port, and how trust is decided from
 * it. originOf gives the reduced form or nothing, isBareOrigin accepts only text that is already
 * an origin, and OriginPolicy holds a list of such origins and tests whole URLs against it.
 */
#include "app/origin.h"

#include <gtest/gtest.h>

namespace zorvan::host {
namespace {

TEST(Origin, OfUrls) {
    // Letter case is folded and a default port dropped, so :443 vanishes under https while :8080
    // under http stays. What stands before an @ is user information, so the host is what follows
    // it. A missing host or a port that is not a number gives no origin.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"zorvan://app/zorvan.html", "zorvan://app"},
        {"ZORVAN://APP/x?y#z", "zorvan://app"},
        {"https://play.example/a/b", "https://play.example"},
        {"https://play.example:443/", "https://play.example"},
        {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080"},
        {"https://play.example@evil.example/", "https://evil.example"},
        {"https://play.example.evil.example/", "https://play.example.evil.example"},
        {"https://[::1]:8443/", "https://[::1]:8443"},
        {"https://play.example:bad/", std::nullopt},
        {"data:text/html,hello", std::nullopt},
        {"about:blank", std::nullopt},
        {"", std::nullopt},
        {"://nohost", std::nullopt},
        {"https:///path", std::nullopt},
    };
    for (const auto& [url, origin] : cases) EXPECT_EQ(originOf(url), origin) << url;
}

TEST(Origin, BareOrigins) {
    EXPECT_TRUE(isBareOrigin("https://play.example"));
    EXPECT_TRUE(isBareOrigin("http://127.0.0.1:8080"));
    // Even a lone trailing slash counts as a path.
    EXPECT_FALSE(isBareOrigin("https://play.example/"));
    EXPECT_FALSE(isBareOrigin("https://play.example/api"));
    EXPECT_FALSE(isBareOrigin("play.example"));
    EXPECT_FALSE(isBareOrigin("https://user@play.example"));
    EXPECT_FALSE(isBareOrigin(""));
}

// Scheme, host and port must all match a listed origin; path and query play no part. A URL without
// an origin, such as about:blank, is not trusted.
TEST(Origin, PolicyTrustsOnlyTheListedOrigins) {
    OriginPolicy policy({"zorvan://app", "https://play.example"});
    EXPECT_TRUE(policy.trustsUrl("zorvan://app/zorvan.html"));
    EXPECT_TRUE(policy.trustsUrl("https://play.example/reset?token=1"));
    EXPECT_FALSE(policy.trustsUrl("http://play.example/"));  // another scheme
    EXPECT_FALSE(policy.trustsUrl("https://play.example:8443/"));
    EXPECT_FALSE(policy.trustsUrl("https://play.example.evil.example/"));
    EXPECT_FALSE(policy.trustsUrl("zorvan://other/zorvan.html"));
    EXPECT_FALSE(policy.trustsUrl("about:blank"));
    EXPECT_FALSE(policy.trustsUrl(""));
}

}  // namespace
}  // namespace zorvan::host
