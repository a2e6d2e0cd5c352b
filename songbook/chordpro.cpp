/*
 * Reads song text line by line into a Song, recording chords, directives, chord definitions and
 * problems as byte offsets into the text kept with it. The text is first judged to be a bare chord
 * list or ChordPro, which decides how its lines are read. In ChordPro a line opening with "{" may
 * change the state (transposition, tablature, grid) that governs the lines after it, so lines must
 * be read in order. Problems are collected and reading goes on, so one pass can report several.
 * The offsets refer to the original text, and apply_edits splices replacements into such a text in
 * one pass.
 */
#include "chordpro.h"

#include "chord_names.h"

#include <algorithm>
#include <array>
#include <utility>

#include "host_text.h"

namespace Velmora::songbook {

namespace {

using host_text::utf8_length;
using host_text::whole_number;

bool is_blank(char ch) {
    return ch == ' ' || ch == '\t';
}

// The result is a view into the same characters, so it lives no longer than the text passed in.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Changes ASCII letters alone, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

// Expects a name already in lower case. A name that is not in the table, long forms included,
// comes back as it is, so unknown directives keep their own name.
std::string long_name(const std::string& name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> names = {{
        {"t", "title"},
        {"st", "subtitle"},
        {"c", "comment"},
        {"ci", "comment_italic"},
        {"cb", "comment_box"},
        {"soc", "start_of_chorus"},
        {"eoc", "end_of_chorus"},
        {"sov", "start_of_verse"},
        {"eov", "end_of_verse"},
        {"sob", "start_of_bridge"},
        {"eob", "end_of_bridge"},
        {"sot", "start_of_tab"},
        {"eot", "end_of_tab"},
        {"sog", "start_of_grid"},
        {"eog", "end_of_grid"},
        {"ns", "new_song"},
        {"np", "new_page"},
        {"npp", "new_physical_page"},
        {"col", "columns"},
        {"colb", "column_break"},
        {"g", "grid"},
        {"ng", "no_grid"},
    }};
    for (const auto& [short_name, full] : names) {
        if (name == short_name) return std::string(full);
    }
    return name;
}

// Token keywords of a {define} after its name.
bool is_define_keyword(std::string_view token) {
    static constexpr std::array<std::string_view, 8> keywords = {
        "base-fret", "frets", "fingers", "keys", "copy", "display", "diagram", "format"};
    return std::find(keywords.begin(), keywords.end(), token) != keywords.end();
}

// A colon separates words just as a blank does, which is what lets a name be followed by one:
// "Ab+: base-fret 1" gives "Ab+", "base-fret" and "1". Runs of separators yield no empty words.
// The words are views into `text`.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (is_blank(text[pos]) || text[pos] == ':')) ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && !is_blank(text[pos]) && text[pos] != ':') ++pos;
        if (pos > start) words.push_back(text.substr(start, pos - start));
    }
    return words;
}

// "x", "X", "N" and "-" mark a silent string, as the formatters write it.
bool is_silent_mark(std::string_view token) {
    return token == "x" || token == "X" || token == "N" || token == "-";
}

