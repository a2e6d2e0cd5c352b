#!/usr/bin/env bash
# docs/tavrilo-nginx.conf as it ships, in front of `tavrilo serve`, both on loopback ports:
# answers pass through and are cached, revalidated and gzipped; a body, a range and a
# smuggling attempt are refused; a name the server does not serve gets 421. Usage:
# run_nginx.sh TAVRILO SOURCE_DIR. Exits 77 without nginx or curl.
set -euo pipefail
program="$1"
source_dir="$2"
nginx="$(command -v nginx || true)"
[ -x /usr/sbin/nginx ] && nginx=/usr/sbin/nginx
[ -n "$nginx" ] || { echo "skipped: nginx is not installed"; exit 77; }
command -v curl >/dev/null || { echo "skipped: curl is not installed"; exit 77; }

work="$(mktemp -d)"
server=""
cleanup() {
    [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

"$program" serve --port 0 --per-address 0 --allow-host chords.example.org >"$work/serve.out" &
server=$!
for _ in $(seq 100); do
    grep -q 'http://127.0.0.1:' "$work/serve.out" && break
    sleep 0.1
done
upstream="$(grep -o 'http://127.0.0.1:[0-9]*' "$work/serve.out" | grep -o '[0-9]*$')"

# The shipped file with the loopback ports and the test's own folders put in.
mkdir -p "$work/cache" "$work/temp"
start_nginx() {
    local port=$1
    sed -e "s|listen 80;|listen 127.0.0.1:$port;|" \
        -e "s|server 127.0.0.1:8080;|server 127.0.0.1:$upstream;|" \
        -e "s|/var/cache/nginx/tavrilo|$work/cache|" \
        "$source_dir/docs/tavrilo-nginx.conf" >"$work/tavrilo.conf"
    cat >"$work/nginx.conf" <<CONF
daemon on;
# As root, nginx's workers would drop to a user who cannot read the test's folder.
user $(id -un) $(id -gn);
pid $work/nginx.pid;
error_log $work/error.log warn;
worker_processes 1;
events { worker_connections 256; }
http {
    access_log off;
    client_body_temp_path $work/temp/body;
    proxy_temp_path $work/temp/proxy;
    fastcgi_temp_path $work/temp/fastcgi;
    uwsgi_temp_path $work/temp/uwsgi;
    scgi_temp_path $work/temp/scgi;
    include $work/tavrilo.conf;
}
CONF
    "$nginx" -p "$work" -e "$work/error.log" -c "$work/nginx.conf" 2>>"$work/start.log"
}
port=""
for _ in 1 2 3 4 5; do
    candidate=$(( 20000 + RANDOM % 40000 ))
    if start_nginx "$candidate"; then
        port=$candidate
        break
    fi
done
[ -n "$port" ] || { echo "FAIL: nginx did not start"; cat "$work/start.log" "$work/error.log"; exit 1; }
for _ in $(seq 50); do
    [ -f "$work/nginx.pid" ] && break
    sleep 0.1
done

failed=0
check() {  # what, expected, actual
    if [ "$2" = "$3" ]; then
        echo "ok   $1"
    else
        echo "FAIL $1: expected '${2:0:200}', got '${3:0:200}'"
        failed=1
    fi
}
front="http://127.0.0.1:$port"
host=(-H "Host: chords.example.org")
field() { tr -d '\r' | sed -n "s/^$1: //Ip" | head -1; }

direct="$(curl -s "http://127.0.0.1:$upstream/api/search?chord=Am7")"
check "a search passes through" "$direct" "$(curl -s "${host[@]}" "$front/api/search?chord=Am7")"
check "and comes from the cache the second time" "HIT" \
    "$(curl -s -o /dev/null -D - "${host[@]}" "$front/api/search?chord=Am7" | field X-Cache-Status)"
tag="$(curl -s -o /dev/null -D - "${host[@]}" "$front/api/search?chord=Am7" | field ETag)"
check "the server's tag is kept" "true" "$([ -n "$tag" ] && echo true || echo false)"
check "If-None-Match gets 304" "304" \
    "$(curl -s -o /dev/null -w '%{http_code}' "${host[@]}" -H "If-None-Match: $tag" "$front/api/search?chord=Am7")"
check "gzip when accepted" "gzip" \
    "$(curl -s -o /dev/null -D - "${host[@]}" -H 'Accept-Encoding: gzip' "$front/api/search?chord=Am7" | field Content-Encoding)"
check "and the gzipped answer is the same" "$direct" \
    "$(curl -s --compressed "${host[@]}" "$front/api/search?chord=Am7")"
curl -s -o /dev/null -D "$work/range" "${host[@]}" -H 'Range: bytes=0-10,0-,0-' "$front/api/search?chord=Am7"
check "a range is served whole" "200, no Content-Range" \
    "$(head -1 "$work/range" | cut -d' ' -f2), $(field Content-Range <"$work/range" | grep . || echo no Content-Range)"
check "the page passes through" "200" "$(curl -s -o /dev/null -w '%{http_code}' "${host[@]}" "$front/")"
check "a body is refused" "413" \
    "$(curl -s -o /dev/null -w '%{http_code}' "${host[@]}" --data "$(head -c 4096 /dev/zero | tr '\0' a)" "$front/api/search")"
check "another name gets 421" "421" \
    "$(curl -s -o /dev/null -w '%{http_code}' -H 'Host: rebound.example' "$front/api/search?chord=C")"
# Content-Length beside Transfer-Encoding: refused in front, and the connection closed.
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /api/search?chord=C HTTP/1.1\r\nHost: chords.example.org\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nGET /api/search?chord=D HTTP/1.1\r\nHost: chords.example.org\r\n\r\n' >&3
answers="$(timeout 10 cat <&3 | tr -d '\r' | grep -c '^HTTP/1.1' || true)"
exec 3<&-
check "a smuggling attempt gets one answer" "1" "$answers"
check "the server still answers" "200" "$(curl -s -o /dev/null -w '%{http_code}' "${host[@]}" "$front/api/types")"

[ "$failed" -eq 0 ] || { cat "$work/error.log"; exit 1; }
echo "nginx in front of the server: passed"
