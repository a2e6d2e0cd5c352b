#!/usr/bin/env bash
# tavrilo song as a user runs it: output, problems with their places, -o written whole or
# not at all, and, with "chordii" as the first argument, a real songbook formatter reading
# what --chordpro writes.
#   song_test.sh [chordii] TAVRILO WORK_DIR
set -uo pipefail

formatter=no
if [ "$1" = chordii ]; then
  formatter=yes
  shift
fi
tavrilo=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

passed=0
failed=0
check() {  # NAME CONDITION...
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
  fi
}
same() { [ "$1" = "$2" ] || { printf 'expected: %s\nactual:   %s\n' "$2" "$1"; false; }; }
has() { case "$1" in *"$2"*) true ;; *) printf 'missing %s in:\n%s\n' "$2" "$1"; false ;; esac; }

cat >song.cho <<'EOF'
{title: Flow}
{key: Am}

[Am]Hello [F]world, [C]hello [G]sun
{c: again}
[Am]Hel[F]lo [C]sun[G]shine
EOF

if [ $formatter = yes ]; then
  command -v chordii >/dev/null && command -v gs >/dev/null || { echo "chordii or gs missing"; exit 77; }
  # Only directives chordii knows, so that any warning would be about what we wrote.
  grep -v '^{key:' song.cho >flow.cho
  echo '[G#m]Up the [C#m]neck' >>flow.cho  # grids that start above the nut
  cat >eb.cho <<'EOF'
{title: In E flat}
{subtitle: capo chosen by tavrilo}
[Eb]One, [Ab]two, [Bb7]three, [Cm]four
[Eb]One, [Ab]two, [Bb7]three, [Eb]more
{soc}
[Fm7]Cho[Bb7]rus [Ebmaj7]line
{eoc}
EOF
  for song in flow eb; do
    capo=0
    [ $song = eb ] && capo=auto
    "$tavrilo" song --chordpro --no-define-fingers --capo $capo $song.cho >$song.out.cho
    check "$song: written" [ $? -eq 0 ]
    warnings=$(chordii -o $song.ps $song.out.cho 2>&1)
    check "$song: chordii reads it without a warning" same "$warnings" ""
    # chordii draws a grid as "(NAME) FRETS... BASE-FRET 1 dots", 1 marking a chord the song
    # defines, -1 a silent string: each of our defines must be drawn so.
    defines=0
    while read -r name base frets; do
      defines=$((defines + 1))
      grid="($name) $(echo "$frets" | sed 's/x/-1/g') $base 1 dots"
      check "$song: grid of $name" grep -qF "$grid" $song.ps
    done < <(sed -n 's/^{define: \([^ ]*\) base-fret \([0-9]*\) frets \(.*\)}$/\1 \2 \3/p' $song.out.cho)
    check "$song: defines written" [ $defines -ge 4 ]
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r100 -sOutputFile=$song.png $song.ps
    check "$song: a page drawn" [ -s $song.png ]
  done
  check "capo as a comment" grep -q '^{comment: Capo [1-7]}$' eb.out.cho
  echo "sheets to look at: $work/flow.png $work/eb.png"
  echo "$passed passed, $failed failed"
  [ $failed -eq 0 ]
  exit
fi

# Diagrams with title, capo and cost.
out=$("$tavrilo" song --ascii song.cho)
check "diagrams: exit 0" [ $? -eq 0 ]
check "diagrams: title" same "$(echo "$out" | sed -n 1p)" "Flow"
check "diagrams: capo" same "$(echo "$out" | sed -n 2p)" "no capo"
check "diagrams: cost" has "$(echo "$out" | sed -n 3p)" "8 chords, per chord"
check "diagrams: names in order" same "$(echo "$out" | sed -n 5p | tr -s ' ')" "Am F C G"
check "diagrams: from stdin too" same "$("$tavrilo" song --ascii - <song.cho)" "$out"

# The capo, chosen or given.
out=$(printf '{key: Eb}\n[Eb]a [Ab]b [Bb7]c [Cm]d [Eb]e\n' | "$tavrilo" song --capo auto -)
check "capo auto: why" has "$(echo "$out" | sed -n 1p)" " shapes (cost "
json=$("$tavrilo" song --json --capo 3 song.cho)
check "json: capo" has "$json" '"capo": 3,'
check "json: cost" has "$json" '"cost": '
check "json: sequence" has "$json" '"sequence": [{"line": 4, "column": 2, "written": "Am", "chord": 0}'

# A named instrument with its own settings: the ukulele's chart shapes, Am as 2000.
out=$(echo "C G Am F" | "$tavrilo" song --instrument ukulele --ascii -)
check "instrument: the ukulele's shapes" same "$(echo "$out" | grep '^\[' | tr -s ' ')" \
  "[0 0R 0 3] [0R 2 3 2] [2R 0 0 0] [2 0 1R 0]"

# Writing back: only define lines added.
"$tavrilo" song --chordpro song.cho >back.cho
check "chordpro: exit 0" [ $? -eq 0 ]
check "chordpro: defines with fingers by default" [ "$(grep -c '^{define: ' back.cho)" -eq 4 ]
check "chordpro: the song otherwise unchanged" same "$(grep -v '^{define: ' back.cho)" "$(cat song.cho)"
check "chordpro: read back, the same chords" same \
  "$("$tavrilo" song --ascii back.cho | sed -n 5p)" "$("$tavrilo" song --ascii song.cho | sed -n 5p)"

