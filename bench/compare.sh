#!/usr/bin/env bash
# Compares the speed of COMMIT with the working tree: builds both optimised (COMMIT in a
# temporary git worktree, with today's bench/ copied in so that both run the same
# benchmarks), then runs them alternately, ROUNDS times, in one run, and prints for each
# figure the ratio COMMIT / today (above 1: today is faster), each round's and the median.
# Also times the tavrilo command on a batch of 2,400 searches and on no input (start-up),
# and reports the peak memory of the catalogue sweep.
#
# The batch runs three ways: with no rules in the natural order, with no rules in fret
# order, and with the default rules and order, each with --limit 1. A command that knows
# --no-reach runs each once more with it: its default guitar plays more shapes than the
# library's own model, which older commands used, so that run (named "... like_for_like")
# is the one that compares the same work on both sides.
#
#   bench/compare.sh COMMIT [ROUNDS]
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: bench/compare.sh COMMIT [ROUNDS]" >&2
  exit 2
fi
commit=$1
rounds=${2:-3}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrilo-compare.XXXXXX")
cleanup() {
  git -C "$repo" worktree remove --force "$work/base" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

git -C "$repo" worktree add --detach "$work/base" "$commit" >/dev/null
rm -rf "$work/base/bench"
cp -r "$repo/bench" "$work/base/bench"

# Today's benchmarks name the public headers tavrilo/...; a commit from before they moved to
# facade/include/tavrilo gets that folder as links to them where they were.
base_flags=
if [ ! -d "$work/base/facade/include/tavrilo" ]; then
  mkdir -p "$work/headers/tavrilo"
  ln -s "$work/base/facade/"*.h "$work/headers/tavrilo/"
  base_flags="-I$work/headers"
fi

build() {  # source folder, build folder, extra compiler flags
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_CXX_FLAGS="$3" -DTAVRILO_BUILD_BENCH=ON -DTAVRILO_BUILD_TESTS=OFF \
    -DTAVRILO_BUILD_FUZZ=OFF >/dev/null
  if ! cmake --build "$2" -j "${JOBS:-8}" --target search_bench tavrilo >"$work/build.log" 2>&1; then
    tail -20 "$work/build.log" >&2
    echo "compare.sh: the build in $2 failed" >&2
    exit 1
  fi
}
echo "building $commit and the working tree ..." >&2
build "$work/base" "$work/base-build" "$base_flags"
build "$repo" "$work/head-build" ""

# Twelve roots of ten chord types, twenty times over.
batch=$work/batch.txt
for _ in $(seq 20); do
  for root in C C# D Eb E F F# G Ab A Bb B; do
    for type in "" m 7 maj7 m7 dim aug sus4 9 m7b5; do echo "$root$type"; done
  done
done >"$batch"

seconds() {  # command..., prints the wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
startup() {  # tavrilo: mean seconds of 50 runs on no input
  local start end
  start=$(date +%s.%N)
  for _ in $(seq 50); do "$1" --json --no-rules --limit 1 - </dev/null >/dev/null; done
  end=$(date +%s.%N)
  echo "($end - $start) / 50" | bc -l
}

results=$work/results.txt
: >"$results"
like_for_like=
if "$work/head-build/bin/tavrilo" --no-reach --limit 1 C >/dev/null 2>&1; then like_for_like=1; fi
# Each benchmark runs on both sides back to back, so that both meet the same load.
names=$("$work/head-build/bin/search_bench" --benchmark_list_tests)
for round in $(seq "$rounds"); do
  echo "round $round of $rounds ..." >&2
  for name in $names; do
    for side in base head; do
      "$work/$side-build/bin/search_bench" --benchmark_filter="^$name\$" \
        --benchmark_format=json --benchmark_out="$work/$side-$round-${name//\//_}.json" \
        --benchmark_out_format=json >/dev/null
    done
  done
  for side in base head; do
    bin=$work/$side-build/bin
    for variant in "batch_2400_command --no-rules" "batch_2400_fret --no-rules --order fret" \
      "batch_2400_default_rules"; do
      read -r name args <<<"$variant"
      # shellcheck disable=SC2086 # the options are words
      echo "$side $round $name $(seconds "$bin/tavrilo" --json --limit 1 $args - <"$batch")" >>"$results"
      if [ "$side" = head ] && [ -n "$like_for_like" ]; then
        # shellcheck disable=SC2086
        echo "head $round ${name}_like_for_like $(seconds "$bin/tavrilo" --json --limit 1 --no-reach $args - <"$batch")" >>"$results"
      fi
    done
    echo "$side $round command_start_up $(startup "$bin/tavrilo")" >>"$results"
  done
done
for side in base head; do
  "$work/$side-build/bin/search_bench" --benchmark_filter=BM_catalogue_standard_no_rules \
    --benchmark_format=json --benchmark_out="$work/$side-memory.json" \
    --benchmark_out_format=json >/dev/null
done

python3 - "$work" "$rounds" "$commit" <<'PY'
import glob, json, statistics, sys
work, rounds, commit = sys.argv[1], int(sys.argv[2]), sys.argv[3]
figures = {}  # name -> side -> [values per round]
absolute = {}  # counters shown as they are, not as ratios
def add(name, side, value):
    figures.setdefault(name, {}).setdefault(side, []).append(value)
for side in ("base", "head"):
    for r in range(1, rounds + 1):
        for path in sorted(glob.glob(f"{work}/{side}-{r}-*.json")):
            with open(path) as f:
                benchmarks = json.load(f)["benchmarks"]
            for b in benchmarks:
                add(b["name"], side, b["cpu_time"])
                for counter in ("per_search", "per_candidate"):
                    if counter in b:
                        absolute.setdefault(f"{b['name']} {counter}", {}).setdefault(
                            side, []).append(b[counter])
with open(f"{work}/results.txt") as f:
    for line in f:
        side, _, name, value = line.split()
        add(name, side, float(value))
# The like-for-like runs compare with the older command's plain run.
for name in list(figures):
    if name.endswith("_like_for_like"):
        figures[name]["base"] = figures[name[: -len("_like_for_like")]]["base"]
print(f"ratio {commit} / today of each time (above 1: today is faster)")
width = max(len(n) for n in figures)
for name, sides in figures.items():
    ratios = [b / h for b, h in zip(sides["base"], sides["head"])]
    each = " ".join(f"{r:7.2f}" for r in ratios)
    print(f"{name:<{width}}  median {statistics.median(ratios):7.2f}   rounds {each}")
for name, sides in absolute.items():
    base, head = (statistics.median(sides[s]) * 1e9 for s in ("base", "head"))
    print(f"{name:<{width}}  {commit} {base:10.1f} ns   today {head:10.1f} ns")
for side, label in (("base", commit), ("head", "today")):
    with open(f"{work}/{side}-memory.json") as f:
        b = json.load(f)["benchmarks"][0]
        print(f"peak memory of the catalogue sweep, {label}: {b['peak_rss_kib']:.0f} KiB")
base = statistics.median(figures["command_start_up"]["base"])
head = statistics.median(figures["command_start_up"]["head"])
print(f"command start-up on no input: {commit} {base * 1e3:.2f} ms, today {head * 1e3:.2f} ms")
PY
