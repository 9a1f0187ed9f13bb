// The board's geometry, derived from the square numbers alone: neighbours,
// rays and two-step sets, as ordered lists and as square sets. Built once, on
// first use, and kept for the life of the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "bitboard.h"
#include "types.h"

namespace zorvan {

struct Topology {
    // Ordered lists, in the order the rules walk them.
    std::vector<Sq> radial_neighbors[NSQ];
    std::vector<Sq> circular_neighbors[NSQ];
    std::vector<Sq> adjacent_nodes[NSQ];  // radial neighbours, then circular ones
    std::vector<std::vector<Sq>> radial_dirs[NSQ];
    std::vector<std::vector<Sq>> circular_dirs[NSQ];
    std::vector<Sq> two_step_set[NSQ];  // in order of discovery

    // The same neighbourhoods as square sets.
    BB radial_bb[NSQ];
    BB circular_bb[NSQ];
    BB adjacent_bb[NSQ];
    BB two_step_bb[NSQ];

    // Steps between two nodes along the lines and rings, one node at a time.
    uint8_t steps[NSQ][NSQ];

    Topology();
};

const Topology& topology();

}  // namespace zorvan
