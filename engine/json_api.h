// The engine's call interface: every call takes texts and returns JSON text,
// and none ever throws or crashes. Bad input gives an "error" field or the
// call's empty result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "book.h"
#include "clock.h"
#include "rng.h"
#include "search.h"

namespace zorvan {

// One engine instance: the state that lives between calls, namely the
// search's tables and controls, the random generator and the opening book.
class Engine {
  public:
    Engine();
    // Deadlines and seeding read this clock, which must outlive the engine.
    explicit Engine(const Clock& clock);

    // Runs the named call with its arguments as texts.
    std::string call(std::string_view name, const std::vector<std::string>& args);

    std::string init();
    std::string legal_moves(std::string_view state, std::string_view side);
    std::string apply_move_json(std::string_view state, std::string_view from, std::string_view to,
                                std::string_view kind);
    std::string attackers(std::string_view state, std::string_view node, std::string_view side);
    std::string best_capture(std::string_view state, std::string_view side);

    std::string compute_move(std::string_view request);
    std::string rank_moves(std::string_view request);
    std::string bench_fixed_depth(std::string_view request, std::string_view depth);
    std::string search_stats();
    std::string set_opening_book(std::string_view text);

    // Fewer nodes per search than the usual budget, for fuzzing and tests.
    void set_node_limit(uint64_t nodes) { search_.ctl.max_nodes = nodes; }
    // Expert without its playout search, for comparing the two in self-play.
    void set_playout(bool on) { playout_ = on; }
    const Rng& rng() const { return rng_; }
    const OpeningBook& book() const { return book_; }

  private:
    Search search_;
    Rng rng_;
    OpeningBook book_;
    bool playout_ = true;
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
