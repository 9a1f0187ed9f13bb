/*
 * Reads the wall clock and runs one-shot timers on the lobby thread, each listed in pending_ until
 * it fires or is cancelled.
 */
#include "play/play_clock.h"

namespace zorvan::server {

std::int64_t LobbyPlayClock::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TimerId LobbyPlayClock::after(std::int64_t delayMs, std::function<void()> task) {
    const TimerId id = ++next_;
    pending_.emplace(id, std::move(task));
    thread_.after(std::chrono::milliseconds(delayMs < 0 ? 0 : delayMs), [this, id] {
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        // The task is moved out and unlisted before it runs, because it may set or cancel timers
        // itself.
        std::function<void()> task = std::move(it->second);
        pending_.erase(it);
        task();
    });
    return id;
}

}  // namespace zorvan::server
