#!/usr/bin/env bash
# The ./tavrilo wrapper on a small stand-in project: it builds when the program is missing,
# does nothing when the build says nothing changed, rebuilds after an edit in any source
# the build knows (songbook/ here), ignores files the build does not use (node_modules),
# and on a failed build shows the log and exits 1.
#   wrapper_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
wrapper="$1/tavrilo"
work="$2"
fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$work"
mkdir -p "$work/songbook" "$work/web/node_modules"
cp "$wrapper" "$work/tavrilo"
cd "$work"
echo one >songbook/words.txt
echo ignored >web/node_modules/module.js
cat >make_program.cmake <<'END'
file(READ ${WORDS} words)
if(words MATCHES "broken")
  message(FATAL_ERROR "cannot build from broken words")
endif()
string(STRIP "${words}" words)
file(WRITE ${OUT} "#!/bin/sh\necho ${words}\n")
file(CHMOD ${OUT} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
END
cat >CMakeLists.txt <<'END'
cmake_minimum_required(VERSION 3.25)
project(standin NONE)
set(program ${CMAKE_BINARY_DIR}/bin/tavrilo)
add_custom_command(OUTPUT ${program}
  COMMAND ${CMAKE_COMMAND} -DWORDS=${CMAKE_SOURCE_DIR}/songbook/words.txt -DOUT=${program}
          -P ${CMAKE_SOURCE_DIR}/make_program.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/songbook/words.txt ${CMAKE_SOURCE_DIR}/make_program.cmake)
add_custom_target(tavrilo ALL DEPENDS ${program})
END
cat >CMakePresets.json <<'END'
{"version": 6,
 "configurePresets": [{"name": "release", "generator": "Ninja",
                       "binaryDir": "${sourceDir}/build/release"}],
 "buildPresets": [{"name": "release", "configurePreset": "release"}]}
END

run() {  # expected stdout, then whether a build is announced (yes or no)
    local out err
    out=$(./tavrilo 2>err.txt) || fail "the wrapper failed: $(cat err.txt)"
    err=$(cat err.txt)
    [[ $out == "$1" ]] || fail "printed '$out', not '$1'"
    if [[ $2 == yes ]]; then
        [[ $err == *"building the release preset"* ]] || fail "no build announced: '$err'"
    else
        [[ -z $err ]] || fail "said '$err' with nothing to build"
    fi
}

run one yes                    # nothing built yet
run one no                     # up to date
sleep 1
echo two >songbook/words.txt
run two yes                    # an edit the build knows
sleep 1
echo touched >>web/node_modules/module.js
run two no                     # a file the build does not use
sleep 1
echo broken >songbook/words.txt
if ./tavrilo >out.txt 2>err.txt; then fail "a failed build ran the program"; fi
grep -q "cannot build from broken words" err.txt || fail "the build log is not shown"
grep -q "tavrilo: the build failed" err.txt || fail "no failure line"
echo ok
