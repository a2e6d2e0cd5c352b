#!/usr/bin/env bash
# The server under load on loopback, bounded in count and time: at least REQUESTS searches
# over 64 connections (wrk) while COUNT malformed requests arrive, with no error and no
# status above 399 for the searches; then COUNT malformed requests more and a few seconds
# of searches, over which the server's memory must stay flat. Usage: run_load.sh BIN_DIR [REQUESTS] [COUNT]. Exits 77 without wrk.
set -euo pipefail
bin="$1"
requests="${2:-20000}"
count="${3:-2000}"
here="$(cd "$(dirname "$0")" && pwd)"
command -v wrk >/dev/null || { echo "skipped: wrk is not installed"; exit 77; }

out="$(mktemp)"
"$bin/tavrilo" serve --port 0 >"$out" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 100); do
    grep -q 'http://127.0.0.1:' "$out" && break
    sleep 0.1
done
port="$(grep -o 'http://127.0.0.1:[0-9]*' "$out" | grep -o '[0-9]*$')"
url="http://127.0.0.1:$port"

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$server/status"; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
load() {  # seconds; prints wrk's summary line
    timeout $(( $1 + 30 )) wrk -t2 -c64 -d"$1"s --timeout 10s -s "$here/searches.lua" "$url" \
        | grep '^load:'
}

# Warm up as the main run goes (the fingering cache, every thread and its allocator arena),
# then size the main run to the rate seen.
"$bin/malformed_client" "$port" 500 7 >/dev/null &
warm_malformed=$!
warm="$(load 3)"
wait "$warm_malformed" || { echo "FAIL: malformed requests answered wrongly in the warm-up"; exit 1; }
rss_warm="$(rss)"
rate="$(field rps "$warm")"
echo "warm-up: $warm"

# seconds for `left` more searches at the warm rate, with room to spare, at most a minute
seconds_for() { local s=$(( $1 * 3 / (2 * ${rate%.*} + 1) + 2 )); echo $(( s > 60 ? 60 : s )); }

"$bin/malformed_client" "$port" "$count" 1 >"$out.malformed" &
malformed=$!
main="$(load "$(seconds_for "$requests")")"
echo "under load: $main"
done_requests="$(field requests "$main")"
status=0
wait "$malformed" || status=$?
cat "$out.malformed"; rm -f "$out.malformed"
[ "$status" -eq 0 ] || { echo "FAIL: malformed requests answered wrongly"; exit 1; }
check_errors() {
    for kind in connect read write status timeout; do
        errors="$(field "errors_$kind" "$1")"
        [ "$errors" -eq 0 ] || { echo "FAIL: $errors $kind errors under load"; exit 1; }
    done
}
check_errors "$main"
# A slow machine finishes the count in further rounds, two at most.
for _ in 1 2; do
    [ "$done_requests" -lt "$requests" ] || break
    more="$(load "$(seconds_for $(( requests - done_requests )))")"
    echo "more load: $more"
    check_errors "$more"
    done_requests=$(( done_requests + $(field requests "$more") ))
done
echo "searches: $done_requests"
rss_load="$(rss)"

"$bin/malformed_client" "$port" "$count" 2 | tail -1 || { echo "FAIL: second malformed round"; exit 1; }
rss_after="$(rss)"
again="$(load 5)"
check_errors "$again"
rss_again="$(rss)"
echo "memory (VmRSS, KiB): after warm-up $rss_warm, after the load $rss_load, after $count" \
    "more malformed $rss_after, after 5 s more load $rss_again"

[ "$done_requests" -ge "$requests" ] || { echo "FAIL: only $done_requests searches"; exit 1; }
# The long run may add a little over the warm state (the allocator's slack); after it
# neither malformed requests nor more searches may add to the memory.
[ "$rss_load" -le $(( rss_warm + 8192 )) ] || { echo "FAIL: memory grew under load"; exit 1; }
[ "$rss_after" -le $(( rss_load + 1024 )) ] || { echo "FAIL: memory grew after malformed requests"; exit 1; }
[ "$rss_again" -le $(( rss_load + 4096 )) ] || { echo "FAIL: memory grew with more searches"; exit 1; }
kill -TERM "$server"
wait "$server" || { echo "FAIL: the server did not stop cleanly"; exit 1; }
trap - EXIT
rm -f "$out"
echo "load test passed"
