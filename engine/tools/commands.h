// The zorvan-engine tool's commands beyond the plain calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game_json.h"
#include "position.h"

namespace zorvan::tool {

// The fixed search bench; the last line reads "nodes N nps X".
int run_bench(const std::vector<std::string>& args);

// Self-play through compute_move; the last line reads "a W b L unfinished U".
int run_match(const std::vector<std::string>& args);

// A share of decided games with its 95 % confidence interval, all in 0..1.
struct Share {
    double rate, low, high;
};
Share decided_share(int a_wins, int b_wins);

// compute_move's time against its budget over many calls; or, with
// --positions, the requests it uses, one per line, for the WebAssembly twin.
int run_timing(const std::vector<std::string>& args);

// Seeded self-play openings: each game's first plies, then "distinct D of N".
int run_openings(const std::vector<std::string>& args);

// Writes the opening book: rank_moves along the book's own best lines from
// both standard setups.
int run_book(const std::vector<std::string>& args);

// "--name value" pairs; false (with a message on stderr) for anything else.
bool read_options(const std::vector<std::string>& args, const std::vector<std::string>& known,
                  std::vector<std::pair<std::string, std::string>>& out);

// A whole decimal number of at most 18 digits; false for anything else.
bool read_count(const std::string& text, uint64_t& out);

// A request object ("computeMove", "rankMoves") for the position with `bot`
// choosing, at `difficulty`, with a think budget of `ms`.
Json search_request(const char* type, const GameState& g, Side bot, int difficulty, uint64_t ms);

// A move object as the engine writes it, read back.
MoveCmd read_move(const Json& m);

// "FROM>TO" for a move, "FROM=TO" for a pass, as the opening book writes them.
std::string move_text(const MoveCmd& m);

}  // namespace zorvan::tool
