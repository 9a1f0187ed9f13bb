// Time as the game rooms see it: the wall clock and one-shot timers that can
// be cancelled. The server runs them on the lobby thread; tests drive a
// hand-wound clock instead of sleeping.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "lobby/socket_peer.h"

namespace zorvan::server {

using TimerId = std::uint64_t;  // 0 is never a live timer

class PlayClock {
  public:
    virtual ~PlayClock() = default;
    virtual std::int64_t nowMs() = 0;
    virtual TimerId after(std::int64_t delayMs, std::function<void()> task) = 0;
    // A cancelled or already fired timer is ignored.
    virtual void cancel(TimerId id) = 0;
};

// Timers on the lobby thread; a timer fires only while it is still listed,
// so cancelling one is only forgetting it.
class LobbyPlayClock final : public PlayClock {
  public:
    explicit LobbyPlayClock(LobbyThread& thread) : thread_(thread) {}

    std::int64_t nowMs() override;
    TimerId after(std::int64_t delayMs, std::function<void()> task) override;
    void cancel(TimerId id) override { pending_.erase(id); }

  private:
    LobbyThread& thread_;
    TimerId next_ = 0;
    std::unordered_map<TimerId, std::function<void()>> pending_;
};

}  // namespace zorvan::server
