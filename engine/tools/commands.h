// The zorvan-engine tool's commands beyond the plain calls.
#pragma once

#include <string>
#include <vector>

namespace zorvan::tool {

// The fixed search bench; the last line reads "nodes N nps X".
int run_bench(const std::vector<std::string>& args);

// Self-play through compute_move; the last line reads "a W b L unfinished U".
int run_match(const std::vector<std::string>& args);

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

}  // namespace zorvan::tool
