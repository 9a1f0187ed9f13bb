/*
 * Exercises the limits put on callers: hits counted per key in a time window, addresses grouped
 * into blocks, and a bounded queue for hashing work. Times are passed in as numbers, so the first
 * test needs no clock. The queue test uses real threads, with a gate that keeps accepted work
 * unfinished while further calls are tried.
 */
#include "security/rate_limiter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "accounts/hash_queue.h"
#include "security/address_block.h"

namespace zorvan::server {

TEST(RateLimiter, CountsPerKeyAndOpensAgain) {
    RateLimiter limiter({{"login-account", {3, 60}}});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(limiter.hit("login-account", "ana", 1000));
    // The window runs from the first hit at 1000 ms to 1000 + 60 * 1000 = 61000, so at 31000 there
    // are 30 seconds left.
    std::optional<int> wait = limiter.hit("login-account", "ana", 31000);
    ASSERT_TRUE(wait);
    EXPECT_EQ(*wait, 30);
    EXPECT_FALSE(limiter.hit("login-account", "bo", 31000));   // another key
    EXPECT_FALSE(limiter.hit("login-account", "ana", 61000));  // next window
    EXPECT_FALSE(limiter.hit("unknown-limit", "ana", 61000));
}

TEST(AddressBlock, GroupsNeighbours) {
    const struct {
        const char* address;
        const char* block;
    } cases[] = {
        {"203.0.113.77", "203.0.113.0/24"},
        {"203.0.113.0", "203.0.113.0/24"},
        {"::ffff:203.0.113.9", "203.0.113.0/24"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8::1", "2001:db8::/64"},
        {"::1", "::/64"},
        {"not an address", "not an address"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(addressBlock(c.address), c.block) << c.address;
}

// Work that holds a hashing thread until the test lets it go.
struct Gate {
    // Must stay declared above opened, whose initializer takes its future from this promise.
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::atomic<int> started = 0;
    std::function<void()> work() {
        return [this] {
            ++started;
            opened.wait();
        };
    }
};

TEST(HashQueue, RefusesBeyondItsQueueAndPerBlock) {
    HashQueue queue(1, 2, 2);
    Gate gate;
    const auto held = gate.work();
    auto inBackground = [&](const std::string& block) {
        return std::async(std::launch::async,
                          [&queue, &held, block] { return queue.run(block, held); });
    };
    auto a = inBackground("a");
    auto b = inBackground("a");
    while (queue.inFlight() < 2) std::this_thread::yield();
    // the block has its share, though the queue has room
    EXPECT_FALSE(queue.run("a", [] {}));
    auto c = inBackground("b");
    while (queue.inFlight() < 3) std::this_thread::yield();
    // one running and two waiting: full for everyone
    EXPECT_FALSE(queue.run("c", [] {}));
    // Has to come before the get() calls, which would otherwise wait forever. An ASSERT above this
    // line could hang the test, since returning early destroys the async futures and their
    // destructors wait for the held work.
    gate.open.set_value();
    EXPECT_TRUE(a.get());
    EXPECT_TRUE(b.get());
    EXPECT_TRUE(c.get());
    EXPECT_EQ(gate.started, 3);
    EXPECT_EQ(queue.inFlight(), 0u);
    bool ran = false;
    EXPECT_TRUE(queue.run("a", [&] { ran = true; }));
    EXPECT_TRUE(ran);
}

}  // namespace zorvan::server
