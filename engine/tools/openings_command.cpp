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

bool read_number(const std::string& text, uint64_t& out) {
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoull(text);
    return true;
}

std::string move_text(const MoveCmd& m) {
    return sq_str(m.from) + (m.kind == MoveKind::Pass ? "=" : ">") + sq_str(m.to);
}

// The engine's answer, if it is one of the legal moves.
std::optional<MoveCmd> answer(Engine& e, const GameState& g, int level, uint64_t ms,
                              uint64_t seed) {
    GameRecord record;
    record.state = g;
    Json request = Json::object();
    request["type"] = "computeMove";
    request["gameState"] = state_to_json(record);
    request["botRole"] = side_name(g.to_move());
    request["difficulty"] = level;
    request["timeLimitMs"] = ms;
    request["seed"] = seed;
    Json reply;
    std::string error;
    if (!parse_json(e.compute_move(dump(request)), reply, error)) return std::nullopt;
    const Json& m = reply["moveResult"];
    if (!m.is_object()) return std::nullopt;
    const Sq from = str_sq(m["from"].get<std::string>()), to = str_sq(m["to"].get<std::string>());
    const MoveKind kind = m["type"] == "pass" ? MoveKind::Pass : MoveKind::Move;
    for (const MoveCmd& l : get_all_moves_for_player(g, g.to_move()))
        if (l.from == from && l.to == to && l.kind == kind) return l;
    return std::nullopt;
}

}  // namespace

int run_openings(const std::vector<std::string>& args) {
    std::vector<std::pair<std::string, std::string>> options;
    uint64_t games = 20, plies = 10, level = 1, ms = 400, seed = 1;
    std::string book_path;
    bool ok = read_options(args, {"games", "plies", "level", "ms", "seed", "book"}, options);
    for (const auto& [k, v] : options) {
        if (k == "games") ok = ok && read_number(v, games);
        if (k == "plies") ok = ok && read_number(v, plies);
        if (k == "level") ok = ok && read_number(v, level) && level >= 1 && level <= 3;
        if (k == "ms") ok = ok && read_number(v, ms);
        if (k == "seed") ok = ok && read_number(v, seed);
        if (k == "book") book_path = v;
    }
    std::string book_text;
    if (ok && !book_path.empty()) {
        std::ifstream in(book_path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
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
        Engine engines[2] = {Engine(clock), Engine(clock)};
        for (Engine& e : engines)
            if (!book_text.empty() && e.set_opening_book(book_text) != "null") {
                std::fprintf(stderr, "%s is not an opening book\n", book_path.c_str());
                return 2;
            }
        GameState g(standard_setup(Side::Player1));
        std::string line;
        for (uint64_t ply = 0; ply < plies; ++ply) {
            const uint64_t call_seed = (seed + game) * 1000003 + ply;
            const auto m =
                answer(engines[idx(g.to_move())], g, static_cast<int>(level), ms, call_seed);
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
