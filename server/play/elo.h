// Elo ratings for ranked games. The K-factor falls as a player settles:
// 40 for an account's first 30 ranked games, then 20 below 2000 and 10 from
// 2000 on. Each player's change uses their own K, so a newcomer's swing does
// not move a settled opponent as far.
#pragma once

namespace zorvan::server {

constexpr int kProvisionalGames = 30;

int kFactor(int rankedGamesBefore, int rating);

// The chance of winning that the ratings predict for `rating`.
double expectedScore(int rating, int opponentRating);

// The new rating after one game; `score` is 1 for a win, 0.5 for a draw,
// 0 for a loss. Rounded to the nearest point, never below 100.
int ratedAfter(int rating, int opponentRating, double score, int rankedGamesBefore);

}  // namespace zorvan::server
