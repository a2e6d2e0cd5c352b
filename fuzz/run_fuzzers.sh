#!/usr/bin/env bash
# Runs every fuzzer for a bounded time on a copy of its corpus and fails on any crash,
# sanitizer report, leak, out-of-memory or timeout.
#
#   fuzz/run_fuzzers.sh DIR SECONDS
#
# DIR holds the fuzz_<target> programs (build/fuzz/bin after `cmake --preset fuzz &&
# cmake --build --preset fuzz`). The tree is never written: inputs the fuzzers find and
# crash files go to a temporary folder, which is kept and named when something fails.
# TAVRILO_FUZZ_JOBS sets how many fuzzers run at once (default: half the cores, at most 5).
set -uo pipefail

if [ $# -ne 2 ] || ! [[ $2 =~ ^[0-9]+$ ]] || [ "$2" -lt 1 ]; then
  echo "usage: $0 DIR SECONDS" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
bin_dir=$(cd "$1" 2>/dev/null && pwd) || { echo "no such folder: $1" >&2; exit 2; }
seconds=$2
targets=(chord_text notation catalogue formula facade_ops naming song request)

cores=$(nproc 2>/dev/null || echo 2)
jobs=${TAVRILO_FUZZ_JOBS:-$(( cores / 2 ))}
[ "$jobs" -lt 1 ] && jobs=1
[ "$jobs" -gt ${#targets[@]} ] && jobs=${#targets[@]}

# Leaks must be reported whatever the caller's settings; later options win.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrilo-fuzz.XXXXXX")

for t in "${targets[@]}"; do
  if [ ! -x "$bin_dir/fuzz_$t" ]; then
    echo "FAIL $t: $bin_dir/fuzz_$t is not built" >&2
    echo "kept $work" >&2
    exit 1
  fi
done

run_one() {
  local t=$1
  local corpus="$work/corpus/$t" artifacts="$work/artifacts/$t/" log="$work/$t.log"
  mkdir -p "$corpus" "$artifacts"
  cp -R "$here/corpus/$t/." "$corpus/"
  local dict=()
  [ -f "$here/$t.dict" ] && dict=("-dict=$here/$t.dict")
  # The program is started by its absolute path: it finds the catalogue beside itself.
  "$bin_dir/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "${dict[@]}" "$corpus" >"$log" 2>&1
  echo $? >"$work/$t.rc"
}

running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-11s %10s %12s %8s %8s %8s  %s\n' target seconds executions exec/s cov ft result
for t in "${targets[@]}"; do
  log="$work/$t.log"
  rc=$(cat "$work/$t.rc" 2>/dev/null || echo 1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  problems=()
  [ "$rc" != 0 ] && problems+=("exit code $rc")
  grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)' "$log" \
    && problems+=("sanitizer or libFuzzer report")
  grep -q 'runtime error:' "$log" && problems+=("undefined behaviour")
  grep -q 'invariant violated' "$log" && problems+=("invariant violated")
  grep -qE '^Done [0-9]+ runs' "$log" || problems+=("no libFuzzer run completed")
  found=$(find "$work/artifacts/$t" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
            -o -name 'oom-*' \) 2>/dev/null)
  [ -n "$found" ] && problems+=("artifacts")
  if [ ${#problems[@]} -eq 0 ]; then
    result=ok
  else
    result="FAIL (${problems[*]})"
    failed=1
  fi
  printf '%-11s %10s %12s %8s %8s %8s  %s\n' "$t" "$seconds" "${runs:-?}" "${speed:-?}" "${cov:-?}" \
    "${ft:-?}" "$result"
  if [ "$result" != ok ]; then
    echo "---- $t: last lines of $log"
    tail -n 40 "$log"
    for a in $found; do echo "---- $t: kept input $a"; done
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "fuzzing failed; logs, new inputs and crash files are kept in $work" >&2
  exit 1
fi
rm -rf "$work"
echo "fuzzing: every target ran ${seconds}s without a finding"
