// The engine's calls as exported for the bot worker. Each returns JSON text
// that stays valid until the next call; read it with UTF8ToString (ccall with
// the 'string' return type does this).
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "bench_set.h"
#include "json_api.h"
#include "movegen.h"

namespace {

zorvan::Engine& engine() {
    static zorvan::Engine instance;
    return instance;
}

std::string& answer() {
    static std::string text;
    return text;
}

const char* keep(std::string text) {
    answer() = std::move(text);
    return answer().c_str();
}

// A null pointer from JavaScript reads as an empty text.
const char* text(const char* s) {
    return s ? s : "";
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* init() {
    return keep(engine().init());
}

EMSCRIPTEN_KEEPALIVE const char* legal_moves(const char* state, const char* side) {
    return keep(engine().legal_moves(text(state), text(side)));
}

EMSCRIPTEN_KEEPALIVE const char* apply_move_json(const char* state, const char* from,
                                                 const char* to, const char* kind) {
    return keep(engine().apply_move_json(text(state), text(from), text(to), text(kind)));
}

EMSCRIPTEN_KEEPALIVE const char* attackers(const char* state, const char* node, const char* side) {
    return keep(engine().attackers(text(state), text(node), text(side)));
}

EMSCRIPTEN_KEEPALIVE const char* best_capture(const char* state, const char* side) {
    return keep(engine().best_capture(text(state), text(side)));
}

EMSCRIPTEN_KEEPALIVE const char* compute_move(const char* request) {
    return keep(engine().compute_move(text(request)));
}

EMSCRIPTEN_KEEPALIVE const char* rank_moves(const char* request) {
    return keep(engine().rank_moves(text(request)));
}

EMSCRIPTEN_KEEPALIVE const char* bench_fixed_depth(const char* request, const char* depth) {
    return keep(engine().bench_fixed_depth(text(request), text(depth)));
}

EMSCRIPTEN_KEEPALIVE const char* search_stats() {
    return keep(engine().search_stats());
}

EMSCRIPTEN_KEEPALIVE const char* set_opening_book(const char* book) {
    return keep(engine().set_opening_book(text(book)));
}

// Benchmark hook, not part of the call interface: perft from the standard
// setup (side 1 or 2 first), as a double so JavaScript reads it exactly.
EMSCRIPTEN_KEEPALIVE double perft_standard(int depth, int side) {
    const zorvan::Side first = side == 2 ? zorvan::Side::Player2 : zorvan::Side::Player1;
    return static_cast<double>(zorvan::perft(zorvan::standard_setup(first), depth));
}

// Benchmark hook, not part of the call interface: the fixed search bench as
// a JSON list of {"name", "request", "depth"}, the same as the native tool's.
EMSCRIPTEN_KEEPALIVE const char* bench_positions() {
    return keep(zorvan::bench_set_json());
}
}
