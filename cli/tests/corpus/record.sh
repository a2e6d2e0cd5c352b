#!/usr/bin/env bash
# Records what the tavrilo command prints for every line of cases.txt into expected/, from
# the default build (built first). Review the diff before committing it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
cd "$root"
cmake --build --preset default --target tavrilo_cli_corpus >/dev/null
rm -rf "$here/expected"
TAVRILO_CORPUS_RECORD=1 build/default/bin/tavrilo_cli_corpus >/dev/null
git -C "$root" status --short -- "$here/expected" | head -20
