// Milliseconds for the engine: a steady count for deadlines and the calendar
// time for seeding the generator. Tests hand the engine a clock of their own,
// so that timing is checked without waiting on a real one.
#pragma once

#include <cstdint>

namespace zorvan {

class Clock {
  public:
    virtual ~Clock() = default;
    // Never goes backwards; deadlines are measured on it.
    virtual int64_t now_ms() const = 0;
    // Calendar time; only mixed into the random generator.
    virtual int64_t wall_ms() const = 0;
};

// The machine's clocks.
const Clock& system_clock();

}  // namespace zorvan
