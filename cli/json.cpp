#include "json.h"

#include <cmath>
#include <cstdio>

#include "pitch_names.h"
#include "text.h"

namespace Velmora::cli {

void Json_writer::separate() {
    if (after_key) {
        after_key = false;
        return;
    }
    if (!has_member.empty()) {
        if (has_member.back()) out += u", ";
        has_member.back() = true;
    }
}

void Json_writer::string(std::u16string_view text) {
    static constexpr char16_t hex[] = u"0123456789abcdef";
    out += u'"';
    for (char16_t ch : text) {
        switch (ch) {
            case u'"':
                out += u"\\\"";
                break;
            case u'\\':
                out += u"\\\\";
                break;
            case u'\n':
                out += u"\\n";
                break;
            case u'\r':
                out += u"\\r";
                break;
            case u'\t':
                out += u"\\t";
                break;
            default:
                // UTF-16 units map one to one onto \u escapes, pairs included.
                if (ch < 0x20 || ch == 0x7F || (ascii && ch > 0x7E)) {
                    out += u"\\u";
                    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(ch >> shift) & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += u'"';
}

Json_writer& Json_writer::begin_object() {
    separate();
    out += u'{';
    has_member.push_back(false);
    return *this;
}

Json_writer& Json_writer::end_object() {
    out += u'}';
    has_member.pop_back();
    return *this;
}

Json_writer& Json_writer::begin_array() {
    separate();
    out += u'[';
    has_member.push_back(false);
    return *this;
}

Json_writer& Json_writer::end_array() {
    out += u']';
    has_member.pop_back();
    return *this;
}

Json_writer& Json_writer::key(std::u16string_view name) {
    separate();
    string(name);
    out += u": ";
    after_key = true;
    return *this;
}

Json_writer& Json_writer::value(std::u16string_view text) {
    separate();
    string(text);
    return *this;
}

Json_writer& Json_writer::value(int number) {
    separate();
    out += widen(std::to_string(number));
    return *this;
}

Json_writer& Json_writer::number(double value) {
    if (!std::isfinite(value)) return null();
    separate();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    out += widen(buffer);
    return *this;
}

Json_writer& Json_writer::value(bool flag) {
    separate();
    out += flag ? u"true" : u"false";
    return *this;
}

Json_writer& Json_writer::null() {
    separate();
    out += u"null";
    return *this;
}

std::string Json_writer::str() const {
    return to_utf8(out);
}

namespace {

// The index finger for a fingering the library made; a typed barre mark may name a string
// another finger stops, or one no finger does.
int barre_finger(const GuitarChord& chord) {
    for (const GuitarChordNote& note : chord.Notes()) {
        if (note.GuitarString() == chord.BarreStartString() && note.Fret() == chord.BarreFret())
            return note.Finger();
    }
    return 0;
}

void write_barre(Json_writer& json, int fret, int from, int to, int finger) {
    json.begin_object()
        .key(u"fret")
        .value(fret)
        .key(u"fromString")
        .value(from)
        .key(u"toString")
        .value(to)
        .key(u"finger")
        .value(finger)
        .end_object();
}

}  // namespace

void write_fingering_members(Json_writer& json, const GuitarChord& chord) {
    json.key(u"notation").value(chord.TextNotation());
    json.key(u"startFret").value(chord.StartFret());
    json.key(u"capo").value(chord.CapoFret());
    json.key(u"barre");
    if (chord.HasBarre()) {
        write_barre(json, chord.BarreFret(), chord.BarreStartString(), chord.BarreEndString(),
                    barre_finger(chord));
    } else {
        json.null();
    }
    json.key(u"notes").begin_array();
    for (const GuitarChordNote& note : chord.Notes()) {
        json.begin_object()
            .key(u"string")
            .value(note.GuitarString())
            .key(u"fret")
            .value(note.Fret())
            .key(u"pitch")
            .value(note.Pitch());
        json.key(u"name");
        if (note.Pitch() >= 0) {
            json.value(note.SpelledName().empty() ? pitch_name(note.Pitch())
                                                  : pitch_name(note.Pitch(), note.SpelledName()));
        } else {
            json.null();
        }
        json.key(u"root").value(note.IsRoot()).key(u"finger").value(note.Finger()).end_object();
    }
    json.end_array();
    json.key(u"barres").begin_array();
    for (const GuitarChordBarre& barre : chord.Barres()) {
        write_barre(json, barre.Fret(), barre.FirstString(), barre.LastString(), barre.Finger());
    }
    json.end_array();
}

}  // namespace Velmora::cli
