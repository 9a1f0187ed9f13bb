// Engine speed: move generation (perft) and the leaf evaluation.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "evaluate.h"
#include "movegen.h"

namespace zorvan {
namespace {

void BM_Perft(benchmark::State& state) {
    // The board is set up once and perft is handed the same start each iteration, so the
    // iterations repeat identical work.
    const Board start = standard_setup(Side::Player1);
    const int depth = static_cast<int>(state.range(0));
    uint64_t nodes = 0;
    for (auto _ : state) {
        const uint64_t n = perft(start, depth);
        // Forces the count to be produced, so the compiler cannot drop the call being timed.
        benchmark::DoNotOptimize(n);
        nodes += n;
    }
    // The sum covers all iterations, and kIsRate divides it by the measured time.
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
    // One more run outside the timed loop gives the count for a single perft, which does not grow
    // with the number of iterations.
    state.counters["nodes"] = static_cast<double>(perft(start, depth));
}
BENCHMARK(BM_Perft)->Arg(5)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Positions from seeded random games, captures preferred so that the
// middlegame and carrier fights are represented.
std::vector<GameState> sample_positions() {
    std::mt19937 rng(12345);
    std::vector<GameState> out;
    // The size is tested only between games, so the last one may overshoot: 1999 positions and a
    // full game of 60 plies give 2059.
    while (out.size() < 2000) {
        GameState g(standard_setup(Side::Player1));
        for (int ply = 0; ply < 60; ++ply) {
            const auto moves = get_all_moves_for_player(g, g.to_move());
            if (moves.empty()) break;
            std::vector<MoveCmd> captures;
            for (const MoveCmd& m : moves)
                if (m.capture) captures.push_back(m);
            // With captures on offer, about one ply in three draws from them alone. The other
            // plies draw from the full list, which still holds the captures.
            const auto& pool = (!captures.empty() && rng() % 3 == 0) ? captures : moves;
            g = apply(g, pool[rng() % pool.size()]);
            out.push_back(g);
        }
    }
    return out;
}

void BM_LeafEval(benchmark::State& state) {
    // Built before the loop, so the random games are not timed.
    const std::vector<GameState> positions = sample_positions();
    size_t i = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        // A fresh copy each time, as the search sees a new position at every leaf.
        const GameState g = positions[i];
        benchmark::DoNotOptimize(leaf_eval(g, Side::Player2, 3));
        i = (i + 1) % positions.size();
        ++calls;
    }
    state.counters["calls/s"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LeafEval)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_MoveList(benchmark::State& state) {
    const std::vector<GameState> positions = sample_positions();
    size_t i = 0;
    for (auto _ : state) {
        // The copy is made inside the loop, so its cost is part of the reported time.
        const GameState g = positions[i];
        benchmark::DoNotOptimize(get_all_moves_for_player(g, g.to_move()));
        i = (i + 1) % positions.size();
    }
}
BENCHMARK(BM_MoveList)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace zorvan

// ZORVAN_BENCH_LONG=1 adds perft 6 (817,320,192 nodes, several seconds a run).
int main(int argc, char** argv) {
    // Presence alone is tested, whatever the value. Registration has to come before
    // RunSpecifiedBenchmarks for the extra run to be picked up.
    if (std::getenv("ZORVAN_BENCH_LONG"))
        benchmark::RegisterBenchmark("BM_Perft", zorvan::BM_Perft)
            ->Arg(6)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
