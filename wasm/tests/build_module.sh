#!/bin/sh
# Builds the WebAssembly module with the wasm preset, in the source tree given; exits 77
# (skipped) when emscripten is not installed.
command -v emcc >/dev/null 2>&1 && command -v emcmake >/dev/null 2>&1 || {
  echo "skipped: emscripten (emcc) not found"
  exit 77
}
cd "$1" || exit 1
# emscripten's optimiser reads Debian's acorn from there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cmake --preset wasm >/dev/null && cmake --build --preset wasm -j 8