// Reads the value of a {define}; the name may also stand before the colon, as older
// formatters wrote it ("{define Ab+: base-fret 1 frets ...}").
std::optional<Chord_definition> read_definition(std::string_view value, std::string& error) {
    std::vector<std::string_view> words = split_words(value);
    Chord_definition definition;
    if (words.empty()) {
        error = "define needs a chord name";
        return std::nullopt;
    }
    definition.name = std::string(words[0]);
    // Tells a define that never mentions frets, which is accepted, from one whose "frets" has no
    // values after it, which is an error.
    bool has_frets = false;
    for (std::size_t i = 1; i < words.size();) {
        // The index moves past the keyword here, before any branch, so the loop advances even when
        // the word is unknown and has no values.
        const std::string_view keyword = words[i++];
        if (keyword == "base-fret") {
            const std::optional<int> base =
                i < words.size() ? whole_number(words[i]) : std::optional<int>();
            if (!base || *base < 1 || *base > 99) {
                error = "base-fret needs a fret from 1 to 99";
                return std::nullopt;
            }
            definition.base_fret = *base;
            ++i;
        } else if (keyword == "frets" || keyword == "fingers") {
            std::vector<int>& list = keyword == "frets" ? definition.frets : definition.fingers;
            // A keyword given twice replaces its earlier list instead of adding to it.
            list.clear();
            has_frets = has_frets || keyword == "frets";
            // The list runs to the next keyword or the end, since the number of strings is not
            // known beforehand: "D7 frets x x 0 2 1 2 fingers ..." gives the frets -1, -1, 0, 2,
            // 1, 2 and stops at "fingers".
            for (; i < words.size() && !is_define_keyword(words[i]); ++i) {
                const std::optional<int> number = whole_number(words[i]);
                if (is_silent_mark(words[i])) {
                    // A silent string is -1 among the frets, where 0 is a valid fret number. Among
                    // the fingers it is 0, the same as a string without a finger, so both lists
                    // keep one entry per string.
                    list.push_back(keyword == "frets" ? -1 : 0);
                } else if (number && *number >= 0 && *number <= 99) {
                    list.push_back(*number);
                } else if (keyword == "fingers" && words[i].size() == 1) {
                    list.push_back(0);  // a thumb mark ("T") names no finger of ours
                } else {
                    error = "invalid " + std::string(keyword == "frets" ? "fret" : "finger") +
                            " '" + std::string(words[i]) + "' in define";
                    return std::nullopt;
                }
            }
        } else {
            // Attributes we do not use (keys, copy, display ...) and their values.
            while (i < words.size() && !is_define_keyword(words[i])) ++i;
        }
    }
    // The frets are empty in this result; read_directive relies on that to leave the definition
    // out of the song without reporting a problem.
    if (!has_frets) return definition;  // a define without frets shows nothing we plan
    if (definition.frets.empty()) {
        error = "define needs a fret for every string";
        return std::nullopt;
    }
    // Fingers are optional, but when given they pair with the frets by index, so the two lists
    // must have equal length.
    if (!definition.fingers.empty() && definition.fingers.size() != definition.frets.size()) {
        error = "define has " + std::to_string(definition.fingers.size()) + " fingers for " +
                std::to_string(definition.frets.size()) + " strings";
        return std::nullopt;
    }
    return definition;
}

// Matches by prefix, so sections with names of their own, such as "start_of_intro", count too.
// Short forms must have gone through long_name first.
bool opens_section(const std::string& name) {
    return name.rfind("start_of", 0) == 0;
}

// One pass over one song. `text` is a view into the song's own text, which must not change while
// reading. A Reader serves for a single read(), since results are appended to the song and the
// transposition and section flags carry over from line to line.
class Reader {
  public:
    explicit Reader(Song& song_val)
        : song(song_val),
          text(song_val.text),
          // Sheets saved on Windows often open with a byte order mark: it is kept, and read
          // past, so that the first line still opens with its directive.
          start(text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0) {}

    void read() {
        song.format = is_chord_list() ? Song_format::chord_list : Song_format::chordpro;
        bool in_header = song.format == Song_format::chordpro;
        int line_number = 0;
        song.header_end = start;
        for (std::size_t begin = start; begin < text.size();) {
            ++line_number;
            std::size_t end = text.find('\n', begin);
            // `next` is taken while `end` still tells whether a line break was found. For
            // "[C]\r\n" at offset 0, `next` is 5 and `end` drops from 4 to 3, so the content
            // excludes the break while a directive's line range includes it.
            const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
            if (end == std::string_view::npos) end = text.size();
            if (end > begin && text[end - 1] == '\r') --end;
            // at() counts from these four fields, so they must be set before anything on the line
            // can report a position, check_utf8 included.
            line = line_number;
            line_begin = begin;
            column_pos = begin;
            column = 1;
            check_utf8(begin, end);
            const std::string_view content = text.substr(begin, end - begin);
            const std::string_view body = trim(content);
            const bool comment = !body.empty() && body.front() == '#';
            if (song.format == Song_format::chord_list) {
                if (!comment) read_words(begin, end, Mark_place::list);
            } else if (!body.empty() && body.front() == '{') {
                const std::string name = read_directive(begin, end, next);
                // header_end is the offset just past the last directive or comment line before the
                // first section or text line. Blank lines do not end the header, nor do they move
                // this offset themselves. The directive that opens a section stays outside the
                // header.
                if (in_header && !opens_section(name)) song.header_end = next;
                if (opens_section(name)) in_header = false;
                // The flags take effect from the next line on. Directives are recognised inside
                // tablature and grids as well, otherwise the end of the section would go unseen.
                if (name == "start_of_tab") in_tab = true;
                if (name == "end_of_tab") in_tab = false;
                if (name == "start_of_grid") in_grid = true;
                if (name == "end_of_grid") in_grid = false;
            } else if (comment) {
                if (in_header) song.header_end = next;
            } else {
                if (!body.empty()) in_header = false;
                // Tablature is text as it stands: a bracket there is no chord.
                if (in_grid) {
                    read_grid_line(begin, end);
                } else if (!in_tab) {
                    read_lyrics(begin, end);
                }
            }
            begin = next;
        }
    }

