/*
 * Checks the neighbour sets and ray lists that topology() serves against hand-written facts: sizes
 * per ring, symmetry, list order, and rays through the hub and round a ring. The last test builds
 * on those ray lists, walking them node by node over random boards and comparing the outcome with
 * the slide and cannon functions. A wrong ray can therefore fail that test too, so settle the ray
 * test first.
 */
#include "topology.h"

#include <gtest/gtest.h>

#include <random>

#include "fixtures.h"
#include "node_id.h"
#include "slides.h"

namespace zorvan {
namespace {

using testing::names;
using testing::sq;

std::vector<std::string> ids(const std::vector<Sq>& squares) {
    std::vector<std::string> out;
    for (Sq s : squares) out.push_back(sq_str(s));
    return out;
}

TEST(Topology, TwoStepSetSizesByRing) {
    // Indexed by ring, hub first. The set holds the ends of two-step walks, without the start: the
    // hub gets 32, ring two's 16 nodes plus ring one's 16, each entered from its ring neighbour. A
    // ring-one node gets 19: 15 others through the hub, the hub itself, two diagonals and one node
    // two rings out.
    const int expected[6] = {32, 19, 8, 8, 7, 5};
    for (Sq s = 0; s < NSQ; ++s)
        EXPECT_EQ(topology().two_step_set[s].size(), expected[ring_of(s)]) << sq_str(s);
}

TEST(Topology, NeighbourhoodsAreSymmetric) {
    const Topology& t = topology();
    for (Sq a = 0; a < NSQ; ++a)
        for (Sq b = 0; b < NSQ; ++b) {
            EXPECT_EQ(t.adjacent_bb[a].has(b), t.adjacent_bb[b].has(a));
            EXPECT_EQ(t.two_step_bb[a].has(b), t.two_step_bb[b].has(a));
        }
    EXPECT_EQ(t.adjacent_nodes[CENTER].size(), 16u);
    EXPECT_EQ(t.adjacent_nodes[sq("r3-s4")].size(), 4u);
    EXPECT_EQ(t.adjacent_nodes[sq("r5-s4")].size(), 3u);
}

TEST(Topology, NeighbourOrder) {
    const Topology& t = topology();
    // Order counts here, not just membership: inward, outward, next sector, previous sector, with
    // sector 15 wrapping to 0.
    EXPECT_EQ(ids(t.adjacent_nodes[sq("r1-s0")]),
              (std::vector<std::string>{"center", "r2-s0", "r1-s1", "r1-s15"}));
    EXPECT_EQ(ids(t.adjacent_nodes[sq("r5-s15")]),
              (std::vector<std::string>{"r4-s15", "r5-s0", "r5-s14"}));
    EXPECT_EQ(t.radial_neighbors[CENTER].front(), sq("r1-s0"));
    EXPECT_EQ(t.radial_neighbors[CENTER].back(), sq("r1-s15"));
}

TEST(Topology, TwoStepSetOfRingOneGoesThroughTheHub) {
    const auto set = topology().two_step_bb[sq("r1-s0")];
    EXPECT_TRUE(set.has(sq("r1-s1")));
    EXPECT_TRUE(set.has(sq("r1-s15")));
    EXPECT_TRUE(set.has(CENTER));
    EXPECT_FALSE(set.has(sq("r1-s0")));
}

TEST(Topology, RaysRunThroughTheHubAndRoundTheRing) {
    const Topology& t = topology();
    // The inward ray passes the hub and leaves by the opposite sector, 3 + 8 = 11. The outward one
    // is empty because ring five is the rim.
    EXPECT_EQ(ids(t.radial_dirs[sq("r5-s3")][0]),
              (std::vector<std::string>{"r4-s3", "r3-s3", "r2-s3", "r1-s3", "center", "r1-s11",
                                        "r2-s11", "r3-s11", "r4-s11", "r5-s11"}));
    EXPECT_TRUE(t.radial_dirs[sq("r5-s3")][1].empty());
    EXPECT_EQ(t.radial_dirs[CENTER].size(), 16u);
    EXPECT_TRUE(t.circular_dirs[CENTER].empty());
    const auto& cw = t.circular_dirs[sq("r2-s15")][0];
    // An assertion, so the test stops before indexing a shorter list. A ring ray has 16 entries
    // because it ends on its own start.
    ASSERT_EQ(cw.size(), 16u);
    EXPECT_EQ(sq_str(cw[0]), "r2-s0");
    EXPECT_EQ(sq_str(cw[1]), "r2-s1");
    EXPECT_EQ(sq_str(cw[14]), "r2-s14");
    EXPECT_EQ(sq_str(cw[15]), "r2-s15");
    EXPECT_EQ(sq_str(t.circular_dirs[sq("r2-s15")][1][0]), "r2-s14");
}

// The bit tricks of the slide functions against a walk along the ray lists.
TEST(Topology, SlidesMatchWalkingTheRays) {
    const Topology& t = topology();
    std::mt19937 rng(20240611);
    for (int round = 0; round < 3000; ++round) {
        BB occ;
        // Fill chance of 5 to 74 percent, so both sparse and crowded boards occur.
        const int density = 5 + static_cast<int>(rng() % 70);
        for (Sq s = 0; s < NSQ; ++s)
            if (static_cast<int>(rng() % 100) < density) occ |= BB::square(s);
        for (Sq s = 0; s < NSQ; ++s) {
            const BB with_piece = occ | BB::square(s);
            // A cannon's quiet nodes end at the first piece, its platform; the next piece beyond
            // is the target, and empties between the two count as neither. With pieces on r3-s3
            // and r1-s3, a cannon on r5-s3 gets r4-s3 as quiet and r1-s3 as target.
            const auto walk = [&](const std::vector<std::vector<Sq>>& rays, bool cannon) {
                BB quiet, target;
                for (const auto& ray : rays) {
                    bool platform = false;
                    for (Sq n : ray) {
                        const bool full = with_piece.has(n);
                        if (!cannon) {
                            quiet |= BB::square(n);  // empties and the first piece
                            if (full) break;
                        } else if (!platform) {
                            if (full)
                                platform = true;
                            else
                                quiet |= BB::square(n);
                        } else if (full) {
                            target |= BB::square(n);
                            break;
                        }
                    }
                }
                // A ring ray comes back to s, so with a single other piece on the ring the cannon
                // would otherwise target itself.
                return Reach{quiet & ~BB::square(s), target & ~BB::square(s)};
            };
            // ASSERT_TRUE leaves only this lambda, so the remaining comparisons still run after a
            // mismatch.
            const auto same = [&](BB fast, BB walked, const char* what) {
                ASSERT_TRUE(fast == walked) << what << " from " << sq_str(s) << ": "
                                            << ::testing::PrintToString(names(fast)) << " vs "
                                            << ::testing::PrintToString(names(walked));
            };
            same(radial_slide(s, with_piece), walk(t.radial_dirs[s], false).quiet, "radial slide");
            same(circular_slide(s, with_piece), walk(t.circular_dirs[s], false).quiet,
                 "circular slide");
            const Reach rr = cannon_radial(s, with_piece), rw = walk(t.radial_dirs[s], true);
            same(rr.quiet, rw.quiet, "radial cannon quiet");
            same(rr.target, rw.target, "radial cannon target");
            const Reach cr = cannon_circular(s, with_piece), cw = walk(t.circular_dirs[s], true);
            same(cr.quiet, cw.quiet, "circular cannon quiet");
            same(cr.target, cw.target, "circular cannon target");
        }
    }
}

}  // namespace
}  // namespace zorvan
