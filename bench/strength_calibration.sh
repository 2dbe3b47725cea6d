#!/usr/bin/env bash
# Plays Quelm at UCI_Elo X against Debian's Stockfish at UCI_Elo X, for each X
# given, through a match harness (match.mjs: xboard and UCI engines, a rules
# referee), at 10+0.1 with both cores busy, and prints each match's score and
# Elo difference: the calibration of the playing strength. An X at or above
# the top of Quelm's scale (its UCI_Elo maximum) plays Quelm at full
# strength against Stockfish at X; "full" does so against Stockfish at
# STOCKFISH_ELO (default 2200). Those matches place the top of the scale.
#   bench/strength_calibration.sh HARNESS_DIR [games] [X ...]
# QUELM (default build/quelm) and STOCKFISH (default /usr/games/stockfish)
# name the programs; the PGN and log of each match go to RESULTS (default
# strength-calibration/).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 HARNESS_DIR [games] [X ...]"; exit 2; }
harness=$(realpath "$1")
games=${2:-40}
shift $(( $# >= 2 ? 2 : 1 ))
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(1400 1800 2200)
quelm=$(realpath "${QUELM:-build/quelm}")
stockfish=${STOCKFISH:-/usr/games/stockfish}
results=${RESULTS:-strength-calibration}
[ -f "$harness/match.mjs" ] || { echo "no match.mjs in $harness"; exit 2; }
[ -x "$quelm" ] || { echo "no engine at $quelm (build it first)"; exit 2; }
[ -x "$stockfish" ] || { echo "no Stockfish at $stockfish (apt-get install stockfish)"; exit 2; }
mkdir -p "$results"
top=$(printf 'uci\nquit\n' | "$quelm" | sed -n 's/^option name UCI_Elo .* max \([0-9]*\).*/\1/p')
[ -n "$top" ] || { echo "$quelm does not offer UCI_Elo"; exit 2; }

for x in "${levels[@]}"; do
  if [ "$x" = full ] || [ "$x" -ge "$top" ]; then
    sf_elo=$x
    [ "$x" = full ] && sf_elo=${STOCKFISH_ELO:-2200}
    quelm_level=()
  else
    sf_elo=$x
    quelm_level=(option.UCI_LimitStrength=true "option.UCI_Elo=$x")
  fi
  # No book for Quelm: the harness's openings are the same for both.
  node "$harness/match.mjs" \
    --engine name=Quelm "cmd=$quelm" proto=uci option.Hash=64 option.OwnBook=false "${quelm_level[@]}" \
    --engine name=Stockfish "cmd=$stockfish" proto=uci option.Hash=64 option.UCI_LimitStrength=true \
    "option.UCI_Elo=$sf_elo" \
    --tc 10+0.1 --games "$games" --concurrency 2 --pgn "$results/$x.pgn" >"$results/$x.log" 2>&1
  if [ ${#quelm_level[@]} -eq 0 ]; then
    echo "Quelm at full strength (top $top) against Stockfish at $sf_elo:"
  else
    echo "Quelm at $x against Stockfish at $sf_elo:"
  fi
  grep -E "^(Score of|Elo difference|Losses of)" "$results/$x.log" | sed 's/^/  /'
done
