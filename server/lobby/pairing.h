// Who plays whom in a queue: close ratings first, wider as players wait.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace zorvan::server {

struct Waiting {
    std::int64_t accountId = 0;
    int rating = 0;
    std::int64_t since = 0;                // ms, when the player joined the queue
    std::set<std::int64_t> blockedEither;  // accounts either side blocked
};

// The rating gap a pair may have once its longer waiter has waited this long:
// 100 points at once, 25 more for every second.
int allowedGap(std::int64_t waitedMs);

// Pairs from the queue (in the order players joined), each player at most
// once: the longest waiter first, with the closest rating that the wait
// allows and no block either way.
std::vector<std::pair<std::int64_t, std::int64_t>> pairUp(const std::vector<Waiting>& queue,
                                                          std::int64_t now);

}  // namespace zorvan::server
