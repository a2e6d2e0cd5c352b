#!/usr/bin/env bash
# The server under load on loopback, bounded in count and time: at least REQUESTS searches
# over 64 connections (wrk) while COUNT malformed requests arrive, with no error and no
# status above 399 for the searches; then COUNT malformed requests more, and the server's
# memory must stay flat. Usage: run_load.sh BIN_DIR [REQUESTS] [COUNT]. Exits 77 without wrk.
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

# Warm up (the fingering cache, the threads), then size the main run to the rate seen.
warm="$(load 2)"
"$bin/malformed_client" "$port" 200 7 >/dev/null
rss_warm="$(rss)"
rate="$(field rps "$warm")"
seconds=$(( requests * 2 / (${rate%.*} + 1) + 1 ))  # twice what the warm rate needs
[ "$seconds" -gt 60 ] && seconds=60
echo "warm-up: $warm"

"$bin/malformed_client" "$port" "$count" 1 >"$out.malformed" &
malformed=$!
main="$(load "$seconds")"
status=0
wait "$malformed" || status=$?
echo "under load: $main"
cat "$out.malformed"; rm -f "$out.malformed"
[ "$status" -eq 0 ] || { echo "FAIL: malformed requests answered wrongly"; exit 1; }
rss_load="$(rss)"

"$bin/malformed_client" "$port" "$count" 2 | tail -1 || { echo "FAIL: second malformed round"; exit 1; }
rss_after="$(rss)"
echo "memory (VmRSS, KiB): after warm-up $rss_warm, after the load $rss_load, after $count more malformed $rss_after"

done_requests="$(field requests "$main")"
for kind in connect read write status timeout; do
    errors="$(field "errors_$kind" "$main")"
    [ "$errors" -eq 0 ] || { echo "FAIL: $errors $kind errors under load"; exit 1; }
done
[ "$done_requests" -ge "$requests" ] || { echo "FAIL: only $done_requests searches"; exit 1; }
# Under load the threads' allocator arenas fill, so allow some growth over the warm state;
# once loaded, a round of malformed requests must leave the memory where it was.
[ "$rss_load" -le $(( rss_warm + rss_warm / 4 + 8192 )) ] || { echo "FAIL: memory grew under load"; exit 1; }
[ "$rss_after" -le $(( rss_load + 1024 )) ] || { echo "FAIL: memory grew after malformed requests"; exit 1; }
kill -TERM "$server"
wait "$server" || { echo "FAIL: the server did not stop cleanly"; exit 1; }
trap - EXIT
rm -f "$out"
echo "load test passed"
