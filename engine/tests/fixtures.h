// Small helpers for building positions in tests, and a plain reference
// implementation of the movement rules that walks the ray lists one node at a
// time, against which the fast square-set generator is checked.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "position.h"

namespace zorvan::testing {

// A piece code: type letter (B Bear, D Dragon, J Judge, A Cannon, C Cruiser),
// side digit (1 or 2), then any of: m has moved, o carries its own Relicor,
// x carries the enemy Relicor. "J1o" is player 1's Judge with its Relicor.
Piece piece(const std::string& code);

// A board from (node id, piece code) pairs.
Board board(std::initializer_list<std::pair<const char*, const char*>> pieces,
            Side to_move = Side::Player1);

Sq sq(const char* node);

// A quiet six-piece endgame, player 2 to move: each side has its Judge with
// its Relicor on ring 5, a Bear and one more ship.
Board six_piece_endgame();

// Squares as a sorted list of node ids, for readable failures.
std::vector<std::string> names(BB squares);
std::vector<std::string> names(std::vector<Sq> squares);

// The movement rules walked node by node along the topology's lists.
ValidMoves reference_moves(const Board& b, Sq s);

// A random position: any number of pieces of any kinds, Relicor flags
// included (Stars and supernovas often), and random cooldowns.
Board random_board(std::mt19937& rng);

}  // namespace zorvan::testing
