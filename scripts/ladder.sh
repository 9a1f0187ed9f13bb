#!/bin/sh
# ADA's ladder: each level against the one below it (EASY against a random
# mover), colour-swapped pairs from random openings, one line per step with
# the stronger side's share of the decided games and its 95 % interval.
#   scripts/ladder.sh ENGINE_TOOL [MS] [GAMES] [SEED] [OPENING_PLIES] [JOBS]
# With JOBS above 1 each step runs as that many matches side by side (seeds
# SEED, SEED + 1, ...), splitting the games between them; think times are
# processor time, so sharing the machine changes no result.
set -eu
tool=$1
ms=${2:-300}
games=${3:-60}
seed=${4:-$(date +%s)}
opening=${5:-4}
jobs=${6:-1}
per_job=$(( (games / jobs + 1) / 2 * 2 ))  # whole colour-swapped pairs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "ladder at $ms ms per move, $((per_job * jobs)) games per step, seeds $seed..$((seed + jobs - 1)), $opening random opening plies"
for step in "easy random" "standard easy" "expert standard"; do
  set -- $step
  j=0
  while [ "$j" -lt "$jobs" ]; do
    "$tool" match --a "$1" --b "$2" --games "$per_job" --ms "$ms" --seed $((seed + j)) \
      --opening "$opening" >"$work/$j.out" &
    j=$((j + 1))
  done
  wait
  # Each match ends "a W b L unfinished U" and "decided ..., average length P plies".
  summary=$(cat "$work"/*.out | awk -v games="$per_job" '
    /^a [0-9]+ b [0-9]+ unfinished/ { a += $2; b += $4; u += $6 }
    /average length/ { plies += $(NF - 1) * games; n += games }
    END {
      d = a + b; z = 1.959964
      if (d == 0) { printf "decided 0, unfinished %d\n", u; exit }
      p = a / d; z2n = z * z / d
      c = (p + z2n / 2) / (1 + z2n); h = z * sqrt(p * (1 - p) / d + z2n / (4 * d)) / (1 + z2n)
      lo = c - h < 0 ? 0 : c - h; hi = c + h > 1 ? 1 : c + h
      printf "decided %d: a %.1f%% (95%% CI %.1f-%.1f%%), unfinished %d, average length %.1f plies\n",
        d, 100 * p, 100 * lo, 100 * hi, u, plies / n
    }')
  printf '%-9s vs %-9s %s\n' "$1" "$2" "$summary"
done
