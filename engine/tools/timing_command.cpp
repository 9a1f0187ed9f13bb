// zorvan-engine timing: how long compute_move takes against its budget, over
// positions from every phase of the game and every difficulty.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <sstream>

#include "bench_set.h"
#include "commands.h"
#include "game_json.h"
#include "json_api.h"
#include "movegen.h"
#include "node_id.h"
#include "outcome.h"

namespace zorvan::tool {

namespace {

// Requests from seeded random games (captures preferred, so that carrier
// fights and small endgames come up), plus the bench positions.
std::vector<std::string> timing_requests() {
    std::vector<std::string> out;
    // The seed is fixed and the draws are reduced with %, not with a library distribution, so the
    // random choices repeat from run to run.
    std::mt19937 rng(2024);
    for (int game = 0; game < 8; ++game) {
        GameState g(standard_setup(game % 2 ? Side::Player2 : Side::Player1));
        for (int ply = 0; ply < 120 && !decided_winner(g.board); ++ply) {
            const auto moves = get_all_moves_for_player(g, g.to_move());
            if (moves.empty()) break;
            // Plies 0, 10, 20 up to 110 are sampled, at most 12 requests a game and 96 over the
            // eight games.
            if (ply % 10 == 0) {
                // budget 0 (the level's default) until a run sets its own
                const int level = static_cast<int>(1 + out.size() % 3);
                out.push_back(dump(search_request("computeMove", g, g.to_move(), level, 0)));
            }
            std::vector<MoveCmd> captures;
            for (const MoveCmd& m : moves)
                if (m.capture) captures.push_back(m);
            // The coin is drawn only when there is a capture to prefer. Changing this condition
            // shifts every later draw, and with it the positions that follow.
            const auto& pool = (!captures.empty() && rng() % 2 == 0) ? captures : moves;
            g = apply(g, pool[rng() % pool.size()]);
        }
    }
    for (const BenchPosition& p : bench_set()) out.push_back(p.request);
    return out;
}

// Items that are empty or not all digits are dropped without a message: "150,,x,400" gives 150 and
// 400. The caller notices only if the two lists then differ in length or the budgets are empty.
std::vector<uint64_t> read_list(const std::string& text) {
    std::vector<uint64_t> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty() && item.find_first_not_of("0123456789") == std::string::npos)
            out.push_back(std::stoull(item));
    return out;
}

}  // namespace

int run_timing(const std::vector<std::string>& args) {
    const std::vector<std::string> requests = timing_requests();
    if (args.size() == 1 && args[0] == "--positions") {
        for (const std::string& r : requests) std::printf("%s\n", r.c_str());
        return 0;
    }
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<uint64_t> budgets{150, 400, 1200, 3500}, calls{200, 200, 60, 30};
    if (!read_options(args, {"budgets", "calls"}, options)) return 2;
    // read_options admits just these two names, so whatever is not "budgets" is "calls".
    for (const auto& [k, v] : options) (k == "budgets" ? budgets : calls) = read_list(v);
    // The lists are paired by position. Giving two budgets without --calls ends here too, because
    // the default calls still number four.
    if (budgets.empty() || calls.size() != budgets.size()) {
        std::fprintf(stderr,
                     "usage: zorvan-engine timing [--budgets 150,400,...] [--calls 200,200,...]\n"
                     "       zorvan-engine timing --positions\n");
        return 2;
    }

    // One engine serves the whole run, so it is not built again between timed calls.
    Engine engine;
    // The start is far below any real overrun, so that a run wholly inside its budgets still
    // reports a negative figure: a worst call of 380 ms against 400 gives -20.
    double worst_overrun = -1e9;
    // This index runs on across the budgets and wraps at the end of the requests, so a new budget
    // goes on from where the last one stopped instead of repeating the same first positions.
    size_t next = 0;
    for (size_t k = 0; k < budgets.size(); ++k) {
        double worst = 0, sum = 0;
        int late = 0;
        for (uint64_t i = 0; i < calls[k]; ++i) {
            // The budget is written into a parsed copy, leaving the shared request as it was.
            // Parsing and dumping are done before the clocks start, so they do not count as engine
            // time.
            Json r = Json::parse(requests[next++ % requests.size()]);
            r["timeLimitMs"] = budgets[k];
            const std::string text = dump(r);
            const auto start = std::chrono::steady_clock::now();
            const std::clock_t cpu_start = std::clock();
            engine.compute_move(text);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            const double cpu_ms =
                1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
            worst = std::max(worst, ms);
            sum += ms;
            // The margin applies to wall time: with a budget of 400, a call of 430 ms passes and
            // one of 451 ms is late.
            if (ms > static_cast<double>(budgets[k]) + 50) {
                // The processor time tells a late search from a starved process.
                ++late;
                std::printf("  late: request %zu took %.1f ms, %.1f ms of processor time\n",
                            (next - 1) % requests.size(), ms, cpu_ms);
            }
        }
        // With a call count of 0 the worst time stays 0, so the overrun is minus the whole budget,
        // and the mean below avoids dividing by zero.
        const double overrun = worst - static_cast<double>(budgets[k]);
        worst_overrun = std::max(worst_overrun, overrun);
        std::printf(
            "budget %5llu ms: %3llu calls, mean %7.1f ms, worst %7.1f ms (%+.1f), "
            "over budget + 50 ms: %d\n",
            static_cast<unsigned long long>(budgets[k]), static_cast<unsigned long long>(calls[k]),
            calls[k] ? sum / calls[k] : 0.0, worst, overrun, late);
        std::fflush(stdout);
    }
    std::printf("worst overrun %+.1f ms\n", worst_overrun);
    return 0;
}

}  // namespace zorvan::tool
