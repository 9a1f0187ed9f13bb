// Clocks for tests: time that stands still, and time that moves a fixed step
// at every reading, so that a search's use of its budget depends only on how
// often it looks at the clock, never on the machine's speed.
#pragma once

#include <cstdint>

#include "clock.h"

namespace zorvan::testing {

class ManualClock final : public Clock {
  public:
    explicit ManualClock(int64_t start = 1000000) : now_(start) {}
    int64_t now_ms() const override { return now_; }
    int64_t wall_ms() const override { return now_; }
    void set(int64_t ms) { now_ = ms; }

  private:
    int64_t now_;
};

// Every reading of now_ms() moves time on by `step` ms; `readings` counts them.
class TickClock final : public Clock {
  public:
    explicit TickClock(int64_t step, int64_t start = 1000000) : now_(start), step_(step) {}
    int64_t now_ms() const override {
        ++readings;
        return now_ += step_;
    }
    int64_t wall_ms() const override { return now_; }
    // The time without moving it on.
    int64_t peek() const { return now_; }

    mutable int64_t readings = 0;

  private:
    mutable int64_t now_;
    int64_t step_;
};

// Time moves on by one millisecond every `per_ms` readings: a fast machine's
// clock, for searches that read it once per cheap step.
class SlowClock final : public Clock {
  public:
    explicit SlowClock(int64_t per_ms, int64_t start = 1000000) : start_(start), per_ms_(per_ms) {}
    int64_t now_ms() const override { return start_ + readings++ / per_ms_; }
    int64_t wall_ms() const override { return start_; }
    int64_t peek() const { return start_ + readings / per_ms_; }

    mutable int64_t readings = 0;

  private:
    int64_t start_;
    int64_t per_ms_;
};

// The first `on_time` readings give the start time; every later one is far
// past any deadline.
class LateClock final : public Clock {
  public:
    explicit LateClock(int on_time, int64_t start = 1000000) : now_(start), on_time_(on_time) {}
    int64_t now_ms() const override {
        if (on_time_ > 0) {
            --on_time_;
            return now_;
        }
        return now_ + 1000000000;
    }
    int64_t wall_ms() const override { return now_; }

  private:
    int64_t now_;
    mutable int on_time_;
};

}  // namespace zorvan::testing
