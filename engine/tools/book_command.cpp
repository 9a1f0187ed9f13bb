// zorvan-engine book: writes the opening book from the engine's own ranking.
// From both standard setups (either side moving first), each position's moves
// are ranked with rank_moves at Expert; the best few go into the book with
// their scores, and the book's best lines (plus one more, drawn by the seed
// from the rest of the listed moves) lead to the positions of the next level.
// The clock steps one millisecond per reading, so the book depends only on
// the options, never on the machine's speed.
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "book.h"
#include "commands.h"
#include "game_json.h"
#include "json_api.h"
#include "node_id.h"
#include "step_clock.h"

namespace zorvan::tool {

namespace {

constexpr size_t BOOK_OPTIONS = 5;  // moves listed per position

struct Ranked {
    MoveCmd move;
    int64_t score;
};

std::vector<Ranked> rank(Engine& e, const GameState& g, uint64_t steps) {
    const Json request = search_request("rankMoves", g, g.to_move(), 3, steps);
    Json reply;
    std::string error;
    std::vector<Ranked> out;
    if (!parse_json(e.rank_moves(dump(request)), reply, error) || !reply.is_array()) return out;
    for (const Json& m : reply) {
        Ranked r;
        r.move = read_move(m);
        r.score = m["score"].get<int64_t>();
        out.push_back(r);
    }
    return out;
}

}  // namespace

int run_book(const std::vector<std::string>& args) {
    std::vector<std::pair<std::string, std::string>> options;
    uint64_t depth = 3, follow = 3, steps = 300, seed = 1;
    std::string out_path = "zorvan-opening-book.json";
    bool ok = read_options(args, {"out", "depth", "follow", "steps", "seed"}, options);
    for (const auto& [k, v] : options) {
        if (k == "out") out_path = v;
        if (k == "depth") ok = ok && read_count(v, depth) && depth <= 8;
        if (k == "follow") ok = ok && read_count(v, follow) && follow >= 1;
        if (k == "steps") ok = ok && read_count(v, steps) && steps >= 160;
        if (k == "seed") ok = ok && read_count(v, seed);
    }
    if (!ok) {
        std::fprintf(stderr,
                     "usage: zorvan-engine book [--out FILE] [--depth D] [--follow F]\n"
                     "                          [--steps N] [--seed S]\n"
                     "       D plies from the standard setups; F best lines followed from each\n"
                     "       position (plus one drawn by the seed); N clock steps per ranking\n"
                     "       (the search reads the clock about every 1,024 nodes)\n");
        return 2;
    }

    StepClock clock;
    Engine engine(clock);
    std::mt19937_64 draw(seed);
    std::map<std::string, Json> book;  // sorted by key, so the file is stable
    std::set<std::string> seen;
    std::deque<std::pair<GameState, uint64_t>> todo;
    for (Side first : {Side::Player1, Side::Player2})
        todo.push_back({GameState(standard_setup(first)), 0});
    while (!todo.empty()) {
        const auto [g, level] = todo.front();
        todo.pop_front();
        const std::string key = position_key(g.board);
        if (!seen.insert(key).second) continue;
        std::vector<Ranked> ranked = rank(engine, g, steps);
        if (ranked.size() > BOOK_OPTIONS) ranked.resize(BOOK_OPTIONS);
        if (ranked.empty()) continue;
        Json list = Json::array();
        for (const Ranked& r : ranked) {
            Json c = Json::object();
            c["m"] = move_text(r.move);
            c["s"] = r.score;
            list.push_back(c);
        }
        book[key] = list;
        std::fprintf(stderr, "\r%zu positions", book.size());
        if (level >= depth) continue;
        std::vector<MoveCmd> lines;
        for (size_t i = 0; i < ranked.size() && i < follow; ++i) lines.push_back(ranked[i].move);
        if (ranked.size() > follow)
            lines.push_back(ranked[follow + draw() % (ranked.size() - follow)].move);
        for (const MoveCmd& m : lines) todo.push_back({apply(g, m), level + 1});
    }
    std::fprintf(stderr, "\n");

    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    out << "{\n";
    size_t i = 0;
    for (const auto& [key, list] : book)
        out << "  " << dump(Json(key)) << ": " << dump(list) << (++i < book.size() ? ",\n" : "\n");
    out << "}\n";
    if (!out.good()) {
        std::fprintf(stderr, "cannot write %s\n", out_path.c_str());
        return 1;
    }
    std::printf("%zu positions written to %s\n", book.size(), out_path.c_str());
    return 0;
}

}  // namespace zorvan::tool
