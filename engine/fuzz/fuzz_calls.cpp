// libFuzzer target on the engine's call interface. The first byte picks the
// call (one value past the table names an unknown call) and whether the
// argument count is forced to the call's own; the rest, split at newlines,
// are the arguments. Every answer must be valid JSON.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_json.h"
#include "json_api.h"

namespace {

zorvan::Engine& engine() {
    static zorvan::Engine instance;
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
