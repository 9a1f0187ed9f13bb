/*
 * Keeps one window per limit and key under a mutex; a window starts at its first attempt and is
 * restarted by the first hit after its span has passed.
 */
#include "security/rate_limiter.h"

#include <algorithm>

namespace zorvan::server {

RateLimiter::RateLimiter(std::map<std::string, RateLimit> limits) : limits_(std::move(limits)) {
    for (const auto& [name, limit] : limits_) {
        longestMs_ = std::max<std::int64_t>(longestMs_, std::int64_t{limit.seconds} * 1000);
    }
}

std::optional<int> RateLimiter::hit(const std::string& limit, const std::string& key,
                                    std::int64_t nowMs) {
    auto found = limits_.find(limit);
    // A limit name that was not configured allows everything.
    if (found == limits_.end()) return std::nullopt;
    const std::int64_t spanMs = std::int64_t{found->second.seconds} * 1000;
    std::lock_guard lock(mutex_);
    // Runs before the reference below is taken, since erasing could leave it dangling.
    if (windows_.size() > 100000) forgetOld(nowMs);
    Window& window = windows_[limit + '\n' + key];
    if (window.count == 0 || nowMs - window.startMs >= spanMs) window = {nowMs, 0};
    if (window.count >= found->second.count) {
        const std::int64_t waitMs = window.startMs + spanMs - nowMs;
        // Rounds up to whole seconds: 1 ms left answers 1, 1001 ms answers 2.
        return static_cast<int>((waitMs + 999) / 1000);
    }
    ++window.count;
    return std::nullopt;
}

void RateLimiter::forgetOld(std::int64_t nowMs) {
    std::erase_if(windows_,
                  [&](const auto& entry) { return nowMs - entry.second.startMs >= longestMs_; });
}

}  // namespace zorvan::server
