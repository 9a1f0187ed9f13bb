/*
 * Works out, for each of the 81 squares, its neighbours, sliding rays, two-step squares and
 * distances to the other squares. The constructor first fills neighbours and rays from ring and
 * line arithmetic, then derives the two-step sets, the square sets and the distances from those
 * lists, so the neighbour pass has to finish first. The list order is fixed by the order of the
 * pushes here. Callers share one constant instance through topology().
 */
#include "topology.h"

#include <algorithm>

namespace zorvan {

namespace {

Sq at(int ring, int line) {
    return make_sq(ring, ((line % 16) + 16) % 16);
}

void build_neighbors(Topology& t, Sq s) {
    const int r = ring_of(s), l = line_of(s);
    auto& rad = t.radial_neighbors[s];
    auto& circ = t.circular_neighbors[s];
    if (s == CENTER) {
        for (int line = 0; line < LINES; ++line) rad.push_back(at(1, line));
    } else {
        // The hub has 16 radial neighbours and no circular ones. Other squares have an inward
        // neighbour, which from ring 1 is the hub, and an outward one except on ring 5.
        rad.push_back(r == 1 ? CENTER : at(r - 1, l));
        if (r < RINGS) rad.push_back(at(r + 1, l));
        circ.push_back(at(r, l + 1));
        circ.push_back(at(r, l - 1));
    }
    auto& adj = t.adjacent_nodes[s];
    adj = rad;
    adj.insert(adj.end(), circ.begin(), circ.end());
}

void build_rays(Topology& t, Sq s) {
    const int r = ring_of(s), l = line_of(s);
    if (s == CENTER) {
        for (int line = 0; line < LINES; ++line) {
            std::vector<Sq> ray;
            for (int ring = 1; ring <= RINGS; ++ring) ray.push_back(at(ring, line));
            t.radial_dirs[s].push_back(ray);
        }
        return;
    }
    // Inward and on through the hub: one straight diameter.
    std::vector<Sq> in;
    for (int ring = r - 1; ring >= 1; --ring) in.push_back(at(ring, l));
    in.push_back(CENTER);
    for (int ring = 1; ring <= RINGS; ++ring) in.push_back(at(ring, l + 8));
    std::vector<Sq> out;
    // On ring 5 this ray is empty but is still stored, so a square off the hub has two radial
    // directions.
    for (int ring = r + 1; ring <= RINGS; ++ring) out.push_back(at(ring, l));
    t.radial_dirs[s] = {in, out};

    // Each circular ray ends on the start square, which stops any slide there.
    std::vector<Sq> cw, ccw;
    for (int k = 1; k <= LINES; ++k) {
        cw.push_back(at(r, l + k));
        ccw.push_back(at(r, l - k));
    }
    t.circular_dirs[s] = {cw, ccw};
}

void build_two_step(Topology& t, Sq s) {
    auto& set = t.two_step_set[s];
    // Squares next to s can be in the set as well: from ring 1 the hub leads to the whole ring,
    // the two circular neighbours included. Only s itself is left out.
    for (Sq mid : t.adjacent_nodes[s])
        for (Sq end : t.adjacent_nodes[mid])
            if (end != s && std::find(set.begin(), set.end(), end) == set.end()) set.push_back(end);
}

BB to_bb(const std::vector<Sq>& squares) {
    BB b;
    for (Sq s : squares) b |= BB::square(s);
    return b;
}

}  // namespace

Topology::Topology() {
    for (Sq s = 0; s < NSQ; ++s) {
        build_neighbors(*this, s);
        build_rays(*this, s);
    }
    // This needs a second pass, since two-step sets read the neighbours of neighbours, which may
    // have higher numbers than s.
    for (Sq s = 0; s < NSQ; ++s) {
        build_two_step(*this, s);
        radial_bb[s] = to_bb(radial_neighbors[s]);
        circular_bb[s] = to_bb(circular_neighbors[s]);
        adjacent_bb[s] = to_bb(adjacent_nodes[s]);
        two_step_bb[s] = to_bb(two_step_set[s]);
    }
    // Breadth first from every node over the adjacent nodes.
    for (Sq from = 0; from < NSQ; ++from) {
        // UINT8_MAX marks a node not reached yet. Real distances cannot come near it, as the hub
        // is at most five steps from anywhere and so two nodes are at most ten apart.
        for (Sq s = 0; s < NSQ; ++s) steps[from][s] = UINT8_MAX;
        std::vector<Sq> frontier{from};
        steps[from][from] = 0;
        // The loop goes by index because push_back may move the vector's storage while it is being
        // walked.
        for (size_t i = 0; i < frontier.size(); ++i)
            for (Sq n : adjacent_nodes[frontier[i]])
                if (steps[from][n] == UINT8_MAX) {
                    steps[from][n] = static_cast<uint8_t>(steps[from][frontier[i]] + 1);
                    frontier.push_back(n);
                }
    }
}

const Topology& topology() {
    static const Topology t;
    return t;
}

}  // namespace zorvan
