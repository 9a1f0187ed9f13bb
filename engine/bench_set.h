// The fixed search bench: a handful of positions, each searched to a fixed
// depth with bench_fixed_depth. Its node count is the engine's signature:
// any change to the search or the evaluation that alters it shows there, and
// the native and WebAssembly builds must agree on it.
#pragma once

#include <string>
#include <vector>

namespace zorvan {

struct BenchPosition {
    const char* name;
    std::string request;  // a search request
    int depth;
};

const std::vector<BenchPosition>& bench_set();

// The same as a JSON list of {"name", "request", "depth"}.
std::string bench_set_json();

}  // namespace zorvan
