// A clock for offline tools whose results must not depend on the machine:
// every reading moves time on by one millisecond, so a search's budget is a
// number of clock readings (the search reads the clock about every 1,024
// nodes) and the same inputs always give the same moves.
#pragma once

#include <cstdint>

#include "clock.h"

namespace zorvan::tool {

class StepClock final : public Clock {
  public:
    explicit StepClock(int64_t start = 1000000) : now_(start) {}
    int64_t now_ms() const override { return ++now_; }
    int64_t wall_ms() const override { return now_; }

  private:
    mutable int64_t now_;
};

}  // namespace zorvan::tool
