#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a fixed time.
#   fuzz/run.sh [seconds per target] [target ...]
# Default: 20 seconds each, every fuzz/fuzz_*.cpp. QUELM_FUZZ_FLAGS adds
# libFuzzer flags, e.g. "-runs=1000000" to stop after a million inputs. New
# inputs go to a scratch corpus, so fuzz/corpus/<name> is never changed. An
# input that breaks something is kept in fuzz/findings/, printed, and makes the
# script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-20}
shift || true
build=$(realpath -m "${QUELM_FUZZ_BUILD:-build-fuzz}")
scratch=$(realpath -m "${QUELM_FUZZ_SCRATCH:-$build/corpus}")

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELM_FUZZ=ON >/dev/null
cmake --build "$build" -j2 >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp | sed 's/^fuzz_//')"); done
fi

mkdir -p fuzz/findings
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t"
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="$root/fuzz/dict/$t.dict")
  echo "== fuzz_$t for $seconds s"
  log="$build/fuzz_$t.log"
  if "$build/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
       ${QUELM_FUZZ_FLAGS:-} "${dict[@]}" -artifact_prefix="$root/fuzz/findings/${t}-" "$scratch/$t" "$root/fuzz/corpus/$t" >"$log" 2>&1; then
    grep -E "^stat::number_of_executed_units|DONE" "$log" | tail -2 || true
  else
    failed=1
    echo "fuzz_$t FOUND A FAULT; its report:"
    tail -60 "$log"
    for a in fuzz/findings/"${t}"-*; do
      [ -f "$a" ] || continue
      echo "-- reproducing input $a (base64):"
      base64 -w0 "$a"; echo
      echo "-- reproduce with: $build/fuzz_$t $a"
    done
  fi
done
exit $failed
