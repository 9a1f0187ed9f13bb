/*
 * Turns compact piece codes into complete search requests, each paired with the depth it is to be
 * searched to. A position passes through state(), which builds the JSON tree, and request(), which
 * adds the bot's role and difficulty and flattens the whole to text. The finished list is built
 * once and shared, and bench_set_json() exports that same list in the same order. Editing a piece
 * code, a difficulty or a depth changes the work the bench does, so node counts from before and
 * after the edit are not comparable.
 */
#include "bench_set.h"

#include "game_json.h"

namespace zorvan {

namespace {

// The game state of a position from (node, piece) pairs. A piece is the type
// letter (B Bear, D Dragon, J Judge, A Cannon, C Cruiser), the side digit, and
// any of m (has moved), o (own Relicor), x (captured Relicor).
Json state(const char* turn, std::initializer_list<std::pair<const char*, const char*>> pieces) {
    Json out = Json::object();
    out["turn"] = turn;
    // Pieces are keyed by node, so a node given twice keeps only its last piece.
    Json all = Json::object();
    for (const auto& [node, code] : pieces) {
        const std::string c = code;
        // Only B, D, J and A are tested. Any other letter, C included, falls through to the
        // cruiser, so a mistyped code raises no error here.
        const char* type = c[0] == 'B'   ? "bear"
                           : c[0] == 'D' ? "dragon"
                           : c[0] == 'J' ? "judge"
                           : c[0] == 'A' ? "cannon"
                                         : "cruiser";
        // The search starts at index 2, just past the type letter and the side digit. For "B2"
        // that is the end of the string, so all three flags are false; for "J2mox" all three are
        // true.
        const auto has = [&](char f) { return c.find(f, 2) != std::string::npos; };
        // The flag o fills player1Relicor on a piece of either side: J2o and J1o in the standard
        // setup both get it as true.
        all[node] = Json{{"type", type},
                         {"player", c[1] == '1' ? "player1" : "player2"},
                         {"hasMoved", has('m')},
                         {"player1Relicor", has('o')},
                         {"player2Relicor", has('x')}};
    }
    out["pieces"] = std::move(all);
    return out;
}

std::string request(const Json& game_state, const char* bot, int difficulty) {
    // In each entry of the set the bot is also the side to move, so a new entry should name the
    // same side in both places to stay in line with them.
    Json r = Json::object();
    r["type"] = "computeMove";
    r["gameState"] = game_state;
    r["botRole"] = bot;
    r["difficulty"] = difficulty;
    // The request is kept as text rather than as a tree, which is the form BenchPosition stores.
    return dump(r);
}

Json standard() {
    // Each side has nine ships, and player 1's are player 2's turned by eight lines: the Bear on
    // r5-s14 answers to the one on r5-s6, since 14 + 8 wraps past 16 to 6. No code carries m, so
    // all 18 ships count as unmoved.
    return state("player2", {{"r5-s14", "B2"},
                             {"r5-s15", "C2"},
                             {"r5-s0", "A2"},
                             {"r5-s1", "C2"},
                             {"r5-s2", "B2"},
                             {"r4-s15", "D2"},
                             {"r4-s0", "J2o"},
                             {"r4-s1", "D2"},
                             {"r3-s0", "B2"},
                             {"r5-s6", "B1"},
                             {"r5-s7", "C1"},
                             {"r5-s8", "A1"},
                             {"r5-s9", "C1"},
                             {"r5-s10", "B1"},
                             {"r4-s7", "D1"},
                             {"r4-s8", "J1o"},
                             {"r4-s9", "D1"},
                             {"r3-s8", "B1"}});
}

constexpr int MIDDLEGAME_A_DEPTH = 5;
constexpr int MIDDLEGAME_B_DEPTH = 5;
constexpr int STAR_DEPTH = 5;

}  // namespace

const std::vector<BenchPosition>& bench_set() {
    // A function-local static is built on the first call and kept until the program ends, so
    // callers may hold on to the reference. Each entry is a name, a request and a depth, and the
    // depths run from 3 for the middlegame to 7 for the six-piece endgame.
    static const std::vector<BenchPosition> set = {
        {"standard setup", request(standard(), "player2", 2), 5},
        {"opening exchanges",
         request(state("player1", {{"r1-s8", "D1m"},
                                   {"r2-s0", "B2m"},
                                   {"r3-s0", "D2m"},
                                   {"r3-s8", "J1m"},
                                   {"r4-s0", "J2"},
                                   {"r4-s1", "D2m"},
                                   {"r4-s9", "D1m"},
                                   {"r5-s0", "C2mo"},
                                   {"r5-s1", "C2"},
                                   {"r5-s2", "B2"},
                                   {"r5-s6", "B1"},
                                   {"r5-s7", "C1"},
                                   {"r5-s8", "A1mo"},
                                   {"r5-s9", "C1"},
                                   {"r5-s10", "B1"},
                                   {"r5-s15", "B2m"}}),
                 "player1", 3),
         4},
        {"middlegame",
         request(state("player1", {{"r1-s1", "B2m"},
                                   {"r1-s2", "D2m"},
                                   {"r2-s15", "D2m"},
                                   {"r3-s8", "D1m"},
                                   {"r4-s0", "J2mo"},
                                   {"r4-s4", "C2m"},
                                   {"r4-s7", "D1m"},
                                   {"r4-s8", "B1mo"},
                                   {"r4-s9", "B1m"},
                                   {"r4-s15", "C2m"},
                                   {"r5-s0", "B2m"},
                                   {"r5-s8", "C1m"},
                                   {"r5-s15", "B2m"}}),
                 "player1", 2),
         3},
        // Player 2's Star closes on a hub that player 1 still guards.
        {"star",
         request(state("player2", {{"r4-s4", "J2mox"},
                                   {"r4-s15", "D2m"},
                                   {"r5-s1", "C2m"},
                                   {"r2-s2", "B2m"},
                                   {"r5-s3", "B2m"},
                                   {"r1-s4", "B1m"},
                                   {"r4-s8", "A1"},
                                   {"r3-s10", "D1m"},
                                   {"r5-s7", "C1"},
                                   {"r2-s12", "B1m"},
                                   {"r3-s6", "B1m"},
                                   {"r2-s11", "J1m"},
                                   {"r1-s5", "D1m"}}),
                 "player2", 3),
         6},
        {"six-piece endgame",
         request(state("player1", {{"r4-s8", "J1mo"},
                                   {"r3-s9", "B1m"},
                                   {"r2-s5", "D1m"},
                                   {"r4-s3", "J2mo"},
                                   {"r3-s13", "C2m"},
                                   {"r5-s1", "A2m"}}),
                 "player1", 2),
         7},
    };
    return set;
}

std::string bench_set_json() {
    // Starting from an explicit array makes the result a list even if the set were empty, where a
    // default Json value would print as null.
    Json out = Json::array();
    for (const BenchPosition& p : bench_set())
        out.push_back(Json{{"name", p.name}, {"request", p.request}, {"depth", p.depth}});
    // Each request is already JSON text and goes in as a string, so its quotes are escaped here
    // and a reader has to parse it a second time.
    return dump(out);
}

}  // namespace zorvan
