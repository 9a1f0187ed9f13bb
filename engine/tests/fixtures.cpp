/*
 * Builds positions for the tests and works out moves in a plain second way. Short codes become
 * pieces and boards, with an unknown piece letter or node name aborting the run, while
 * random_board draws arbitrary positions from the caller's generator. reference_moves walks the
 * topology tables node by node through Walker, which gathers quiet squares and captures that
 * another generator can be held against.
 */
#include "fixtures.h"

#include <algorithm>
#include <cstdlib>

#include "node_id.h"
#include "topology.h"

namespace zorvan::testing {

// A code is a letter, a side digit and optional flags in any order, so "J2mo" is player 2's moved
// Judge with the o flag. Any second character other than 1 means player 2.
Piece piece(const std::string& code) {
    PType type = PType::Bear;
    switch (code.at(0)) {
        case 'B':
            type = PType::Bear;
            break;
        case 'D':
            type = PType::Dragon;
            break;
        case 'J':
            type = PType::Judge;
            break;
        case 'A':
            type = PType::Cannon;
            break;
        case 'C':
            type = PType::Cruiser;
            break;
        default:
            std::abort();
    }
    const Side side = code.at(1) == '1' ? Side::Player1 : Side::Player2;
    const auto has = [&](char c) { return code.find(c, 2) != std::string::npos; };
    return Piece::make(type, side, has('m'), has('o'), has('x'));
}

Sq sq(const char* node) {
    const Sq s = str_sq(node);
    if (s < 0) std::abort();
    return s;
}

Board board(std::initializer_list<std::pair<const char*, const char*>> pieces, Side to_move) {
    Board b;
    for (const auto& [node, code] : pieces) b.put(sq(node), piece(code));
    b.to_move = to_move;
    return b;
}

std::vector<std::string> names(BB squares) {
    std::vector<std::string> out;
    for_each_sq(squares, [&](Sq s) { out.push_back(sq_str(s)); });
    return out;
}

std::vector<std::string> names(std::vector<Sq> squares) {
    // squares is a copy, so sorting leaves the caller's list alone; the sort makes comparisons
    // independent of the order in which squares were found.
    std::sort(squares.begin(), squares.end());
    std::vector<std::string> out;
    for (Sq s : squares) out.push_back(sq_str(s));
    return out;
}

namespace {

struct Walker {
    const Board& b;
    Side side;
    BB quiet, captures;

    bool enemy(Sq s) const { return b.at(s).present() && b.at(s).player() != side; }

    void step(Sq s) {
        if (!b.at(s).present())
            quiet |= BB::square(s);
        else if (enemy(s))
            captures |= BB::square(s);
    }
    // A ray ends at the first piece: an enemy there is a capture, an own piece only blocks.
    void slide(const std::vector<Sq>& ray) {
        for (Sq s : ray) {
            if (!b.at(s).present()) {
                quiet |= BB::square(s);
                continue;
            }
            if (enemy(s)) captures |= BB::square(s);
            return;
        }
    }
    // The first piece of either side is the platform and is not captured itself. Beyond it empty
    // nodes are passed over, and the next piece ends the ray: with enemies on r4-s0 and r3-s0, a
    // Cannon on r5-s0 can take only the one on r3-s0.
    void cannon(const std::vector<Sq>& ray) {
        bool platform = false;
        for (Sq s : ray) {
            const bool occupied = b.at(s).present();
            if (!platform) {
                if (!occupied)
                    quiet |= BB::square(s);
                else
                    platform = true;
                continue;
            }
            if (occupied) {
                if (enemy(s)) captures |= BB::square(s);
                return;
            }
        }
    }
};

}  // namespace

ValidMoves reference_moves(const Board& b, Sq s) {
    const Piece p = b.at(s);
    if (!p.present()) return {};
    const Topology& t = topology();
    const auto native = [&](Walker& w) {
        switch (p.type()) {
            case PType::Bear:
                for (Sq n : t.adjacent_nodes[s]) w.step(n);
                if (!p.has_moved())
                    for (Sq n : t.two_step_set[s]) w.step(n);
                break;
            case PType::Dragon:
                for (Sq n : t.two_step_set[s]) w.step(n);
                break;
            case PType::Judge:
                for (const auto& ray : t.radial_dirs[s]) w.slide(ray);
                for (Sq n : t.circular_neighbors[s]) w.step(n);
                break;
            case PType::Cruiser:
                for (const auto& ray : t.circular_dirs[s]) w.slide(ray);
                for (Sq n : t.radial_neighbors[s]) w.step(n);
                break;
            case PType::Cannon:
                for (const auto& ray : t.radial_dirs[s]) w.cannon(ray);
                for (const auto& ray : t.circular_dirs[s]) w.cannon(ray);
                break;
        }
    };
    Walker w{b, p.player(), {}, {}};
    // The Star is tested first, so its slides replace the piece's native moves, even on the hub.
    if (p.star()) {
        for (const auto& ray : t.radial_dirs[s]) w.slide(ray);
        for (const auto& ray : t.circular_dirs[s]) w.slide(ray);
    } else if (s == CENTER && p.carrier()) {
        // A carrier on the hub keeps its native moves and gains a Judge's radial slides, gathered
        // separately and then merged.
        Walker judge{b, p.player(), {}, {}};
        native(w);
        for (const auto& ray : t.radial_dirs[s]) judge.slide(ray);
        w.captures |= judge.captures;
        w.quiet = (w.quiet | judge.quiet) & ~w.captures;
    } else {
        native(w);
    }
    return {w.quiet, w.captures};
}

Board random_board(std::mt19937& rng) {
    Board b;
    const auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    // One density is drawn per board, from 5 to 54 percent, which gives both sparse and crowded
    // positions; the hub has its own 60 percent.
    const int density = 5 + static_cast<int>(rng() % 50);
    for (Sq s = 0; s < NSQ; ++s) {
        if (!chance(s == CENTER ? 60 : density)) continue;
        const PType type = static_cast<PType>(rng() % NTYPES);
        const Side side = chance(50) ? Side::Player1 : Side::Player2;
        const bool carrier = chance(s == CENTER ? 60 : 12);
        // A carrier draws 1, 2 or 3: 1 sets the o flag, 2 the x flag, and 3 sets both. Squares are
        // drawn independently, so a side may hold several carriers.
        const int flags = carrier ? 1 + static_cast<int>(rng() % 3) : 0;
        b.put(s, Piece::make(type, side, chance(50), flags & 1, flags & 2));
    }
    b.to_move = chance(50) ? Side::Player1 : Side::Player2;
    b.pass_blocked[0] = chance(30);
    b.pass_blocked[1] = chance(30);
    return b;
}

Board six_piece_endgame() {
    return board({{"r5-s9", "J1mo"},
                  {"r4-s10", "B1m"},
                  {"r3-s12", "C1m"},
                  {"r5-s3", "J2mo"},
                  {"r4-s2", "B2m"},
                  {"r3-s4", "D2m"}},
                 Side::Player2);
}

}  // namespace zorvan::testing
