/*
 * Turns the ranked-by-position list of names found for a guitar chord into output: note spellings,
 * a chart for the renderer, JSON and a plain text table. The first name in the list decides the
 * spelling and the chart heading, while the JSON and the table show the whole list. An empty list
 * is accepted throughout.
 */
#include "naming.h"

#include <algorithm>

#include "text.h"

namespace Velmora::cli {

namespace {

std::u16string joined(const std::vector<std::u16string>& parts) {
    std::u16string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? u"" : u", ") + parts[i];
    return text;
}

// Width is measured in display columns, not code units. The clamp to 0 matters because a negative
// difference cast to size_t would become a huge count; text that is already too wide is returned
// unchanged.
std::u16string padded(std::u16string text, int width) {
    text.append(static_cast<std::size_t>(std::max(0, width - display_width(text))), u' ');
    return text;
}

}  // namespace

void spell_as_named(GuitarChord& chord, const std::vector<ChordName>& names) {
    if (names.empty()) return;
    const std::vector<std::u16string>& spelled = names.front().SpelledNotes();
    // Edits a copy and hands it back through the setter. Notes and spellings pair up by index, so
    // notes beyond the shorter list keep their spelling.
    std::vector<GuitarChordNote> notes = chord.Notes();
    for (std::size_t i = 0; i < notes.size() && i < spelled.size(); ++i)
        notes[i].SpelledName(spelled[i]);
    chord.Notes(std::move(notes));
}

render::Chart named_chart(const GuitarChord& chord, const std::vector<ChordName>& names) {
    render::Chart chart{chord, {}, {}, {}, {}};
    int root = render::root_class_of(chord);
    if (!names.empty()) {
        chart.name = names.front().Text();
        chart.description = names.front().ChordType().Name();
        chart.formula = names.front().ChordType().Formula();
        // The named root replaces the one derived from the chord; the octave 4 completes the note
        // name and drops out in the modulo below.
        root = ChordFinder::GetPitch(names.front().Root() + u"4");
    }
    // A negative root counts as 0, keeping the class within 0 to 11.
    chart.intervals = render::interval_names(std::max(0, root) % 12, chart.formula);
    return chart;
}

void write_names_member(Json_writer& json, const std::vector<ChordName>& names) {
    json.key("names").begin_array();
    for (const ChordName& name : names) {
        json.begin_object().key("chord").value(name.Text()).key("root").value(name.Root());
        json.key("bass");
        // Without a bass the key is still written, with null as its value.
        if (name.Bass())
            json.value(*name.Bass());
        else
            json.null();
        json.key("name").value(name.ChordType().Name());
        json.key("formula").value(name.ChordType().Formula());
        json.key("missing").begin_array();
        for (const std::u16string& degree : name.MissingDegrees()) json.value(degree);
        json.end_array().end_object();
    }
    json.end_array();
}

std::u16string name_listing(const GuitarChord& chord, const std::vector<ChordName>& names,
                            const render::Text_options& options) {
    const auto shown = [&](const std::u16string& text) {
        return options.ascii ? to_ascii(text) : text;
    };
    render::Text_options headed = options;
    headed.headed = true;
    std::u16string text = render::text_diagrams({named_chart(chord, names)}, headed);
    if (names.empty()) return text + u"no chord type of the catalogue fits these notes\n";

    // Widths are taken after any ASCII conversion, since that can change a text's length. With
    // chord names 3 and 5 columns wide, the column is 5 + 2 = 7, so the shorter gets 4 spaces.
    int chord_width = 0;
    int name_width = 0;
    for (const ChordName& name : names) {
        chord_width = std::max(chord_width, display_width(shown(name.Text())));
        name_width = std::max(name_width, display_width(shown(name.ChordType().Name())));
    }
    for (const ChordName& name : names) {
        std::u16string line = padded(shown(name.Text()), chord_width + 2) +
                              padded(shown(name.ChordType().Name()), name_width + 2) +
                              shown(name.ChordType().Formula());
        if (!name.MissingDegrees().empty()) {
            line += u"  (no " + shown(joined(name.MissingDegrees())) + u")";
        }
        text += line + u"\n";
    }
    return text;
}

}  // namespace Velmora::cli
