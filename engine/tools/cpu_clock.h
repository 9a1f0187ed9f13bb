// A clock that runs only while this thread computes: a match's think times
// then mean the same on a busy machine as on a quiet one, so strength can be
// measured while other work shares the processors.
#pragma once

#include <ctime>

#include "clock.h"

namespace zorvan::tool {

class CpuClock final : public Clock {
  public:
    int64_t now_ms() const override {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    int64_t wall_ms() const override { return system_clock().wall_ms(); }
};

}  // namespace zorvan::tool
