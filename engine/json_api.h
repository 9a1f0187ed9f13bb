// The engine's call interface: every call takes texts and returns JSON text,
// and none ever throws or crashes. Bad input gives an "error" field or the
// call's empty result.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorvan {

// One engine instance: the state that lives between calls. The search calls
// (compute_move, rank_moves, bench_fixed_depth, search_stats,
// set_opening_book) join the table in json_api.cpp with the search, and their
// tables, controls and book live here.
class Engine {
  public:
    // Runs the named call with its arguments as texts.
    std::string call(std::string_view name, const std::vector<std::string>& args);

    std::string init();
    std::string legal_moves(std::string_view state, std::string_view side);
    std::string apply_move_json(std::string_view state, std::string_view from, std::string_view to,
                                std::string_view kind);
    std::string attackers(std::string_view state, std::string_view node, std::string_view side);
    std::string best_capture(std::string_view state, std::string_view side);
};

// The calls `Engine::call` knows, with the number of arguments each takes.
struct CallInfo {
    const char* name;
    size_t arity;
};
const std::vector<CallInfo>& engine_calls();

// Engine faults (a call asked to do the impossible) go to the reporter that
// `init` installs; without it they are dropped.
void report_fault(std::string_view message);

}  // namespace zorvan
