// Naming any set of pitches: every name must explain them and read back. Each name's text is
// searched strictly and must give its root and chord type; its spelled notes are one per
// pitch, each a letter and at most one sign; names are never repeated.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "theory/pitch.h"

using namespace Velmora;
using namespace tavrilo_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    load_library();
    // Three strings give no fingerings, so each strict search reads the text and nothing more.
    static const bool three_strings = [] {
        ChordFinder finder;
        finder.SetGuitar({40, 45, 50}, 12, 0, 4);
        return true;
    }();
    (void)three_strings;
    struct Cache_clearer {
        ~Cache_clearer() { chord_generator.clear_cache(); }
    } clear_at_end;
    Byte_reader in(data, size);
    std::vector<int> pitches;
    const int count = in.below(9);
    for (int i = 0; i < count; ++i) pitches.push_back(in.any_int(24, 100));
    std::string where = "pitches";
    for (int pitch : pitches) where += " " + std::to_string(pitch);

    const std::vector<ChordName> names = ChordFinder::NameNotes(pitches);
    std::set<std::u16string> seen;
    for (const ChordName& name : names) {
        const std::string text = narrow(name.Text());
        TAVRILO_CHECK(seen.insert(name.Text()).second, where + ": " + text + " named twice");
        TAVRILO_CHECK(name.SpelledNotes().size() == pitches.size(), where + ": " + text);
        for (const std::u16string& note : name.SpelledNotes()) {
            TAVRILO_CHECK(!note.empty() && note.size() <= 2 && note[0] >= u'A' && note[0] <= u'G',
                          where + ": " + text + " spells " + narrow(note));
        }
        ChordFinder strict;
        strict.ChordSpec(name.Text());
        try {
            strict.Search();
        } catch (const InvalidChordSpecException& e) {
            TAVRILO_CHECK(false, where + ": " + text + " fails with " + narrow(e.Message()));
        }
        TAVRILO_CHECK(ChordFinder::GetRootNote(name.Text()) == name.Root(), where + ": " + text);
        // Every pitch class but an outside bass is a degree of the chord searched.
        std::set<int> classes;
        for (NoteClassChoice choice : strict.ChordNoteClasses())
            classes.insert(static_cast<int>(choice));
        const int bass = *std::min_element(pitches.begin(), pitches.end());
        for (int pitch : pitches) {
            if (pitch == bass && name.Bass()) continue;
            TAVRILO_CHECK(classes.count(pitch_class(pitch)) == 1,
                          where + ": " + text + " lacks " + std::to_string(pitch));
        }
    }
    return 0;
}
