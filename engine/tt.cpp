/*
 * Computes position keys and keeps search results under them in a fixed array with linear probing.
 * A key is the XOR of precomputed piece hashes, so the order in which pieces are visited does not
 * matter. Both lookup and store go through find, which tells used slots from free ones by
 * comparing their stamp with the table's generation; clear therefore only has to change that
 * generation.
 */
#include "tt.h"

#include <array>

namespace zorvan {

namespace {

// The hash of one piece on one square, for every square and piece byte.
struct PieceHashes {
    // The present bit is left out of the index, which halves the table. Bytes with type 5, 6 or 7
    // keep a zero hash.
    std::array<std::array<uint64_t, 128>, NSQ> of{};

    PieceHashes() {
        static constexpr uint64_t letter[NTYPES] = {'b', 'd', 'j', 'c', 'c'};
        for (Sq s = 0; s < NSQ; ++s) {
            for (unsigned bits = 0; bits < 128; ++bits) {
                const Piece p{static_cast<uint8_t>(bits | Piece::PRESENT)};
                if (idx(p.type()) >= NTYPES) continue;  // no such piece byte
                const uint64_t flags = (p.has_moved() ? 1 : 0) + (p.own_relicor() ? 2 : 0) +
                                       (p.enemy_relicor() ? 4 : 0);
                const uint64_t values[4] = {static_cast<uint64_t>(s), letter[idx(p.type())],
                                            p.player() == Side::Player1 ? 1u : 2u, flags};
                uint64_t h = 0xcbf29ce484222325ULL;
                // Each value goes in whole, in one step, rather than byte by byte, and the order
                // of the four affects the result.
                for (uint64_t v : values) h = (h ^ v) * 1099511628211ULL;
                of[s][bits] = h;
            }
        }
    }
};

const PieceHashes& piece_hashes() {
    static const PieceHashes hashes;
    return hashes;
}

}  // namespace

uint64_t tt_key(const Board& b) {
    const PieceHashes& h = piece_hashes();
    uint64_t key = 0;
    for_each_sq(b.occupied(), [&](Sq s) { key ^= h.of[s][b.at(s).bits & 0x7F]; });
    if (b.to_move == Side::Player2) key ^= 0x9E3779B97F4A7C15ULL;
    return key;
}

// Slots start with stamp 0 while the generation starts at 1, so the new table is empty.
TranspositionTable::TranspositionTable() : slots_(SLOTS, Slot{0, 0, 0, 0, 0}) {}

size_t TranspositionTable::find(uint64_t key) const {
    // Folding the high bits in lets them affect the starting slot too. SLOTS is a power of two, so
    // the mask acts as a remainder, and the probe below wraps from the last slot to 0. It ends
    // because the entry limit leaves free slots.
    size_t i = (key ^ (key >> 29)) & (SLOTS - 1);
    while (slots_[i].generation == generation_ && slots_[i].key != key) i = (i + 1) & (SLOTS - 1);
    return i;
}

bool TranspositionTable::lookup(uint64_t key, int depth, int alpha, int beta, int& score) const {
    const Slot& s = slots_[find(key)];
    if (s.generation != generation_ || s.depth < depth) return false;
    switch (static_cast<Bound>(s.bound)) {
        case Bound::Exact:
            break;
        case Bound::Lower:
            // With beta 50, a stored lower bound of 60 answers the search but one of 40 does not.
            // On a miss score is left unchanged.
            if (s.score < beta) return false;
            break;
        case Bound::Upper:
            if (s.score > alpha) return false;
            break;
    }
    score = s.score;
    return true;
}

void TranspositionTable::store(uint64_t key, int depth, int score, Bound bound) {
    // Clearing must come before find, because it changes the generation by which find judges a
    // slot free.
    if (entries_ > MAX_ENTRIES) clear();
    Slot& s = slots_[find(key)];
    if (s.generation == generation_) {
        // A result of equal depth does replace the old one.
        if (depth < s.depth) return;
    } else {
        ++entries_;
    }
    s = Slot{key, score, static_cast<int16_t>(depth), static_cast<uint8_t>(bound), generation_};
}

void TranspositionTable::clear() {
    entries_ = 0;
    // The stamp is one byte, so after 255 it returns to 0. Without the wipe, slots left from an
    // earlier generation 1 would count as live again.
    if (++generation_ == 0) {
        // The stamps have come round: wipe them once and start over.
        for (Slot& s : slots_) s.generation = 0;
        generation_ = 1;
    }
}

}  // namespace zorvan
