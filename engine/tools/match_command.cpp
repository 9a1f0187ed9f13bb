// zorvan-engine match: two players, each a difficulty of ADA or a random
// mover, play each other through compute_move, colours alternating, each game
// to a Relicor or fleet win or the ply cap. Think times are counted in
// processor time.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>

#include "commands.h"
#include "cpu_clock.h"
#include "exchange.h"
#include "game_json.h"
#include "json_api.h"
#include "movegen.h"
#include "node_id.h"
#include "outcome.h"
#include "root_search.h"
#include "search.h"

namespace zorvan::tool {

namespace {

constexpr int PLY_CAP = 300;
constexpr int RANDOM_MOVER = 0;

// The side's ships by their values: how an unfinished game stands.
int material(const Board& b, Side side) {
    int sum = 0;
    for_each_sq(b.side(side), [&](Sq s) { sum += piece_val(b.at(s).type()); });
    return sum;
}

constexpr size_t RECENT_KEPT = 8;

struct Player {
    int difficulty;  // RANDOM_MOVER for the random mover
    Engine engine;
    std::vector<GameState> recent;  // positions it moved from in this game, as the page keeps them
};

bool read_player(const std::string& text, int& out) {
    if (text == "random") return out = RANDOM_MOVER, true;
    if (text == "easy" || text == "1") return out = 1, true;
    if (text == "standard" || text == "2") return out = 2, true;
    if (text == "expert" || text == "3") return out = 3, true;
    return false;
}

std::optional<MoveCmd> engine_move(Player& p, const GameState& g, Side side, uint64_t ms,
                                   std::optional<uint64_t> seed) {
    Json request = search_request("computeMove", g, side, p.difficulty, ms);
    if (seed) request["seed"] = *seed;
    Json recent = Json::array();
    for (const GameState& earlier : p.recent) {
        GameRecord r;
        r.state = earlier;
        recent.push_back(state_to_json(r));
    }
    request["recentPositions"] = recent;
    p.recent.push_back(g);
    if (p.recent.size() > RECENT_KEPT) p.recent.erase(p.recent.begin());
    Json answer;
    std::string error;
    if (!parse_json(p.engine.compute_move(dump(request)), answer, error)) return std::nullopt;
    const Json& m = answer["moveResult"];
    if (!m.is_object()) return std::nullopt;
    return read_move(m);
}

constexpr int OPENING_DRAWS = 20;  // lines drawn for a pair at most
constexpr uint64_t OPENING_CHECK_NODES = 2000000;
constexpr int OPENING_CHECK_DEPTH = 4;
constexpr int64_t NO_DEADLINE_MS = 3600 * 1000;

// A random opening after which a carrier can be taken, or a short search
// already sees one fall, decides both games of its pair by colour and says
// nothing of the players.
bool opening_decides(const GameState& g, const Clock& clock) {
    if (decided_winner(g.board)) return true;
    const Side side = g.to_move();
    const std::vector<MoveCmd> moves = get_all_moves_for_player(g, side);
    if (moves.empty()) return true;
    for (const MoveCmd& m : moves)
        if (seizes_relicor(g.board, m) || brings_relicor_home(g.board, m)) return true;
    // Standard's search to a node count, not a time: the same answer on
    // every machine, so both games of a pair open alike.
    Search s(clock);
    s.begin(side, 2, clock.now_ms() + NO_DEADLINE_MS);
    s.ctl.max_nodes = OPENING_CHECK_NODES;
    std::vector<ScoredMove> scored;
    s.order(moves, g, 0, scored);
    std::vector<MoveCmd> ordered;
    for (const ScoredMove& m : scored) ordered.push_back(m.move);
    const int score = root_search(s, g, ordered).score;
    // Too shallow a look misreads a defended carrier as lost.
    return s.ctl.last_depth >= OPENING_CHECK_DEPTH && std::abs(score) >= SEIZE_SCORE;
}

// The random first plies of a pair's games, and how many lines were drawn
// again before it.
std::vector<MoveCmd> draw_opening(std::mt19937_64& rng, uint64_t plies, const Clock& clock,
                                  int& redrawn) {
    for (int draw = 1;; ++draw) {
        GameState g(standard_setup(Side::Player1));
        std::vector<MoveCmd> line;
        for (uint64_t i = 0; i < plies && !decided_winner(g.board); ++i) {
            const std::vector<MoveCmd> legal = get_all_moves_for_player(g, g.to_move());
            if (legal.empty()) break;
            line.push_back(legal[rng() % legal.size()]);
            g = apply(g, line.back());
        }
        if (plies == 0 || draw == OPENING_DRAWS || !opening_decides(g, clock)) return line;
        ++redrawn;
    }
}

}  // namespace

// a's share of the decided games with its Wilson score interval at 95 %:
// honest at the small counts a ladder step plays, and never outside 0..1.
Share decided_share(int a_wins, int b_wins) {
    const double n = a_wins + b_wins;
    if (n <= 0) return {0, 0, 1};
    const double z = 1.959964, p = a_wins / n, z2n = z * z / n;
    const double centre = (p + z2n / 2) / (1 + z2n);
    const double half = z * std::sqrt(p * (1 - p) / n + z2n / (4 * n)) / (1 + z2n);
    return {p, std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

int run_match(const std::vector<std::string>& args) {
    std::vector<std::pair<std::string, std::string>> options;
    int a_level = -1, b_level = -1;
    uint64_t games = 0, ms = 0, b_ms = 0, seed_value = 0, opening = 0;
    bool seeded = false,
         ok = read_options(
             args, {"a", "b", "games", "ms", "b-ms", "seed", "log", "no-playout", "opening"},
             options);
    bool have_games = false, have_ms = false;
    std::FILE* log = nullptr;
    std::string no_playout;
    for (const auto& [k, v] : options) {
        if (k == "a") ok = ok && read_player(v, a_level);
        if (k == "b") ok = ok && read_player(v, b_level);
        if (k == "games") ok = ok && (have_games = read_count(v, games));
        if (k == "ms") ok = ok && (have_ms = read_count(v, ms));
        if (k == "b-ms") ok = ok && read_count(v, b_ms);
        if (k == "seed") ok = ok && (seeded = read_count(v, seed_value));
        if (k == "opening") ok = ok && read_count(v, opening);
        if (k == "no-playout") {
            no_playout = v;
            ok = ok && (v == "a" || v == "b" || v == "both");
        }
        if (k == "log" && ok && !(log = std::fopen(v.c_str(), "w"))) {
            std::fprintf(stderr, "cannot write %s\n", v.c_str());
            return 2;
        }
    }
    if (!ok || a_level < 0 || b_level < 0 || !have_games || !have_ms) {
        std::fprintf(stderr,
                     "usage: zorvan-engine match --a DIFF --b DIFF --games N --ms MS [--seed S]\n"
                     "                           [--log FILE] [--no-playout a|b|both]\n"
                     "                           [--opening PLIES] [--b-ms MS]\n"
                     "       DIFF: easy, standard, expert (or 1, 2, 3) or random\n"
                     "       FILE receives every move and each game's last position\n"
                     "       --no-playout: that player's Expert searches by alpha-beta only\n"
                     "       --opening: random first plies, the same for both games of a pair,\n"
                     "                  drawn again when a short search sees a carrier fall\n"
                     "       --b-ms: b's think time when it differs from a's\n");
        return 2;
    }

    // Think times are processor time, so a busy machine changes nothing.
    static const CpuClock clock;
    Player a{a_level, Engine(clock), {}}, b{b_level, Engine(clock), {}};
    a.engine.set_playout(no_playout != "a" && no_playout != "both");
    b.engine.set_playout(no_playout != "b" && no_playout != "both");
    const uint64_t base_seed = seeded ? seed_value : std::random_device()();
    std::mt19937_64 random_mover(base_seed);
    int a_wins = 0, b_wins = 0, unfinished = 0, a_ahead = 0, b_ahead = 0, redrawn = 0;
    uint64_t total_plies = 0;
    std::vector<MoveCmd> opening_line;
    for (uint64_t game = 0; game < games; ++game) {
        // Games 2k and 2k + 1 open alike, with the colours swapped.
        if (game % 2 == 0) {
            std::mt19937_64 opening_moves(base_seed * 7919 + game / 2);
            opening_line = draw_opening(opening_moves, opening, clock, redrawn);
        }
        // a has player1 in even games; player1 always moves first.
        Player* by_side[2] = {game % 2 == 0 ? &a : &b, game % 2 == 0 ? &b : &a};
        GameState g(standard_setup(Side::Player1));
        a.recent.clear();
        b.recent.clear();
        std::optional<Side> winner;
        int ply = 0;
        const char* end = "ply cap";
        for (; ply < PLY_CAP; ++ply) {
            const Side side = g.to_move();
            Player& p = *by_side[idx(side)];
            const std::vector<MoveCmd> legal = get_all_moves_for_player(g, side);
            std::optional<MoveCmd> m;
            if (legal.empty()) {
                end = "no move";
                break;
            }
            if (static_cast<size_t>(ply) < opening_line.size()) {
                m = opening_line[static_cast<size_t>(ply)];
            } else if (p.difficulty == RANDOM_MOVER) {
                m = legal[random_mover() % legal.size()];
            } else {
                std::optional<uint64_t> seed;
                if (seeded) seed = seed_value * 1000003 + game * 1000 + static_cast<uint64_t>(ply);
                m = engine_move(p, g, side, &p == &b && b_ms ? b_ms : ms, seed);
            }
            bool is_legal = false;
            for (const MoveCmd& l : legal) is_legal = is_legal || (m && l == *m);
            if (!is_legal) {
                std::fprintf(stderr, "game %llu ply %d: %s answered no legal move\n",
                             static_cast<unsigned long long>(game + 1), ply, side_name(side));
                end = "no answer";
                break;
            }
            if (log)
                std::fprintf(log, "%llu %d %s %s%s%s\n", static_cast<unsigned long long>(game + 1),
                             ply, side_name(side), sq_str(m->from).c_str(),
                             m->kind == MoveKind::Pass ? "=" : (m->capture ? "x" : "-"),
                             sq_str(m->to).c_str());
            g = apply(g, *m);
            if ((winner = decided_winner(g.board))) {
                end = g.board.side(other(*winner)).none() ? "fleet" : "relicor";
                ++ply;
                break;
            }
        }
        total_plies += static_cast<uint64_t>(ply);
        const char* who = "nobody";
        // a's material lead when the game ends unfinished.
        const Side a_side = game % 2 == 0 ? Side::Player1 : Side::Player2;
        const int lead = material(g.board, a_side) - material(g.board, other(a_side));
        if (winner) {
            const bool a_won = by_side[idx(*winner)] == &a;
            (a_won ? a_wins : b_wins) += 1;
            who = a_won ? "a" : "b";
        } else {
            ++unfinished;
            a_ahead += lead > 0;
            b_ahead += lead < 0;
        }
        if (log) {
            GameRecord last;
            last.state = g;
            std::fprintf(log, "%llu end %s\n", static_cast<unsigned long long>(game + 1),
                         dump(state_to_json(last)).c_str());
            std::fflush(log);
        }
        std::printf(
            "game %llu: a is %s, winner %s (%s) after %d plies, ships a %d b %d, "
            "a's material lead %+d\n",
            static_cast<unsigned long long>(game + 1), side_name(a_side), who, end, ply,
            g.board.side(a_side).count(), g.board.side(other(a_side)).count(), lead);
        std::fflush(stdout);
    }
    std::printf("unfinished games ahead on material: a %d b %d\n", a_ahead, b_ahead);
    if (opening > 0) std::printf("openings drawn again as already decided: %d\n", redrawn);
    std::printf("a %d b %d unfinished %d\n", a_wins, b_wins, unfinished);
    const Share share = decided_share(a_wins, b_wins);
    std::printf(
        "decided %d: a %.1f%% (95%% CI %.1f-%.1f%%), unfinished %d, average length %.1f plies\n",
        a_wins + b_wins, 100 * share.rate, 100 * share.low, 100 * share.high, unfinished,
        games ? static_cast<double>(total_plies) / static_cast<double>(games) : 0.0);
    if (log) std::fclose(log);
    return 0;
}

}  // namespace zorvan::tool
