// zorvan-engine: the engine's calls from the command line, for tools and tests.
//
//   zorvan-engine CALL                       one JSON array of arguments per input line,
//                                            one JSON result per output line
//   zorvan-engine perft DEPTH [player1|player2]
//                                            move-tree size from the standard setup
//   zorvan-engine bench                      the fixed search bench: "nodes N nps X"
//   zorvan-engine match --a DIFF --b DIFF --games N --ms MS [--seed S] [--no-playout a|b|both]
//                                            self-play: "a W b L unfinished U"
//   zorvan-engine openings [--games N] [--plies P] [--level DIFF] [--ms MS] [--seed S]
//                          [--book FILE]     self-play openings: "distinct D of N"
//   zorvan-engine book [--out FILE] [--depth D] [--follow F] [--ms MS] [--seed S]
//                                            writes the opening book from rank_moves
//   zorvan-engine timing [--budgets B,...] [--calls N,...] | --positions
//                                            compute_move's time against its budget
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "game_json.h"
#include "json_api.h"
#include "movegen.h"
#include "node_id.h"

using namespace zorvan;

namespace {

// Results are re-serialised by dump(), which recurses; refuse absurd nesting.
constexpr int MAX_ARGUMENT_DEPTH = 512;

bool nesting_within(const Json& root, int limit) {
    std::vector<std::pair<const Json*, int>> todo{{&root, 0}};
    while (!todo.empty()) {
        const auto [j, depth] = todo.back();
        todo.pop_back();
        if (depth > limit) return false;
        if (j->is_structured())
            for (const Json& child : *j) todo.push_back({&child, depth + 1});
    }
    return true;
}

// A string argument is passed as its text, anything else as its JSON text, so
// both [{"turn": ...}, "player1"] and ["{\"turn\": ...}", "player1"] work.
std::string answer_line(Engine& engine, const std::string& call, const std::string& line) {
    Json args;
    std::string error;
    if (!parse_json(line, args, error)) return dump(error_object(error));
    if (!args.is_array()) return dump(error_object("each line must be a JSON array of arguments"));
    if (!nesting_within(args, MAX_ARGUMENT_DEPTH))
        return dump(error_object("arguments are nested too deeply"));
    std::vector<std::string> texts;
    for (const Json& a : args) texts.push_back(a.is_string() ? a.get<std::string>() : dump(a));
    return engine.call(call, texts);
}

int run_call(const std::string& call) {
    Engine engine;
    engine.init();
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string out = answer_line(engine, call, line);
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return 0;
}

int run_perft(int argc, char** argv) {
    const std::string depth_text = argc > 2 ? argv[2] : "";
    const std::string side_text = argc > 3 ? argv[3] : "player1";
    if (depth_text.empty() || depth_text.size() > 2 ||
        depth_text.find_first_not_of("0123456789") != std::string::npos ||
        (side_text != "player1" && side_text != "player2")) {
        std::fprintf(stderr, "usage: zorvan-engine perft DEPTH [player1|player2]\n");
        return 2;
    }
    const int depth = std::stoi(depth_text);
    const auto start = std::chrono::steady_clock::now();
    const uint64_t nodes = perft(standard_setup(side_from_name(side_text)), depth);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("perft %d from the standard setup, %s first: %.3f s, %.1f M nodes/s\n", depth,
                side_text.c_str(), seconds, seconds > 0 ? nodes / seconds / 1e6 : 0.0);
    std::printf("%llu\n", static_cast<unsigned long long>(nodes));
    return 0;
}

void usage() {
    std::fprintf(
        stderr,
        "usage: zorvan-engine CALL          (reads one JSON array of arguments per line)\n"
        "       zorvan-engine perft DEPTH [player1|player2]\n"
        "       zorvan-engine bench\n"
        "       zorvan-engine match --a DIFF --b DIFF --games N --ms MS [--seed S]\n"
        "                            [--no-playout a|b|both]\n"
        "       zorvan-engine openings [--games N] [--plies P] [--level DIFF] [--ms MS]\n"
        "                            [--seed S] [--book FILE]\n"
        "       zorvan-engine book [--out FILE] [--depth D] [--follow F] [--ms MS] [--seed S]\n"
        "       zorvan-engine timing [--budgets B,...] [--calls N,...] | --positions\n"
        "calls:");
    for (const CallInfo& c : engine_calls()) std::fprintf(stderr, " %s", c.name);
    std::fprintf(stderr, "\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc < 2) {
        usage();
        return 2;
    }
    const std::string command = argv[1];
    if (command == "perft") return run_perft(argc, argv);
    const std::vector<std::string> rest(argv + 2, argv + argc);
    if (command == "bench") return tool::run_bench(rest);
    if (command == "match") return tool::run_match(rest);
    if (command == "timing") return tool::run_timing(rest);
    if (command == "openings") return tool::run_openings(rest);
    if (command == "book") return tool::run_book(rest);
    for (const CallInfo& c : engine_calls())
        if (command == c.name) return run_call(command);
    usage();
    return 2;
}
