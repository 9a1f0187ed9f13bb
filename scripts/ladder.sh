#!/bin/sh
# ADA's ladder: each level against the one below it (EASY against a random
# mover), colour-swapped pairs from random openings, one line per step with
# the stronger side's share of the decided games and its 95 % interval.
#   scripts/ladder.sh ENGINE_TOOL [MS] [GAMES] [SEED] [OPENING_PLIES]
set -eu
tool=$1
ms=${2:-300}
games=${3:-60}
seed=${4:-$(date +%s)}
opening=${5:-4}
echo "ladder at $ms ms per move, $games games per step, seed $seed, $opening random opening plies"
for step in "easy random" "standard easy" "expert standard"; do
  set -- $step
  summary=$("$tool" match --a "$1" --b "$2" --games "$games" --ms "$ms" --seed "$seed" --opening "$opening" |
    grep '^decided')
  printf '%-9s vs %-9s %s\n' "$1" "$2" "$summary"
done
