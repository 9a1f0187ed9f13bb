// zorvan-engine bench: every bench position searched to its fixed depth.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "bench_set.h"
#include "commands.h"
#include "game_json.h"
#include "json_api.h"

namespace zorvan::tool {

// Returns 2 when given any argument, 1 at the first position that fails, and 0 once the whole set
// has run. One engine serves all positions in turn.
int run_bench(const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: zorvan-engine bench\n");
        return 2;
    }
    Engine engine;
    uint64_t total_nodes = 0;
    double total_seconds = 0;
    // Processor time covers the whole loop, parsing and printing included, while total_seconds
    // adds up only the search calls in elapsed time.
    const std::clock_t cpu_start = std::clock();
    for (const BenchPosition& p : bench_set()) {
        const auto start = std::chrono::steady_clock::now();
        const std::string answer = engine.bench_fixed_depth(p.request, std::to_string(p.depth));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Json result;
        std::string error;
        // The parse is tested first, so result is read only when valid; an answer without "nodes"
        // counts as failed and is printed raw.
        if (!parse_json(answer, result, error) || !result.contains("nodes")) {
            std::fprintf(stderr, "bench position \"%s\" failed: %s\n", p.name, answer.c_str());
            return 1;
        }
        const uint64_t nodes = result["nodes"].get<uint64_t>();
        total_nodes += nodes;
        total_seconds += seconds;
        std::printf("%-20s depth %2d  score %9d  nodes %10llu  %8.1f ms\n", p.name, p.depth,
                    result["score"].get<int>(), static_cast<unsigned long long>(nodes),
                    seconds * 1000);
    }
    // On a busy machine the processor time is the fairer measure of speed.
    const double cpu_seconds = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    std::printf("processor time %.2f s, %.0f nodes per processor second\n", cpu_seconds,
                cpu_seconds > 0 ? total_nodes / cpu_seconds : 0.0);
    // Must stay the last line printed. Its rate uses elapsed time: 3,000,000 nodes in 2 s elapsed
    // but 1.5 s of processor time give nps 1500000 here and 2000000 above.
    std::printf("nodes %llu nps %.0f\n", static_cast<unsigned long long>(total_nodes),
                total_seconds > 0 ? total_nodes / total_seconds : 0.0);
    return 0;
}

}  // namespace zorvan::tool
