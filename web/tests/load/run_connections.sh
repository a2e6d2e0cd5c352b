#!/usr/bin/env bash
# The server under load on loopback with slow and idle clients, bounded in count and time:
# REQUESTS uncached searches over 64 connections for the figures, then REQUESTS cached Am7
# searches over 64 connections while 1,000 idle and 200 slowloris connections stay open,
# every answer checked; then SIGTERM with all of them still open, after which the server must
# end every connection and exit 0 within its deadline. Usage: run_connections.sh BIN_DIR
# [REQUESTS].
set -euo pipefail
bin="$1"
requests="${2:-20000}"

out="$(mktemp)"
# All the clients come from 127.0.0.1, as they would through a reverse proxy.
"$bin/tavrilo" serve --port 0 --per-address 0 >"$out" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 100); do
    grep -q 'http://127.0.0.1:' "$out" && break
    sleep 0.1
done
port="$(grep -o 'http://127.0.0.1:[0-9]*' "$out" | grep -o '[0-9]*$')"

timeout 200 "$bin/load_client" "$port" "$requests" 64 0 0 uncached \
    || { echo "FAIL: uncached searches"; exit 1; }
# The figure for the note, not a check: the largest search the API takes, first uncached,
# then from the cache.
big="http://127.0.0.1:$port/api/search?chord=C7sus4&tuning=C4,F4,G4,A%234,C4,F4,G4&no-rules=1&frets=36&span=8&reach=1"
for round in uncached cached; do
    curl -s -o /dev/null -w "largest search, $round: %{http_code}, %{size_download} bytes, %{time_total} s\n" "$big" || true
done
timeout 200 "$bin/load_client" "$port" "$requests" 64 1000 200 cached "$server" \
    || { echo "FAIL: cached searches beside idle and slow connections, or the stop"; exit 1; }
# The connections ended; the process must follow at once.
for _ in $(seq 50); do
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$server" 2>/dev/null && ! grep -q zombie "/proc/$server/status" 2>/dev/null; then
    echo "FAIL: the server still runs 5 s after SIGTERM"
    exit 1
fi
status=0
wait "$server" || status=$?
trap - EXIT
rm -f "$out"
[ "$status" -eq 0 ] || { echo "FAIL: the server exited with $status"; exit 1; }
echo "connections load test passed"