# -o: whole or not at all, never the song itself.
"$tavrilo" song --chordpro -o out.cho song.cho
check "-o: exit 0" [ $? -eq 0 ]
check "-o: the same text as standard output" cmp -s out.cho back.cho
check "-o: no temporary file left" same "$(ls | grep -c 'out.cho.')" "0"
cp song.cho keep.cho
"$tavrilo" song --chordpro -o song.cho song.cho 2>err.txt
check "-o onto the song: usage error" [ $? -eq 2 ]
check "-o onto the song: says why" has "$(cat err.txt)" "never changed in place"
check "-o onto the song: song unchanged" cmp -s song.cho keep.cho

# The sheet: one SVG diagram per chord, read by a real XML parser where there is one.
"$tavrilo" song --svg sheet.svg song.cho >/dev/null
check "svg: exit 0" [ $? -eq 0 ]
check "svg: one diagram per chord" same "$(grep -o 'class="diagram"' sheet.svg | wc -l)" "4"
check "svg: headed by the song" grep -q '>Flow<' sheet.svg
if command -v xmllint >/dev/null; then
  check "svg: well-formed" xmllint --noout sheet.svg
fi
check "svg: to standard output" has "$("$tavrilo" song --svg - song.cho)" "<svg"

# Warnings: FILE:LINE:COLUMN reason, the other chords still planned and written, exit 3.
printf '[Am]la [F la\n[Xq]x [C]y [x] [/B] [N.C.]\n[G] {transpose: G}\n[Cfoo]\n' >warn.cho
out=$("$tavrilo" song --ascii warn.cho 2>err.txt)
status=$?
check "warnings: exit 3" [ $status -eq 3 ]
# The library's reader says what each part accepts; the start of its message is enough here.
reason() { sed 's/\(Invalid [a-z]*\).*/\1/' "$1"; }
check "warnings: each with its place" same "$(reason err.txt)" "warn.cho:1:8: '[' is not closed on its line
warn.cho:2:2: unknown chord 'Xq': Invalid root
warn.cho:4:2: unknown chord 'Cfoo': Invalid chord"
check "warnings: the other chords planned" same "$(echo "$out" | sed -n 4p | tr -s ' ')" "Am C C/B G"
"$tavrilo" song --chordpro -o warn.out warn.cho 2>err.txt
check "warnings: -o exits 3" [ $? -eq 3 ]
check "warnings: -o writes the song" same "$(grep -v '^{define' warn.out)" "$(cat warn.cho)"
check "warnings: no define for what has no fingering" same "$(grep -c 'define: \(Xq\|Cfoo\)' warn.out)" "0"
"$tavrilo" song --svg warn.svg warn.cho >/dev/null 2>&1
check "warnings: --svg written" [ -s warn.svg ]
json=$("$tavrilo" song --json warn.cho 2>/dev/null)
check "warnings: in the JSON" has "$json" '{"file": "warn.cho", "line": 2, "column": 2, "reason": "unknown chord'
printf '{transpose: G}\n[C]x\n' >transpose.cho
check "warnings: a transpose that is no number" has "$("$tavrilo" song --json transpose.cho 2>/dev/null)" \
  '"line": 1, "column": 1, "reason": "transpose needs a number of semitones, not '"'"'G'"'"'"'
printf '{title: Grid}\n{start_of_grid}\n| Am . . . | F . . . |\n{end_of_grid}\n' >grid.cho
out=$("$tavrilo" song grid.cho 2>err.txt)
check "grid only: exit 0" [ $? -eq 0 ]
check "grid only: its chords planned" has "$out" ", 2 chords, per chord"
: >empty.cho
"$tavrilo" song empty.cho >/dev/null 2>err.txt
check "empty song: exit 3" [ $? -eq 3 ]
check "empty song: one line" same "$(cat err.txt)" "empty.cho:1:1: the song has no chords"

# What cannot be read as ChordPro stops the song: exit 1, nothing written.
printf '[Am]la\n  {title: open\n[G]caf\xc3 z\n' >bad.cho
"$tavrilo" song --chordpro -o bad.out bad.cho 2>err.txt
check "unreadable: exit 1" [ $? -eq 1 ]
check "unreadable: each with its place" same "$(cat err.txt)" "bad.cho:2:3: '{' is not closed on its line
bad.cho:3:7: text is not UTF-8
tavrilo: bad.cho cannot be read as ChordPro; nothing written"
check "unreadable: -o writes nothing" [ ! -e bad.out ]
"$tavrilo" song --svg bad.svg bad.cho >/dev/null 2>&1
check "unreadable: --svg writes nothing" [ ! -e bad.svg ]
printf '[C]x\n' | "$tavrilo" song - 2>/dev/null >/dev/null
check "stdin: fine" [ $? -eq 0 ]
printf '[Cfoo]x\n' | "$tavrilo" song - 2>err.txt >/dev/null
check "stdin: named as such" same "$(reason err.txt)" "<stdin>:1:2: unknown chord 'Cfoo': Invalid chord"

# Usage and input errors.
for args in "song" "song a b" "song --json --chordpro song.cho" "song --capo x song.cho" \
  "song --capo 12 song.cho" "song --transpose 99 song.cho" "song --limit 3 song.cho" \
  "song --svg - --json song.cho" "song --json=1 song.cho"; do
  # shellcheck disable=SC2086
  "$tavrilo" $args >/dev/null 2>&1
  check "usage error: $args" [ $? -eq 2 ]
done
"$tavrilo" song missing.cho 2>err.txt
check "missing file: exit 1" [ $? -eq 1 ]
check "missing file: says so" has "$(cat err.txt)" "cannot read missing.cho"
check "help" has "$("$tavrilo" song --help)" "Usage: tavrilo song"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
