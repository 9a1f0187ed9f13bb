/*
 * Turns a result into a new rating: ratedAfter scales score minus expectedScore by kFactor, then
 * rounds. Between two settled players at 1500, a win gives 1500 + 20 * 0.5 = 1510, a loss 1490.
 */
#include "play/elo.h"

#include <algorithm>
#include <cmath>

namespace zorvan::server {

int kFactor(int rankedGamesBefore, int rating) {
    if (rankedGamesBefore < kProvisionalGames) return 40;
    return rating < 2000 ? 20 : 10;
}

double expectedScore(int rating, int opponentRating) {
    return 1.0 / (1.0 + std::pow(10.0, (opponentRating - rating) / 400.0));
}

int ratedAfter(int rating, int opponentRating, double score, int rankedGamesBefore) {
    const double change =
        kFactor(rankedGamesBefore, rating) * (score - expectedScore(rating, opponentRating));
    return std::max(100, static_cast<int>(std::lround(rating + change)));
}

}  // namespace zorvan::server
