/*
 * Implements the engine's two time sources on std::chrono, behind one shared object without state.
 */
#include "clock.h"

#include <chrono>

namespace zorvan {

namespace {

class SystemClock final : public Clock {
  public:
    int64_t now_ms() const override {
        using namespace std::chrono;
        // A steady clock counts from an arbitrary point, so only the difference between two
        // readings has meaning.
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    int64_t wall_ms() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

}  // namespace

const Clock& system_clock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace zorvan
