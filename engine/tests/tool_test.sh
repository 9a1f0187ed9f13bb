#!/bin/sh
# The zorvan-engine tool: one answer line per input line, bad lines answered
# with an error object, perft's last line the node count.
set -eu
tool="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

answers=$(printf '%s\n' \
  '[{"turn":"player1","pieces":{"r3-s0":{"type":"bear","player":"player1","hasMoved":true}}},"player1"]' \
  'not json' \
  '["{\"turn\":\"player1\",\"pieces\":{}}","player1"]' \
  '{"not":"an array"}' \
  '[{"turn":"player1","pieces":{}}]' | "$tool" legal_moves)
[ "$(printf '%s\n' "$answers" | wc -l)" -eq 5 ] || fail "expected 5 answer lines: $answers"
line() { printf '%s\n' "$answers" | sed -n "$1p"; }
case "$(line 1)" in '[{"type":"move","from":"r3-s0","to":"r2-s0","capture":false},'*) ;; *) fail "line 1: $(line 1)" ;; esac
case "$(line 2)" in '{"error":"[json.exception.parse_error'*) ;; *) fail "line 2: $(line 2)" ;; esac
[ "$(line 3)" = '[]' ] || fail "line 3: $(line 3)"
case "$(line 4)" in '{"error":'*) ;; *) fail "line 4: $(line 4)" ;; esac
case "$(line 5)" in '{"error":"legal_moves takes 2 arguments'*) ;; *) fail "line 5: $(line 5)" ;; esac

[ "$(echo '[{"turn":"player1","pieces":{"r3-s0":{"type":"dragon","player":"player2"}}},"r3-s0","player1"]' \
  | "$tool" attackers)" = '[]' ] || fail "attackers"

[ "$("$tool" perft 3 | tail -n 1)" = 23900 ] || fail "perft 3"
[ "$("$tool" perft 2 player2 | tail -n 1)" = 784 ] || fail "perft 2 player2"
if "$tool" perft x >/dev/null 2>&1; then fail "perft x accepted"; fi
bench=$("$tool" bench | tail -n 1)
case "$bench" in "nodes "*" nps "*) ;; *) fail "bench: $bench" ;; esac
match=$("$tool" match --a easy --b random --games 2 --ms 160 --seed 3)
case "$(printf '%s\n' "$match" | tail -n 2 | head -n 1)" in "a "*" b "*" unfinished "*) ;; *) fail "match: $match" ;; esac
# the summary: decided games, a's share with its interval, unfinished games, the average length
case "$(printf '%s\n' "$match" | tail -n 1)" in "decided "*": a "*"% (95% CI "*"%), unfinished "*", average length "*" plies") ;;
  *) fail "match summary: $match" ;; esac
if "$tool" match --a easy --b random --games 2 --ms 160 --b-ms x >/dev/null 2>&1; then fail "--b-ms x accepted"; fi
if "$tool" match --a easy --games 2 --ms 100 >/dev/null 2>&1; then fail "match without --b accepted"; fi
if "$tool" match --a easy --b hard --games 2 --ms 100 >/dev/null 2>&1; then fail "match --b hard accepted"; fi
if "$tool" match --a expert --b expert --no-playout c --games 1 --ms 160 >/dev/null 2>&1; then fail "--no-playout c accepted"; fi

# Random openings: both games of a pair open alike, and a line that leaves a
# carrier to be taken is drawn again (one of seed 2026's first six does).
log=$(mktemp)
opened=$("$tool" match --a random --b random --games 12 --ms 1 --seed 2026 --opening 4 --log "$log")
case "$opened" in *"openings drawn again as already decided: "[1-9]*) ;; *) fail "no opening drawn again: $opened" ;; esac
opening() { awk -v g="$1" '$1 == g && $2 ~ /^[0-3]$/ { printf "%s ", $4 }' "$log"; }
for game in 1 3 5 7 9 11; do
  [ -n "$(opening $game)" ] && [ "$(opening $game)" = "$(opening $((game + 1)))" ] || fail "game $game and the next open differently"
done
rm -f "$log"

# Seeded openings repeat exactly; the last line counts the distinct ones.
first=$("$tool" openings --games 2 --plies 4 --ms 160 --seed 9)
[ "$("$tool" openings --games 2 --plies 4 --ms 160 --seed 9)" = "$first" ] || fail "openings differ for one seed"
case "$(printf '%s\n' "$first" | tail -n 1)" in "distinct "*" of 2") ;; *) fail "openings: $first" ;; esac

# The book command writes a book the engine loads: both standard setups at depth 0.
book=$(mktemp)
"$tool" book --out "$book" --depth 0 --steps 160 >/dev/null 2>&1 || fail "book"
[ "$(grep -c '^  "player' "$book")" -eq 2 ] || fail "book positions: $(cat "$book")"
loaded=$(printf '[%s]\n' "$(tr -d '\n' <"$book" | sed 's/"/\\"/g; s/^/"/; s/$/"/')" | "$tool" set_opening_book)
rm -f "$book"
[ "$loaded" = null ] || fail "book does not load: $loaded"

[ "$("$tool" timing --positions | head -n 1 | cut -c1-22)" = '{"type":"computeMove",' ] || fail "timing --positions"

if "$tool" compute_everything </dev/null >/dev/null 2>&1; then fail "unknown call accepted"; fi
echo "zorvan-engine tool: ok"