  private:
    // No bracket anywhere and no line that opens with "{".
    bool is_chord_list() const {
        // A single "[" anywhere, even in a comment line, makes the text ChordPro. An empty text
        // counts as a chord list.
        if (text.find('[') != std::string_view::npos) return false;
        for (std::size_t begin = start; begin < text.size();) {
            std::size_t pos = begin;
            while (pos < text.size() && is_blank(text[pos])) ++pos;
            if (pos < text.size() && text[pos] == '{') return false;
            const std::size_t end = text.find('\n', begin);
            if (end == std::string_view::npos) break;
            begin = end + 1;
        }
        return true;
    }

    // Positions are asked for in text order within a line, so the column is counted on from
    // the last one asked: a line of a million chords costs its length, not its square.
    Text_position at(std::size_t pos) {
        if (pos < column_pos) {
            column_pos = line_begin;
            column = 1;
        }
        // Columns start at 1 and count characters, not bytes: UTF-8 continuation bytes (binary
        // 10xxxxxx) are skipped. In "é[C]" the bracket is at byte 2 but in column 2, as the second
        // byte of "é" adds nothing.
        for (; column_pos < pos; ++column_pos) {
            if ((static_cast<unsigned char>(text[column_pos]) & 0xC0) != 0x80) ++column;
        }
        return {line, column};
    }

    void problem(std::size_t pos, std::string reason, bool fatal = false) {
        song.problems.push_back({at(pos), std::move(reason), fatal});
    }

    void check_utf8(std::size_t begin, std::size_t end) {
        for (std::size_t pos = begin; pos < end;) {
            const std::size_t length = utf8_length(text, pos);
            // A character must also end within the line; one cut off by the line break is reported
            // like an invalid byte.
            if (length == 0 || pos + length > end) {
                problem(pos, "text is not UTF-8", true);
                column_pos = line_begin;
                column = 1;
                return;  // one report a line is enough to find it
            }
            pos += length;
        }
    }

    void add_chord(std::size_t begin, std::size_t end, Mark_place place) {
        Chord_mark mark;
        mark.written = std::string(text.substr(begin, end - begin));
        mark.begin = begin;
        mark.end = end;
        mark.where = at(begin);
        // The mark takes the transposition in force where it stands, so a later {transpose} leaves
        // it unchanged.
        mark.transpose = transpose;
        mark.place = place;
        // `written` keeps any blanks inside the brackets so that it matches the range from begin
        // to end; they are ignored just for this test.
        const std::string_view body = trim(mark.written);
        mark.bass_change = !body.empty() && body.front() == '/';
        song.chords.push_back(std::move(mark));
    }

    // Takes the blank-separated words of a chord list line: "Am F x2 | C" adds Am, F and C, while
    // names_no_chord rejects "x2" and "|".
    void read_words(std::size_t begin, std::size_t end, Mark_place place) {
        for (std::size_t pos = begin; pos < end;) {
            while (pos < end && is_blank(text[pos])) ++pos;
            const std::size_t start = pos;
            while (pos < end && !is_blank(text[pos])) ++pos;
            if (pos > start && !names_no_chord(text.substr(start, pos - start))) {
                add_chord(start, pos, place);
            }
        }
    }

