// Counts attempts per limit and key (an address, an account) in fixed windows.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "options.h"

namespace zorvan::server {

class RateLimiter {
  public:
    explicit RateLimiter(std::map<std::string, RateLimit> limits);

    // Counts one attempt. Answers nothing when it is allowed, or the seconds
    // until the window opens again when it is over the limit.
    std::optional<int> hit(const std::string& limit, const std::string& key, std::int64_t nowMs);

  private:
    struct Window {
        std::int64_t startMs = 0;
        int count = 0;
    };
    void forgetOld(std::int64_t nowMs);

    std::map<std::string, RateLimit> limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, Window> windows_;
    std::int64_t longestMs_ = 0;
};

}  // namespace zorvan::server
