/*
 * Answers named engine calls whose arguments and results are text. Engine::call finds the name in
 * a table, checks the argument count and runs the matching method, which parses its input, asks
 * the move generator, the exchange code or the search, and writes the result as JSON. Unusable
 * input gets an answer in the shape that call's users expect, so some calls report an error and
 * others an empty result. The search, random generator and opening book belong to the Engine and
 * last from call to call, so search_stats can report on a search made by an earlier call.
 */
#include "json_api.h"

#include <algorithm>
#include <cstdio>

#include "exchange.h"
#include "game_json.h"
#include "movegen.h"
#include "node_id.h"
#include "request_json.h"
#include "root.h"
#include "root_search.h"

namespace zorvan {

namespace {

// Shared by the whole process, not kept per Engine: one init turns on fault output for all of
// them.
bool g_fault_reporter_installed = false;

// Reads the state argument of a call.
bool read_state(std::string_view text, GameRecord& out, std::string& error) {
    // json_to_state runs only on text that parsed, so error holds the message of the step that
    // failed.
    Json j;
    return parse_json(text, j, error) && json_to_state(j, out, error);
}

std::string error_text(std::string_view message) {
    return dump(error_object(message));
}

// Stands both for bad input and for no capture that wins anything; a caller cannot tell the two
// apart.
const char* const SEE_ZERO = "{\"see\":0}";

using Args = std::vector<std::string>;

// One row of the call table: run does the work, fail answers when the argument count is wrong.
struct CallDef {
    CallInfo info;
    std::string (*run)(Engine&, const Args&);
    std::string (*fail)(std::string_view message);  // the call's answer to unusable input
};

std::string fail_with_error(std::string_view message) {
    return error_text(message);
}
std::string fail_empty_list(std::string_view) {
    return "[]";
}
std::string fail_see_zero(std::string_view) {
    return SEE_ZERO;
}
std::string fail_nothing(std::string_view) {
    return "null";
}
// Keeps the moveResult key, so a caller that reads just that key sees the same null as when there
// is no move to make.
std::string fail_no_move(std::string_view message) {
    Json out = Json::object();
    out["moveResult"] = nullptr;
    out["error"] = std::string(message);
    return dump(out);
}
std::string fail_empty_object(std::string_view) {
    return "{}";
}

constexpr uint64_t COMPUTE_DEFAULT_MS = 3000;  // when the request names no budget
// Also used when a rank request names a budget of 0; compute_move passes a 0 on as it is.
constexpr uint64_t RANK_DEFAULT_MS = 5000;
// 2.5 hours, so that a bench run normally ends by depth and not by the clock.
constexpr int64_t BENCH_DEADLINE_MS = 9000000;
constexpr uint64_t BENCH_MAX_DEPTH = 64;

// The number in each row must cover the highest a[i] its function reads, because call checks the
// count once and the functions index without a check. Row order shows outside as well:
// engine_calls keeps it and the fuzz target picks by position. With ten rows it takes the byte
// modulo 11, so 12 picks row 1, legal_moves, and 10 the unknown call.
const CallDef CALLS[] = {
    {{"init", 0}, [](Engine& e, const Args&) { return e.init(); }, fail_nothing},
    {{"legal_moves", 2},
     [](Engine& e, const Args& a) { return e.legal_moves(a[0], a[1]); },
     fail_with_error},
    {{"apply_move_json", 4},
     [](Engine& e, const Args& a) { return e.apply_move_json(a[0], a[1], a[2], a[3]); },
     fail_with_error},
    {{"attackers", 3},
     [](Engine& e, const Args& a) { return e.attackers(a[0], a[1], a[2]); },
     fail_empty_list},
    {{"best_capture", 2},
     [](Engine& e, const Args& a) { return e.best_capture(a[0], a[1]); },
     fail_see_zero},
    {{"compute_move", 1},
     [](Engine& e, const Args& a) { return e.compute_move(a[0]); },
     fail_no_move},
    {{"rank_moves", 1},
     [](Engine& e, const Args& a) { return e.rank_moves(a[0]); },
     fail_with_error},
    {{"bench_fixed_depth", 2},
     [](Engine& e, const Args& a) { return e.bench_fixed_depth(a[0], a[1]); },
     fail_empty_object},
    {{"search_stats", 0}, [](Engine& e, const Args&) { return e.search_stats(); }, fail_with_error},
    {{"set_opening_book", 1},
     [](Engine& e, const Args& a) { return e.set_opening_book(a[0]); },
     fail_with_error},
};

}  // namespace

void report_fault(std::string_view message) {
    if (!g_fault_reporter_installed) return;
    // The precision limits the output to the view's length, as a string_view need not end in a
    // zero byte.
    std::fprintf(stderr, "[engine] fault: %.*s\n", static_cast<int>(message.size()),
                 message.data());
}

const std::vector<CallInfo>& engine_calls() {
    // Copied from the table on the first call and kept, so the returned reference stays valid.
    static const std::vector<CallInfo> infos = [] {
        std::vector<CallInfo> v;
        for (const CallDef& c : CALLS) v.push_back(c.info);
        return v;
    }();
    return infos;
}

std::string Engine::call(std::string_view name, const std::vector<std::string>& args) {
    for (const CallDef& c : CALLS) {
        if (name != c.info.name) continue;
        // Checked before run, which relies on it. The answer comes from the row's own fail
        // function, so its shape suits the call.
        if (args.size() != c.info.arity)
            return c.fail(std::string(c.info.name) + " takes " + std::to_string(c.info.arity) +
                          " arguments, not " + std::to_string(args.size()));
        return c.run(*this, args);
    }
    // No row matched, so there is no fail function to ask and the plain error object is used.
    return error_text("no engine call is named \"" + std::string(name) + "\"");
}

Engine::Engine() : Engine(system_clock()) {}

Engine::Engine(const Clock& clock) : search_(clock) {}

std::string Engine::init() {
    g_fault_reporter_installed = true;
    // Build the tables every search needs now, at start-up, rather than
    // inside the first move's think time.
    const GameState start(standard_setup(Side::Player1));
    // The results of these three calls are dropped; they are made for the tables they set up.
    leaf_eval(start, Side::Player1, 3);
    tt_key(start.board);
    lmr_reduction(3, 3);
    return "null";
}

// The side comes from the argument, not from the state's "turn".
std::string Engine::legal_moves(std::string_view state, std::string_view side) {
    GameRecord g;
    std::string error;
    if (!read_state(state, g, error)) return error_text(error);
    Json out = Json::array();
    for (const MoveCmd& m : get_all_moves_for_player(g.state, side_from_name(side)))
        out.push_back(move_to_json(m));
    return dump(out);
}

std::string Engine::apply_move_json(std::string_view state, std::string_view from_id,
                                    std::string_view to_id, std::string_view kind) {
    GameRecord g;
    std::string error;
    if (!read_state(state, g, error)) return error_text(error);
    const Sq from = str_sq(from_id), to = str_sq(to_id);
    if (from < 0) return error_text("\"" + std::string(from_id) + "\" names no board node");
    if (to < 0) return error_text("\"" + std::string(to_id) + "\" names no board node");
    const Board& b = g.state.board;
    // Copies taken before the move, so the captured piece's type is still at hand afterwards.
    const Piece mover = b.at(from), there = b.at(to);
    // Any other text, even an unknown one, is treated as an ordinary move.
    const bool pass = kind == "pass";
    // Legality is not checked, but nothing may lose a piece or a Relicor.
    if (!mover.present()) {
        const std::string message = "no piece on " + sq_str(from) + " to move";
        report_fault(message);
        return error_text(message);
    }
    if (from == to) return error_text("a move needs two different nodes");
    if (pass && (!there.present() || there.player() != mover.player()))
        return error_text("a Relicor can only be passed to a piece of the same side");
    if (!pass && there.present() && there.player() == mover.player())
        return error_text("a piece cannot capture a piece of its own side");

    // The move functions return a bare GameState, so the capture history is carried over by hand.
    // A capture is added to the list of the side that made it, not the side that lost the piece.
    GameRecord next;
    next.destroyed[0] = g.destroyed[0];
    next.destroyed[1] = g.destroyed[1];
    if (pass) {
        next.state = apply_pass_move(g.state, from, to);
    } else {
        next.state = apply_move(g.state, from, to);
        if (there.present()) next.destroyed[idx(mover.player())].push_back(there.type());
    }
    return dump(state_to_json(next));
}

std::string Engine::attackers(std::string_view state, std::string_view node,
                              std::string_view side) {
    GameRecord g;
    std::string error;
    const Sq target = str_sq(node);
    // An unknown node or an unreadable state gives the same empty list as a node nobody attacks.
    if (target < 0 || !read_state(state, g, error)) return "[]";
    // By full move generation: the side's pieces whose captures include the node.
    Json out = Json::array();
    const Board& b = g.state.board;
    for_each_sq(b.side(side_from_name(side)), [&](Sq s) {
        if (g.state.valid_moves(s).captures.has(target)) out.push_back(sq_str(s));
    });
    return dump(out);
}

std::string Engine::best_capture(std::string_view state, std::string_view side) {
    GameRecord g;
    std::string error;
    if (!read_state(state, g, error)) return SEE_ZERO;
    const Board& b = g.state.board;
    int best = 0;
    Sq best_from = -1, best_to = -1;
    for_each_sq(b.side(side_from_name(side)), [&](Sq from) {
        for_each_sq(g.state.valid_moves(from).captures, [&](Sq to) {
            const int v = see(b, from, to);
            // The first capture is stored whatever its value, then only a strictly better one
            // replaces it, so ties keep the earliest found.
            if (best_from < 0 || v > best) best = v, best_from = from, best_to = to;
        });
    });
    // Exchanges that lose or break even are not reported. A Bear (100) taking a Dragon (300) and
    // then being retaken scores 300 - 100 = 200 and is returned; a Dragon taking a Bear and being
    // retaken scores 100 - 300 = -200 and gives zero.
    if (best_from < 0 || best <= 0) return SEE_ZERO;
    Json out = Json::object();
    out["from"] = sq_str(best_from);
    out["to"] = sq_str(best_to);
    out["see"] = best;
    return dump(out);
}

namespace {

// A move as compute_move answers it: "capture" only when true.
Json chosen_move_json(const MoveCmd& m) {
    Json j = move_to_json(m);
    if (!m.capture) j.erase("capture");
    return j;
}

}  // namespace

std::string Engine::compute_move(std::string_view request) {
    SearchRequest r;
    std::string error;
    if (!read_request(request, r, error)) return fail_no_move(error);
    MoveChoiceInput in;
    // The input holds pointers into r, so r must outlive the search call below.
    in.position = &r.game.state;
    in.bot = r.bot;
    in.difficulty = r.difficulty;
    in.time_limit_ms = r.time_limit_ms.value_or(COMPUTE_DEFAULT_MS);
    in.seed = r.seed;
    in.recent = &r.recent;
    in.playout = playout_;
    const std::optional<MoveCmd> m = compute_best_move(search_, rng_, book_, in);
    Json out = Json::object();
    // An empty result, meaning no move was chosen, becomes null. The explicit Json gives both
    // branches one type.
    out["moveResult"] = m ? chosen_move_json(*m) : Json(nullptr);
    return dump(out);
}

std::string Engine::rank_moves(std::string_view request) {
    SearchRequest r;
    std::string error;
    if (!read_request(request, r, error)) return error_text(error);
    uint64_t limit = r.time_limit_ms.value_or(0);
    if (limit == 0) limit = RANK_DEFAULT_MS;
    // The budget is capped while still unsigned, so a huge number in the request cannot overflow
    // the cast or the sum. The deadline is a point on the search's own clock, not a duration.
    const int64_t deadline =
        search_.now() + static_cast<int64_t>(std::min<uint64_t>(limit, MAX_BUDGET_MS));
    Json out = Json::array();
    for (const ScoredMove& m :
         rank_root_moves(search_, r.game.state, r.bot, r.difficulty, deadline)) {
        Json j = move_to_json(m.move);
        j["score"] = m.score;
        out.push_back(std::move(j));
    }
    return dump(out);
}

std::string Engine::bench_fixed_depth(std::string_view request, std::string_view depth_text) {
    SearchRequest r;
    std::string error;
    Json depth;
    // The tests run left to right, so depth is read as a number only once it is known to be a
    // non-negative integer: -1, 2.5 and "4" are refused. The range check comes before the
    // narrowing to int; 64 passes, 65 does not.
    if (!read_request(request, r, error) || !parse_json(depth_text, depth, error) ||
        !depth.is_number_unsigned() || depth.get<uint64_t>() > BENCH_MAX_DEPTH)
        return fail_empty_object(error);
    const int d = static_cast<int>(depth.get<uint64_t>());
    // Built from the board alone, with the requested bot to move whatever the state's "turn" says.
    GameState g(r.game.state.board);
    g.board.to_move = r.bot;
    search_.begin(r.bot, r.difficulty, search_.now() + BENCH_DEADLINE_MS);
    // Entries left by earlier searches would change the node count, and runs could not be
    // compared.
    search_.clear_tables();
    search_.ctl.nominal_depth = d;
    const Search::Result result = search_.minimax(g, d, -INF, INF, true, 0);
    // An aborted run did not complete depth d, so the depth search_stats reports is not set to it.
    if (!search_.ctl.abort) search_.ctl.last_depth = d;
    Json out = Json::object();
    out["score"] = result.score;
    out["nodes"] = search_.ctl.nodes;
    return dump(out);
}

// Reads the counters left in the search's control block and starts nothing, so ask before another
// search overwrites them.
std::string Engine::search_stats() {
    Json out = Json::object();
    out["depth"] = search_.ctl.last_depth;
    out["nodes"] = search_.ctl.nodes;
    out["mctsNodes"] = search_.ctl.playout_nodes;
    return dump(out);
}

// The loaded book stays with the Engine and is handed to later compute_move calls; rank_moves does
// not use it.
std::string Engine::set_opening_book(std::string_view text) {
    std::string error;
    if (!book_.load(text, error)) return error_text(error);
    return "null";
}

}  // namespace zorvan