    // A grid line: "| Am . . . | F . C . |", perhaps with a label before the first bar line
    // and a comment after the last one; only the words between bar lines are chords.
    void read_grid_line(std::size_t begin, std::size_t end) {
        const auto is_bar = [](std::string_view word) {
            return word.find('|') != std::string_view::npos;
        };
        std::vector<std::pair<std::size_t, std::size_t>> words;
        for (std::size_t pos = begin; pos < end;) {
            while (pos < end && is_blank(text[pos])) ++pos;
            const std::size_t start = pos;
            while (pos < end && !is_blank(text[pos])) ++pos;
            if (pos > start) words.emplace_back(start, pos);
        }
        // The word count stands for "no bar line found". In "A | Am . | F . | 2x" the bars lie at
        // words 1 to 7, so the label "A" and the trailing "2x" are left out and Am and F are
        // added.
        std::size_t first_bar = words.size();
        std::size_t last_bar = words.size();
        for (std::size_t w = 0; w < words.size(); ++w) {
            if (!is_bar(text.substr(words[w].first, words[w].second - words[w].first))) continue;
            if (first_bar == words.size()) first_bar = w;
            last_bar = w;
        }
        for (std::size_t w = 0; w < words.size(); ++w) {
            // Without any bar line the limits do not apply, and the whole line is read for chords.
            if (first_bar < words.size() && (w < first_bar || w > last_bar)) continue;
            const std::string_view word =
                text.substr(words[w].first, words[w].second - words[w].first);
            if (!names_no_chord(word) && !is_bar(word)) {
                add_chord(words[w].first, words[w].second, Mark_place::grid);
            }
        }
    }

    void read_lyrics(std::size_t begin, std::size_t end) {
        for (std::size_t pos = begin; pos < end; ++pos) {
            if (text[pos] != '[') continue;
            const std::size_t close = text.find(']', pos + 1);
            // The search runs on through the whole text, so a "]" on a later line must be refused
            // here. Chords already found on this line stay, and the rest of it is skipped.
            if (close == std::string_view::npos || close >= end) {
                problem(pos, "'[' is not closed on its line");
                return;
            }
            const std::string_view inside = text.substr(pos + 1, close - pos - 1);
            // "[*...]" is an annotation, not a chord.
            if (!inside.empty() && inside.front() != '*' && !names_no_chord(inside)) {
                add_chord(pos + 1, close, Mark_place::bracket);
            }
            pos = close;
        }
    }

    // Returns the directive's name ("" when it cannot be read).
    std::string read_directive(std::size_t begin, std::size_t end, std::size_t next) {
        const std::size_t open = text.find('{', begin);
        // Takes the last "}" on the line, so a value may contain braces itself, and text after
        // that brace is ignored. The backward search can run into earlier lines, which the test
        // against `open` catches.
        const std::size_t close = text.rfind('}', end == 0 ? 0 : end - 1);
        if (close == std::string_view::npos || close < open || close >= end) {
            problem(open, "'{' is not closed on its line", true);
            return {};
        }
        const std::string_view inside = text.substr(open + 1, close - open - 1);
        std::size_t name_end = 0;
        // The name ends at a colon or a blank, so "{title: Song}" and "{title Song}" read alike.
        while (name_end < inside.size() && inside[name_end] != ':' && !is_blank(inside[name_end]))
            ++name_end;
        Directive directive;
        directive.name = long_name(lower(trim(inside.substr(0, name_end))));
        std::string_view value = inside.substr(name_end);
        if (!value.empty() && value.front() == ':') value.remove_prefix(1);
        directive.value = std::string(trim(value));
        directive.line = line;
        directive.line_begin = begin;
        directive.line_end = next;
        if (directive.name == "transpose") {
            const std::optional<int> semitones = whole_number(directive.value);
            if (semitones && *semitones >= -96 && *semitones <= 96) {
                // Sets the shift for the chords that follow; it replaces the previous value and
                // does not add to it. A value outside -96 to 96 is reported and leaves the
                // previous shift in force.
                transpose = *semitones;
            } else {
                problem(open,
                        "transpose needs a number of semitones, not '" + directive.value + "'");
            }
        } else if (directive.name == "define") {
            std::string error;
            std::optional<Chord_definition> definition = read_definition(directive.value, error);
            if (!definition) {
                problem(open, error);
            } else if (!definition->frets.empty()) {
                definition->where = at(open);
                song.definitions.push_back(std::move(*definition));
            }
        }
        // A directive with a bad value is recorded too, next to its problem; one whose brace is
        // not closed never gets here.
        song.directives.push_back(directive);
        return directive.name;
    }

