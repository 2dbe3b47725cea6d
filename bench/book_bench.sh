#!/usr/bin/env bash
# Times the two book runs (-pgnsource, then -buildbook) against polyglot
# make-book on the same games, once on a PGN file and once on 20 copies of it,
# the two programs alternated round by round. Prints the median of each and
# the ratio Quelm / polyglot; exits 1 when a ratio is above 1.0.
#   bench/book_bench.sh [games.pgn] [rounds]
# QUELM (default build/quelm) and POLYGLOT (default: polyglot on the PATH or
# /usr/games/polyglot) name the programs.
set -euo pipefail
cd "$(dirname "$0")/.."
pgn=${1:-tests/data/twic0920.pgn}
rounds=${2:-7}
quelm=$(realpath "${QUELM:-build/quelm}")
polyglot=${POLYGLOT:-$(command -v polyglot || echo /usr/games/polyglot)}
[ -f "$pgn" ] || { echo "no PGN file $pgn"; exit 2; }
[ -x "$quelm" ] || { echo "no engine at $quelm (build it first)"; exit 2; }
[ -x "$polyglot" ] || { echo "polyglot not found (apt-get install polyglot)"; exit 2; }
pgn=$(realpath "$pgn")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for _ in $(seq 20); do cat "$pgn"; done >"$work/x20.pgn"

now() { date +%s%N; }
# Milliseconds of one run of each, the outputs going to files as a user's would.
run_quelm() {
  local t0; t0=$(now)
  (cd "$work" && "$quelm" -pgnsource "$1" -tempfile q.dat >q1.out 2>q1.err &&
     "$quelm" -buildbook -tempfile q.dat >q2.out 2>q2.err)
  echo $(( ($(now) - t0) / 1000000 ))
}
run_polyglot() {
  local t0; t0=$(now)
  (cd "$work" && "$polyglot" make-book -pgn "$1" -bin p.bin >p.out 2>&1)
  echo $(( ($(now) - t0) / 1000000 ))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

status=0
for input in "$pgn" "$work/x20.pgn"; do
  q=() p=()
  for _ in $(seq "$rounds"); do
    q+=("$(run_quelm "$input")")
    p+=("$(run_polyglot "$input")")
  done
  qm=$(printf '%s\n' "${q[@]}" | median)
  pm=$(printf '%s\n' "${p[@]}" | median)
  ratio=$(awk -v a="$qm" -v b="$pm" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 99}')
  name=$([ "$input" = "$pgn" ] && basename "$pgn" || echo "20 x $(basename "$pgn")")
  echo "$name: quelm ${qm} ms, polyglot make-book ${pm} ms (medians of $rounds), ratio $ratio"
  awk -v r="$ratio" 'BEGIN {exit !(r > 1.0)}' && status=1
done
exit $status
