#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (cmake --preset fuzz): first each of its
# regression inputs once (fuzz/regress/<target>/), then coverage-guided fuzzing for
# a bounded time from a corpus seeded with the demo game's files (fuzz/seeds.txt).
#
#   fuzz/run.sh [build folder]        default build/fuzz
#   QV_FUZZ_SECONDS=30                fuzzing time of each target
#   QV_FUZZ_JOBS=<cores>              targets fuzzed side by side
#   QV_FUZZ_TARGETS="bmp midi"        only these targets
#   QV_FUZZ_GAME=<folder>             the demo game the seeds come from (default
#                                     build/dev/game, which make fuzz makes)
#
# The corpus grows in <build>/fuzz-work/corpus/<target>/ and is kept between runs;
# an input that fails is written to <build>/fuzz-work/crashes/<target>/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build/fuzz}" && pwd)
export QV_FUZZ_HERE=$here QV_FUZZ_BUILD=$build
export QV_FUZZ_WORK=$build/fuzz-work
export QV_FUZZ_SECONDS=${QV_FUZZ_SECONDS:-30}
export QV_FUZZ_GAME=${QV_FUZZ_GAME:-$root/build/dev/game}
[ -d "$QV_FUZZ_GAME/default" ] || { echo "fuzz: no demo game in $QV_FUZZ_GAME (make fuzz makes it)" >&2; exit 1; }
jobs=${QV_FUZZ_JOBS:-$(nproc)}
# A count that makes the reader allocate more than 512 MB is a failure, as is any
# sanitizer report; the system libraries' own leaks are suppressed as in the tests.
# An input may take a minute: the heaviest play inputs kept (frames played to the
# guard, under coverage and the sanitizers, sharing two cores with the other
# targets) take up to a third of that, and a stage the guard fails to bound takes
# far longer.
export QV_FUZZ_LIMITS="-rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=60"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

if [ -n "${QV_FUZZ_TARGETS:-}" ]; then
  targets=$QV_FUZZ_TARGETS
else
  targets=$(cd "$build/fuzz" && ls fuzz_* | sed 's/^fuzz_//')
fi
[ -n "$targets" ] || { echo "fuzz: no targets in $build/fuzz" >&2; exit 1; }
mkdir -p "$QV_FUZZ_WORK/logs"

# 1. Every input that ever failed, each run once.
failed=0
for t in $targets; do
  inputs=$(find "$here/regress/$t" -type f 2>/dev/null | sort)
  [ -n "$inputs" ] || continue
  # shellcheck disable=SC2086
  if ! "$build/fuzz/fuzz_$t" $QV_FUZZ_LIMITS $inputs > "$QV_FUZZ_WORK/logs/$t.regress.log" 2>&1; then
    echo "fuzz: $t fails on a regression input:" >&2
    tail -n 40 "$QV_FUZZ_WORK/logs/$t.regress.log" >&2
    failed=1
  else
    echo "fuzz: $t: $(echo "$inputs" | wc -l) regression inputs pass"
  fi
done
[ $failed = 0 ] || exit 1

# The price check's own test under this build: a crowd of 16,000 walkers
# (written by the demo generator beside the demo game) played with nothing paid
# must be found underpaid, and with every price a thousand times its worth
# overpaid, twice each (a failure of the play target).
demo=$(dirname "$QV_FUZZ_GAME")/qv_demo
if [[ " $targets " == *" play "* ]] && [ -x "$demo" ]; then
  seam=$QV_FUZZ_WORK/price-seam
  rm -rf "$seam"
  "$demo" --plain-crowd-stages 50 "$seam" > /dev/null
  for c in 0:underpaid 1000:overpaid; do
    scale=${c%%:*} want=${c#*:} log=$seam/scale$scale.log
    # shellcheck disable=SC2086
    QV_FUZZ_WORK_SCALE=$scale "$build/fuzz/fuzz_play" $QV_FUZZ_LIMITS -artifact_prefix="$seam/" \
      "$seam/plain-0049.lvlx_782" > "$log" 2>&1 && rc=0 || rc=$?
    if [ $rc != 0 ] && grep -q 'a pass priced wrong twice' "$log" && grep -q " $want: pass " "$log"; then
      grep -m 1 " $want: pass " "$log" | sed "s/^ */fuzz: price check seam (every unit x$scale): /"
      continue
    fi
    echo "fuzz: the price check's seam (every unit paid x$scale) did not give $want:" >&2
    tail -n 20 "$log" >&2
    exit 1
  done
fi

# 2. Fuzzing, a bounded time each.
fuzz_one() {
  local t=$1 seeds=$QV_FUZZ_WORK/seeds/$1 corpus=$QV_FUZZ_WORK/corpus/$1 crashes=$QV_FUZZ_WORK/crashes/$1/
  local log=$QV_FUZZ_WORK/logs/$1.log globs
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus" "$crashes"
  globs=$(awk -v t="$t" '$1 == t { $1 = ""; print }' "$QV_FUZZ_HERE/seeds.txt")
  (cd "$QV_FUZZ_GAME" && for g in $globs; do for f in $g; do [ -f "$f" ] && cp "$f" "$seeds/"; done; done) || true
  for dir in "$QV_FUZZ_HERE/seeds/$t" "$QV_FUZZ_HERE/regress/$t"; do
    [ -d "$dir" ] && find "$dir" -type f -exec cp {} "$seeds/" \;
  done
  local status=0
  # shellcheck disable=SC2086
  "$QV_FUZZ_BUILD/fuzz/fuzz_$t" $QV_FUZZ_LIMITS -max_total_time="$QV_FUZZ_SECONDS" -print_final_stats=1 \
    -artifact_prefix="$crashes" "$corpus" "$seeds" > "$log" 2>&1 || status=$?
  local execs cov
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*/[0-9a-zA-Z]*' "$log" | tail -n 1)
  if [ $status = 0 ]; then
    printf 'fuzz: %-18s %10s runs  %s\n' "$t" "${execs:-?}" "$cov"
  else
    printf 'fuzz: %-18s FAILED after %s runs: the input is in %s; keep it in fuzz/regress/%s/ with the fix\n' \
      "$t" "${execs:-?}" "$crashes" "$t" >&2
    grep -m 1 -A 30 -E '^==[0-9]+==ERROR|runtime error|^==[0-9]+== ERROR|out-of-memory|malloc\(|timeout' "$log" >&2 || tail -n 30 "$log" >&2
    return 1
  fi
}
export -f fuzz_one

start=$(date +%s)
if echo "$targets" | tr ' ' '\n' | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$@"' _ {}; then
  echo "fuzz: every target ran ${QV_FUZZ_SECONDS}s without a failure ($(( $(date +%s) - start ))s in all)"
else
  echo "fuzz: a target failed; logs in $QV_FUZZ_WORK/logs/" >&2
  exit 1
fi
