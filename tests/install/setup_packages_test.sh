#!/usr/bin/env bash
# The README's set-up line asks apt only for what .ci/packages finds missing. Checks, with
# apt's simulation (nothing is installed), that what it asks for here installs, that every
# package it can name exists and installs alongside what this machine already has, and that
# a Node.js from elsewhere keeps Debian's npm out. Exits 77 (skipped) without apt-get.
set -euo pipefail
source_dir=$1
script="$source_dir/.ci/packages"
command -v apt-get >/dev/null || { echo "skipped: no apt-get"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

simulate() {  # packages...; apt's simulated install must succeed without an error line
    local out
    out=$(apt-get install -s -q "$@" 2>&1) || fail "apt-get install -s $* failed: $out"
    if grep -q '^E:' <<<"$out"; then fail "apt-get install -s $*: $out"; fi
}

missing=$("$script")
# shellcheck disable=SC2086
simulate $missing
echo "missing here: ${missing:-nothing}"

# Every name the script knows, less a Node.js package whose tool this machine has from
# elsewhere (the case that made a fixed list conflict).
mapfile -t known < <(sed -n 's/.*need+=(\([^)]*\)).*/\1/p' "$script")
[[ ${#known[@]} -ge 10 ]] || fail "read no package names from $script"
from_debian() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
all=()
for package in "${known[@]}"; do
    tool=$package
    [[ $package == nodejs ]] && tool=node
    if [[ $package == nodejs || $package == npm ]] && command -v "$tool" >/dev/null &&
        ! from_debian "$package"; then
        continue
    fi
    all+=("$package")
done
simulate "${all[@]}"

# With node and npm on the path, neither is asked for; with neither, both are.
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
mkdir "$fake/with" "$fake/without"
printf '#!/bin/sh\n' >"$fake/with/node"
cp "$fake/with/node" "$fake/with/npm"
chmod +x "$fake/with/node" "$fake/with/npm"
for tool in bash sed ls; do ln -s "$(command -v $tool)" "$fake/without/$tool"; done
ln -s "$(command -v bash)" "$fake/with/bash"
with=$(PATH="$fake/with:$fake/without" "$script")
without=$(PATH="$fake/without" "$script")
[[ " $with " != *" npm "* && " $with " != *" nodejs "* ]] || fail "asked for node's own: $with"
[[ " $without " == *" nodejs "* && " $without " == *" npm "* ]] || fail "left out node: $without"
echo "ok"
