/*
 * Appends JSON to one byte buffer and uses that to describe a fingering. Every value and every
 * opening bracket first passes through separate, which writes the comma unless a key has just been
 * written, so callers never place commas themselves. The has_member stack holds one entry per open
 * object or array, which is why begin and end calls must pair up. Text is escaped straight from
 * UTF-16 into reserved space, without an intermediate string.
 */
#include "json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "pitch_names.h"
#include "text.h"

namespace Velmora::cli {

void Json_writer::string(std::u16string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    // Room for the longest form, a \u escape per unit.
    char* const begin = room(2 + 6 * text.size());
    // `o` runs ahead of `length`, which moves only once the closing quote is written. Nothing in
    // between may call put or room: they would write over this text, or resize the buffer and
    // leave `o` dangling.
    char* o = begin;
    const auto copy = [&](std::string_view part) { o += part.copy(o, part.size()); };
    *o++ = '"';
    // The header has no increment because the steps differ: the ASCII path and the run of wider
    // units advance `i` themselves and continue, while a break leaves just the switch and reaches
    // the increment at the bottom.
    for (std::size_t i = 0; i < text.size();) {
        const char16_t ch = text[i];
        // Printable ASCII, the most of every line, goes as it is.
        if (ch >= 0x20 && ch < 0x7F && ch != u'"' && ch != u'\\') {
            *o++ = static_cast<char>(ch);
            ++i;
            continue;
        }
        switch (ch) {
            case u'"':
                copy("\\\"");
                break;
            case u'\\':
                copy("\\\\");
                break;
            case u'\n':
                copy("\\n");
                break;
            case u'\r':
                copy("\\r");
                break;
            case u'\t':
                copy("\\t");
                break;
            default:
                // UTF-16 units map one to one onto \u escapes, pairs included.
                if (ch < 0x20 || ch == 0x7F || ascii) {
                    copy("\\u");
                    for (int shift = 12; shift >= 0; shift -= 4) *o++ = hex[(ch >> shift) & 0xF];
                } else {
                    // The run of units beyond ASCII at once, so that a pair is never split,
                    // straight into the line.
                    std::size_t end = i + 1;
                    while (end < text.size() && text[end] >= 0x80) ++end;
                    // Both halves of a surrogate pair are above 0x80, so they fall in the same
                    // run. UTF-8 takes at most three bytes per unit, well within the six reserved.
                    o = write_utf8(text.substr(i, end - i), o);
                    i = end;
                    continue;
                }
        }
        ++i;
    }
    *o++ = '"';
    length += static_cast<std::size_t>(o - begin);
}

Json_writer& Json_writer::begin_object() {
    // Has to come before the push: it marks this object as a member of its parent. After the push
    // it would mark the new object instead, and the first member inside would get a leading comma.
    separate();
    put("{");
    has_member.push_back(0);
    return *this;
}

Json_writer& Json_writer::end_object() {
    put("}");
    // Uncovers the parent's entry, already marked when this object began, so a sibling that
    // follows gets its comma. Calling this with nothing open would pop an empty vector, which is
    // undefined.
    has_member.pop_back();
    return *this;
}

Json_writer& Json_writer::begin_array() {
    separate();
    put("[");
    has_member.push_back(0);
    return *this;
}

Json_writer& Json_writer::end_array() {
    put("]");
    has_member.pop_back();
    return *this;
}

Json_writer& Json_writer::value(std::u16string_view text) {
    separate();
    string(text);
    return *this;
}

Json_writer& Json_writer::value(int number) {
    separate();
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion cannot run out
    // of room.
    char* const begin = room(16);
    length += static_cast<std::size_t>(std::to_chars(begin, begin + 16, number).ptr - begin);
    return *this;
}

Json_writer& Json_writer::number(double value) {
    // JSON has no infinity or NaN. This is tested before separate because null calls it too, and a
    // second call could put a comma between a key and its value.
    if (!std::isfinite(value)) return null();
    separate();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    put(buffer);
    return *this;
}

Json_writer& Json_writer::value(bool flag) {
    separate();
    put(flag ? "true" : "false");
    return *this;
}

Json_writer& Json_writer::null() {
    separate();
    put("null");
    return *this;
}

namespace {

// The index finger for a fingering the library made; a typed barre mark may name a string
// another finger stops, or one no finger does.
int barre_finger(const GuitarChord& chord) {
    // String and fret must both match: for a barre at fret 1, a note at fret 3 on its first string
    // belongs to another finger and is passed over. Without a match the result is 0.
    for (const GuitarChordNote& note : chord.Notes()) {
        if (note.GuitarString() == chord.BarreStartString() && note.Fret() == chord.BarreFret())
            return note.Finger();
    }
    return 0;
}

// Serves both the single barre and the list, so the two have the same members; separate adds
// commas in the list and none after a key.
void write_barre(Json_writer& json, int fret, int from, int to, int finger) {
    json.begin_object()
        .key("fret")
        .value(fret)
        .key("fromString")
        .value(from)
        .key("toString")
        .value(to)
        .key("finger")
        .value(finger)
        .end_object();
}

}  // namespace

// Expects an object already open and leaves it open, so that callers can add members such as the
// picture or the names after these.
void write_fingering_members(Json_writer& json, const GuitarChord& chord) {
    json.key("notation").value(chord.TextNotation());
    json.key("startFret").value(chord.StartFret());
    json.key("capo").value(chord.CapoFret());
    // The key is out before the test, so each branch must write exactly one value; without a barre
    // the member is null, not absent.
    json.key("barre");
    if (chord.HasBarre()) {
        write_barre(json, chord.BarreFret(), chord.BarreStartString(), chord.BarreEndString(),
                    barre_finger(chord));
    } else {
        json.null();
    }
    json.key("notes").begin_array();
    for (const GuitarChordNote& note : chord.Notes()) {
        json.begin_object()
            .key("string")
            .value(note.GuitarString())
            .key("fret")
            .value(note.Fret())
            .key("pitch")
            .value(note.Pitch());
        json.key("name");
        // A negative pitch is still written as a number above, but has no name. Otherwise the
        // note's own spelling is used when it has one, and the pitch alone decides when it is
        // empty.
        if (note.Pitch() >= 0) {
            json.value(note.SpelledName().empty() ? pitch_name(note.Pitch())
                                                  : pitch_name(note.Pitch(), note.SpelledName()));
        } else {
            json.null();
        }
        json.key("root").value(note.IsRoot()).key("finger").value(note.Finger()).end_object();
    }
    json.end_array();
    json.key("barres").begin_array();
    // Here each barre brings its own finger, so no note is looked up; a chord without barres gives
    // an empty array.
    for (const GuitarChordBarre& barre : chord.Barres()) {
        write_barre(json, barre.Fret(), barre.FirstString(), barre.LastString(), barre.Finger());
    }
    json.end_array();
}

}  // namespace Velmora::cli
