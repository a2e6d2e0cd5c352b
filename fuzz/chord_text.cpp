// The chord text a person types: the root at its head, the catalogue lookup of the rest
// (with custom chord types allowed and refused), and a whole Search on it. The three must
// agree: Search fails with exactly the message the first two predict, and succeeds with
// self-consistent records otherwise. The tolerant reader either refuses the text, naming a
// part, or reads it as a text that Search accepts and that reads as itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "theory/chord_shape_mgr.h"
#include "theory/pitch.h"

using namespace Velmora;
using namespace tavrilo_fuzz;

namespace {

bool is_catalogue_entry(const Chord_shape* shape) {
    for (int i = 0; i < chord_shape_mgr.get_num_shapes(); ++i) {
        if (chord_shape_mgr.get_chord_shape(i).get() == shape) return true;
    }
    return false;
}

// A custom chord type is a copy of a catalogue entry with some degrees moved, or a chord
// the reader composed, whose text reads as itself and names it.
void check_custom_shape(const Chord_shape& shape, const std::u16string& root,
                        const std::string& where) {
    if (shape.get_symbols().size() == 1) {
        const ChordTextReading reading =
            ChordFinder::ReadChordText(root + shape.get_mus_notation());
        const std::size_t root_len = ChordFinder::GetRootNote(reading.Text()).size();
        if (reading.IsRead() && reading.Text().substr(root_len) == shape.get_mus_notation()) {
            TAVRILO_CHECK(reading.Name() == shape.get_name(), where);
            TAVRILO_CHECK(reading.Formula() == shape.get_formula(), where);
            return;
        }
    }
    bool from_catalogue = false;
    for (int i = 0; i < chord_shape_mgr.get_num_shapes() && !from_catalogue; ++i) {
        const Chord_shape& entry = *chord_shape_mgr.get_chord_shape(i);
        from_catalogue = entry.get_name() == shape.get_name() &&
                         entry.get_symbols() == shape.get_symbols() &&
                         entry.get_formula() == shape.get_formula() &&
                         entry.get_num_shape_notes() == shape.get_num_shape_notes();
    }
    TAVRILO_CHECK(from_catalogue, where);
    if (shape.use_altered_bass()) {
        TAVRILO_CHECK(shape.get_altered_bass() >= 0 && shape.get_altered_bass() < 12, where);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    load_library();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    load_library();
    // Nothing of an earlier input stays cached, so that a leak shows as one.
    struct Cache_clearer {
        ~Cache_clearer() { chord_generator.clear_cache(); }
    } clear_at_end;
    const std::u16string text =
        wide_text(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string where = "chord text \"" + narrow(text) + "\"";

    const ChordTextReading reading = ChordFinder::ReadChordText(text);
    if (reading.IsRead()) {
        TAVRILO_CHECK(!reading.Text().empty() && reading.Message().empty(), where);
        TAVRILO_CHECK(ChordFinder::ReadChordText(reading.Text()) == reading,
                      where + " read as " + narrow(reading.Text()));
        ChordFinder strict;
        strict.ChordSpec(reading.Text());
        try {
            strict.Search();
        } catch (const InvalidChordSpecException& e) {
            TAVRILO_CHECK(false, where + " read as " + narrow(reading.Text()) +
                                     ", which fails with " + narrow(e.Message()));
        }
    } else {
        TAVRILO_CHECK(reading.FailedPart() != ChordTextPart::None && !reading.Message().empty() &&
                          reading.Text().empty(),
                      where);
    }

    int root = -1;
    int len = 0;
    const bool has_root = get_pitch(root, text, false, len, true);
    const std::u16string root_text = ChordFinder::GetRootNote(text);
    Counted_handle<Chord_shape> custom;
    if (has_root) {
        TAVRILO_CHECK(root >= 0 && root < 12, where);
        TAVRILO_CHECK(len > 0 && static_cast<std::size_t>(len) <= text.size(), where);
        TAVRILO_CHECK(root_text == text.substr(0, static_cast<std::size_t>(len)), where);

        const std::u16string_view rest =
            std::u16string_view(text).substr(static_cast<std::size_t>(len));
        custom = chord_shape_mgr.get_chord_shape(rest, true);
        const Counted_handle<Chord_shape> plain = chord_shape_mgr.get_chord_shape(rest, false);
        if (plain) {
            // A bare symbol is the catalogue's own entry, whether or not customs are allowed.
            TAVRILO_CHECK(is_catalogue_entry(plain.get()), where);
            TAVRILO_CHECK(custom.get() == plain.get(), where);
        } else if (custom) {
            TAVRILO_CHECK(!is_catalogue_entry(custom.get()), where);
            TAVRILO_CHECK(custom.use_count() == 1, where);
            check_custom_shape(*custom, root_text, where);
        }
    } else {
        TAVRILO_CHECK(root_text.empty(), where);
    }

    ChordFinder finder;
    finder.ChordSpec(text);
    const char16_t* expected = nullptr;
    if (text.empty()) {
        expected = u"Missing chord name";
    } else if (!has_root) {
        expected = u"Invalid root note";
    } else if (!custom) {
        expected = u"Invalid chord type";
    }
    try {
        finder.Search();
        TAVRILO_CHECK(expected == nullptr, where + " was accepted");
    } catch (const InvalidChordSpecException& e) {
        TAVRILO_CHECK(expected != nullptr && e.Message() == expected,
                      where + " failed with " + narrow(e.Message()));
        TAVRILO_CHECK(finder.SearchResults().Count() == 0 && finder.Rules().Count() == 0, where);
        return 0;
    }

    const Instrument in = Instrument::current();
    for (const GuitarChord& record : finder.SearchResults()) {
        check_record(record, in, Record_origin::search, in.span);
    }
    const Chord_shape_note* const* entries;
    int count;
    custom->get_shape(entries, count);
    TAVRILO_CHECK(static_cast<int>(finder.ChordNoteDegrees().size()) == count, where);
    TAVRILO_CHECK(static_cast<int>(finder.ChordNoteClasses().size()) == count + 1, where);
    TAVRILO_CHECK(finder.ChordNoteClasses()[0] == NoteClassChoice::Any, where);
    for (int i = 0; i < count; ++i) {
        TAVRILO_CHECK(finder.ChordNoteDegrees()[i] == entries[i]->get_degree(), where);
        const int cls = pitch_class(root + static_cast<int>(entries[i]->get_root_dist()));
        TAVRILO_CHECK(static_cast<int>(finder.ChordNoteClasses()[i + 1]) == cls, where);
    }
    // The default rules of a first search, each the image of its filter.
    TAVRILO_CHECK(finder.Rules().Count() == (custom->use_altered_bass() ? 1 : 2), where);
    for (int i = 0; i < finder.Rules().Count(); ++i) {
        const std::shared_ptr<ChordRule> rule = finder.GetRule(i);
        TAVRILO_CHECK(rule && rule->Equals(*finder.Rules()[i]), where);
    }
    return 0;
}
