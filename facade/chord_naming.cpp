// ChordFinder's naming of fingerings and pitches, over the catalogue the library has read.
#include <memory>

#include "facade/chord_spelling.h"
#include "facade/library_frame.h"
#include "tavrilo/chord_finder.h"
#include "theory/chord_namer.h"
#include "theory/pitch.h"

namespace Velmora {

namespace {

// The catalogue never changes once read, so one namer serves the process; it is built after
// the catalogue and goes down before it.
const Chord_namer& namer() {
    // Must come before the static below, whose constructor is given the catalogue. If loading
    // throws, the static stays unbuilt and a later call tries again.
    require_library();
    static const Chord_namer catalogue_namer(chord_shape_mgr);
    return catalogue_namer;
}

std::vector<std::u16string> spell_notes(const Chord_name& name, const std::u16string& root,
                                        const std::vector<int>& pitches) {
    const Chord_shape_note* const* entries;
    int count;
    name.shape->get_shape(entries, count);
    std::vector<std::u16string> spelled;
    spelled.reserve(pitches.size());
    for (int pitch : pitches) {
        // Semitones above the root. The difference can be negative, hence the second folding:
        // pitch class 0 over root 9 gives -9, which becomes 3.
        const int above = pitch_class(pitch_class(pitch) - name.root);
        const Chord_shape_note* degree = nullptr;
        // Stops at the first entry with this distance, so the shape's own order decides between
        // two degrees that sound the same.
        for (int e = 0; e < count && degree == nullptr; ++e) {
            if (pitch_class(static_cast<int>(entries[e]->get_root_dist())) == above)
                degree = entries[e];
        }
        // A pitch that matches no degree takes the bass's spelling when the name has a bass, and
        // the chart name otherwise.
        spelled.push_back(
            degree ? spell_degree_note(*degree, root)
                   : (name.bass >= 0 ? name.bass_name : get_chart_name(pitch_class(pitch))));
    }
    return spelled;
}

ChordName make_record(const Chord_name& name, const std::vector<int>& pitches) {
    ChordName record;
    record.Text(name.text);
    record.Root(name.root_name);
    // Reads the root back from the record, so Root has to be set first.
    record.SpelledNotes(spell_notes(name, record.Root(), pitches));
    // A negative bass means the name has none, and the record's Bass is then left unset.
    if (name.bass >= 0) record.Bass(name.bass_name);
    record.ChordType(ChordTypeInfo(name.shape));
    std::vector<std::u16string> missing;
    missing.reserve(name.missing.size());
    for (const Chord_shape_note* note : name.missing) missing.push_back(note->get_mus_notation());
    record.MissingDegrees(std::move(missing));
    return record;
}

}  // namespace

std::vector<ChordName> ChordFinder::NameChord(const GuitarChord& chord) {
    const auto lock = library_lock();
    std::vector<int> pitches;
    pitches.reserve(chord.Notes().size());
    for (const GuitarChordNote& note : chord.Notes()) pitches.push_back(note.Pitch());
    // NameNotes takes the library lock again while this call still holds it, so the lock must
    // allow the same thread in twice.
    return NameNotes(pitches);
}

std::vector<ChordName> ChordFinder::NameNotes(const std::vector<int>& pitches) {
    const auto lock = library_lock();
    // Names keep the namer's order in the result, and no names give an empty list. The lock stays
    // held while the records are built, since they read the shapes the names refer to.
    const std::vector<Chord_name> names = namer().get_names(pitches);
    std::vector<ChordName> records;
    records.reserve(names.size());
    for (const Chord_name& name : names) records.push_back(make_record(name, pitches));
    return records;
}

}  // namespace Velmora