    Song& song;
    // Must be declared before `start`, which the constructor computes from it: members are
    // initialised in the order of declaration.
    std::string_view text;
    std::size_t start = 0;  // past the byte order mark
    int line = 0;
    std::size_t line_begin = 0;
    std::size_t column_pos = 0;
    int column = 1;
    int transpose = 0;
    bool in_tab = false;
    bool in_grid = false;
};

}  // namespace

// Also used for single words of lists and grids, so it must accept "|" or "." alone. A text with
// any other character, such as "/D", still counts as a chord.
bool names_no_chord(std::string_view text) {
    text = trim(text);
    if (text.empty() || text == "N.C." || text == "NC" || text == "N.C" || text == "n.c.") {
        return true;
    }
    // "x" holds or repeats the chord before ("x", "x2", "2x", "x 4").
    if (text.front() == 'x' || text.front() == 'X' || text.back() == 'x' || text.back() == 'X') {
        std::string_view count = text;
        // Takes off one "x" and requires the rest to be digits or nothing: "x 4" leaves "4" and
        // "x" leaves "", both no chord.
        if (count.front() == 'x' || count.front() == 'X') {
            count.remove_prefix(1);
        } else {
            count.remove_suffix(1);
        }
        count = trim(count);
        if (count.find_first_not_of("0123456789") == std::string_view::npos) return true;
    }
    // Bar lines, repeat signs, beats and the "%" of a repeated bar.
    return text.find_first_not_of("|:.%-/ ") == std::string_view::npos;
}

bool has_fatal(const std::vector<Song_problem>& problems) {
    return std::any_of(problems.begin(), problems.end(),
                       [](const Song_problem& problem) { return problem.fatal; });
}

// The first directive of that name wins. Names are stored in lower case and long form, so ask for
// "title", not "t". A directive without a value gives "", an absent one none.
std::optional<std::string> Song::directive(std::string_view name) const {
    for (const Directive& d : directives) {
        if (d.name == name) return d.value;
    }
    return std::nullopt;
}

Song read_song(std::string text) {
    Song song;
    // The text must be in the song before the Reader is built, as its view is taken from there.
    song.text = std::move(text);
    Reader(song).read();
    return song;
}

// Offsets refer to `text` as passed in, not to the result, so edits need no adjusting for one
// another: replacing bytes 1 to 2 of "[C] la" with "Db" gives "[Db] la". No edit may end past the
// text, or the last substr throws.
std::string apply_edits(std::string_view text, std::vector<Text_edit> edits) {
    // At the same offset an insertion (begin equal to end) sorts before a replacement, and edits
    // with equal ranges keep the order given.
    std::stable_sort(edits.begin(), edits.end(), [](const Text_edit& a, const Text_edit& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (const Text_edit& edit : edits) {
        if (edit.begin > pos) out.append(text.substr(pos, edit.begin - pos));
        out += edit.text;
        // Never moves back, so when edits overlap, text already replaced is not copied again; the
        // replacement of both is still written.
        pos = std::max(pos, edit.end);
    }
    out.append(text.substr(pos));
    return out;
}

// The first line break decides for the whole text; a text without one gets "\n".
std::string line_break_of(std::string_view text) {
    const std::size_t end = text.find('\n');
    return end != std::string_view::npos && end > 0 && text[end - 1] == '\r' ? "\r\n" : "\n";
}

}  // namespace Velmora::songbook
