/*
 * Turns a queue snapshot into pairs greedily. Players are taken in order of joining, and each
 * picks the closest rating among those who joined later, within a limit that grows with the
 * picker's own wait.
 */
#include "lobby/pairing.h"

#include <algorithm>
#include <cstdlib>

namespace zorvan::server {

// Whole seconds count, so 3500 ms gives 100 + 25 * 3 = 175. A negative wait counts as zero, and
// the cap keeps the cast to int in range.
int allowedGap(std::int64_t waitedMs) {
    const std::int64_t gap = 100 + 25 * (std::max<std::int64_t>(waitedMs, 0) / 1000);
    return static_cast<int>(std::min<std::int64_t>(gap, 100000));
}

std::vector<std::pair<std::int64_t, std::int64_t>> pairUp(const std::vector<Waiting>& queue,
                                                          std::int64_t now) {
    std::vector<const Waiting*> order;
    for (const Waiting& w : queue) order.push_back(&w);
    // Stable, so players with the same join time keep their order from the queue.
    std::stable_sort(order.begin(), order.end(),
                     [](const Waiting* a, const Waiting* b) { return a->since < b->since; });
    std::vector<bool> taken(order.size(), false);
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (taken[i]) continue;
        const Waiting& a = *order[i];
        std::optional<std::size_t> best;
        int bestGap = 0;
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            if (taken[j]) continue;
            const Waiting& b = *order[j];
            if (a.blockedEither.contains(b.accountId) || b.blockedEither.contains(a.accountId)) {
                continue;
            }
            const int gap = std::abs(a.rating - b.rating);
            // a joined first, so a's wait is the longer one
            if (gap > allowedGap(now - a.since)) continue;
            // Strictly smaller, so on equal gaps the earlier joiner wins.
            if (!best || gap < bestGap) best = j, bestGap = gap;
        }
        if (best) {
            taken[i] = taken[*best] = true;
            pairs.emplace_back(a.accountId, order[*best]->accountId);
        }
    }
    return pairs;
}

}  // namespace zorvan::server
