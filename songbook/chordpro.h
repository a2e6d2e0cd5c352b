// ChordPro songs: lyrics with chords in brackets ("[Am]Hello [F]world"), directives in
// braces on lines of their own ("{title: ...}"), lines starting with "#" as comments. The
// reader keeps the text exactly as it came and records where each chord and directive lies,
// so that a song is written back by editing those places only. A text with no bracket and
// no directive is a plain chord list ("Am F C G", or one chord per line). Texts are UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::songbook {

// 1-based line and column; the column counts characters, not bytes.
struct Text_position {
    int line = 0;
    int column = 0;
    friend bool operator==(const Text_position&, const Text_position&) = default;
};

// Something the song says that cannot be read; the rest of the song is still read. A fatal
// problem makes the text unreadable as ChordPro (bytes that are not UTF-8, a "{" not
// closed): what is written from it would lose or garble the song. The others are warnings.
struct Song_problem {
    Text_position where;
    std::string reason;
    bool fatal = false;
};

// How a chord stands in the text.
enum class Mark_place {
    bracket,  // "[Am]" in a lyrics line
    list,     // a word of a plain chord list
    grid,     // a word of a {start_of_grid} section, between its bar lines
};

// One chord of the song, in song order.
struct Chord_mark {
    std::string written;    // as in the text, between the brackets
    std::size_t begin = 0;  // byte range of `written` in the text
    std::size_t end = 0;
    Text_position where;  // of the chord's first character
    int transpose = 0;    // semitones of the {transpose} in force
    Mark_place place = Mark_place::bracket;
    // "/D": the chord before it, over a new bass note. `written` keeps the slash.
    bool bass_change = false;
};

struct Directive {
    std::string name;   // lower case, short forms made long ("t" is "title")
    std::string value;  // trimmed
    int line = 0;
    std::size_t line_begin = 0;  // byte range of the whole line, its line break included
    std::size_t line_end = 0;
};

// A {define}: the frets of each string from the lowest, -1 for a silent string, relative to
// the base fret as the directive writes them (1 is the base fret's row, 0 an open string).
struct Chord_definition {
    std::string name;
    int base_fret = 1;
    std::vector<int> frets;
    std::vector<int> fingers;  // empty when the directive gives none
    Text_position where;
};

enum class Song_format { chordpro, chord_list };

struct Song {
    std::string text;  // exactly as read
    Song_format format = Song_format::chordpro;
    std::vector<Chord_mark> chords;
    std::vector<Directive> directives;
    std::vector<Chord_definition> definitions;
    std::vector<Song_problem> problems;
    // Where added lines go: after the directives and comments that open the song.
    std::size_t header_end = 0;

    // The value of the first directive of that (long) name.
    std::optional<std::string> directive(std::string_view name) const;
};

// Reads a song. Problems (a "[" or "{" not closed, a malformed {define} or {transpose},
// bytes that are not UTF-8) are collected in `problems`; nothing is thrown. Bracket texts that
// stand for no chord ("N.C.", "NC", "x", "%", "/", "|", "-", bar lines and repeat counts,
// "*" annotations) are neither chords nor problems. Reading is linear in the text's length.
Song read_song(std::string text);

// Whether the problems hold one that makes the song unreadable.
bool has_fatal(const std::vector<Song_problem>& problems);

// True for a bracket or grid text that stands for no chord (see read_song).
bool names_no_chord(std::string_view text);

// A change of the text: bytes [begin, end) become `text`.
struct Text_edit {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
};

// The text with the edits applied; edits must not overlap. An insertion (begin == end) at
// the start of a replaced range goes before it; edits alike keep their order.
std::string apply_edits(std::string_view text, std::vector<Text_edit> edits);

// The line break the text uses ("\r\n" when its first line ends so, else "\n").
std::string line_break_of(std::string_view text);

}  // namespace Velmora::songbook
