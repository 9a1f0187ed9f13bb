// libFuzzer target on the engine's call interface. The first byte picks the
// call (one value past the table names an unknown call) and whether the
// argument count is forced to the call's own; the rest, split at newlines,
// are the arguments. Every answer must be valid JSON.
//
// The searches run on a clock that moves 50 ms at every reading and with a
// small node budget, so that any think time or depth ends quickly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "clock.h"
#include "game_json.h"
#include "json_api.h"

namespace {

class FastClock final : public zorvan::Clock {
  public:
    int64_t now_ms() const override { return now_ += 50; }
    int64_t wall_ms() const override { return now_; }

  private:
    mutable int64_t now_ = 0;
};

constexpr uint64_t FUZZ_NODE_LIMIT = 20000;

zorvan::Engine& engine() {
    static FastClock clock;
    static zorvan::Engine instance = [] {
        zorvan::Engine e(clock);
        e.set_node_limit(FUZZ_NODE_LIMIT);
        return e;
    }();
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto& calls = zorvan::engine_calls();
    const size_t pick = (data[0] & 0x7F) % (calls.size() + 1);
    const bool any_count = data[0] & 0x80;

    std::vector<std::string> args(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == '\n')
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    std::string name = "no_such_call";
    if (pick < calls.size()) {
        name = calls[pick].name;
        if (!any_count) args.resize(calls[pick].arity);
    }

    const std::string answer = engine().call(name, args);
    zorvan::Json parsed;
    std::string error;
    if (!zorvan::parse_json(answer, parsed, error)) {
        std::fprintf(stderr, "%s answered invalid JSON: %s\n(%s)\n", name.c_str(), answer.c_str(),
                     error.c_str());
        std::abort();
    }
    return 0;
}
