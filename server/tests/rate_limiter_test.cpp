#include "security/rate_limiter.h"

#include <gtest/gtest.h>

namespace zorvan::server {

TEST(RateLimiter, CountsPerKeyAndOpensAgain) {
    RateLimiter limiter({{"login-account", {3, 60}}});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(limiter.hit("login-account", "ana", 1000));
    std::optional<int> wait = limiter.hit("login-account", "ana", 31000);
    ASSERT_TRUE(wait);
    EXPECT_EQ(*wait, 30);
    EXPECT_FALSE(limiter.hit("login-account", "bo", 31000));   // another key
    EXPECT_FALSE(limiter.hit("login-account", "ana", 61000));  // next window
    EXPECT_FALSE(limiter.hit("unknown-limit", "ana", 61000));
}

}  // namespace zorvan::server
