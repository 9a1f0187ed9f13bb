// zorvan-engine openings: seeded self-play of the first plies from the
// standard setup, to see how much the openings vary. Each game's moves depend
// only on its seed: the clock steps one millisecond per reading.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "commands.h"
#include "game_json.h"
#include "json_api.h"
#include "movegen.h"
#include "node_id.h"
#include "step_clock.h"

namespace zorvan::tool {

namespace {

// The engine's answer, if it is one of the legal moves.
std::optional<MoveCmd> answer(Engine& e, const GameState& g, int level, uint64_t ms,
                              uint64_t seed) {
    Json request = search_request("computeMove", g, g.to_move(), level, ms);
    request["seed"] = seed;
    Json reply;
    std::string error;
    // Text that does not parse, or a reply whose moveResult is not an object, yields no move,
    // which ends the caller's game early.
    if (!parse_json(e.compute_move(dump(request)), reply, error)) return std::nullopt;
    const Json& m = reply["moveResult"];
    if (!m.is_object()) return std::nullopt;
    const MoveCmd chosen = read_move(m);
    // The reply is matched on squares and kind alone, and the generator's own move is returned, so
    // the capture flag comes from the rules and not from the reply.
    for (const MoveCmd& l : get_all_moves_for_player(g, g.to_move()))
        if (l.from == chosen.from && l.to == chosen.to && l.kind == chosen.kind) return l;
    return std::nullopt;
}

}  // namespace

int run_openings(const std::vector<std::string>& args) {
    std::vector<std::pair<std::string, std::string>> options;
    uint64_t games = 20, plies = 10, level = 1, ms = 400, seed = 1;
    std::string book_path;
    // From here ok only ever goes from true to false: one bad value leads to the usage text below,
    // whatever follows it. A repeated option keeps its last value.
    bool ok = read_options(args, {"games", "plies", "level", "ms", "seed", "book"}, options);
    for (const auto& [k, v] : options) {
        if (k == "games") ok = ok && read_count(v, games);
        if (k == "plies") ok = ok && read_count(v, plies);
        if (k == "level") ok = ok && read_count(v, level) && level >= 1 && level <= 3;
        if (k == "ms") ok = ok && read_count(v, ms);
        if (k == "seed") ok = ok && read_count(v, seed);
        if (k == "book") book_path = v;
    }
    std::string book_text;
    if (ok && !book_path.empty()) {
        std::ifstream in(book_path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // Reading through rdbuf leaves the stream's own state as opening it set it, so a file that
        // could not be opened shows here as neither good nor at its end.
        ok = in.good() || in.eof();
        book_text = text.str();
        if (!ok) std::fprintf(stderr, "cannot read %s\n", book_path.c_str());
    }
    if (!ok) {
        std::fprintf(stderr,
                     "usage: zorvan-engine openings [--games N] [--plies P] [--level 1|2|3]\n"
                     "                              [--ms MS] [--seed S] [--book FILE]\n");
        return 2;
    }

    std::set<std::string> distinct;
    for (uint64_t game = 0; game < games; ++game) {
        // One engine per side, as in a match; time steps with each reading.
        StepClock clock;
        // Both engines are built anew for each game, so neither carries anything over from the
        // game before. The clock is declared first and so outlives them.
        Engine engines[2] = {Engine(clock), Engine(clock)};
        for (Engine& e : engines)
            if (!book_text.empty() && e.set_opening_book(book_text) != "null") {
                std::fprintf(stderr, "%s is not an opening book\n", book_path.c_str());
                return 2;
            }
        GameState g(standard_setup(Side::Player1));
        std::string line;
        for (uint64_t ply = 0; ply < plies; ++ply) {
            // Seeds of different games stay apart while plies is at most 1000003: with seed 1,
            // game 0 uses 1000003, 1000004 and so on, and game 1 starts at 2000006. Only the sum
            // seed + game counts, so the second game of seed 1 is the first game of seed 2.
            const uint64_t call_seed = (seed + game) * 1000003 + ply;
            const auto m =
                answer(engines[idx(g.to_move())], g, static_cast<int>(level), ms, call_seed);
            // A game that stops early is still printed and counted, with the moves it has so far.
            if (!m) break;
            line += (ply ? " " : "") + move_text(*m);
            g = apply(g, *m);
        }
        std::printf("game %llu seed %llu: %s\n", static_cast<unsigned long long>(game + 1),
                    static_cast<unsigned long long>(seed + game), line.c_str());
        std::fflush(stdout);
        distinct.insert(line);
    }
    std::printf("distinct %zu of %llu\n", distinct.size(), static_cast<unsigned long long>(games));
    return 0;
}

}  // namespace zorvan::tool
