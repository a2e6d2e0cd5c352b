#include "facade/records.h"

#include <algorithm>

#include "facade/chord_spelling.h"
#include "facade/note_spelling.h"

#include "guitar/chord_generator.h"
#include "guitar/finger_assignment.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_shape.h"
#include "theory/pitch.h"

namespace Velmora {

GuitarChord::GuitarChord(Guitar_chord& chord, std::u16string_view root, std::u16string_view bass) {
    const auto lock = library_lock();
    Note_namer names(root, bass);
    copy_fingering(chord, names);
}

GuitarChord::GuitarChord(Guitar_chord& chord, Note_namer& names) {
    copy_fingering(chord, names);
}

GuitarChord::GuitarChord(Basic_guitar_chord& chord, std::u16string_view root,
                         std::u16string_view bass) {
    const auto lock = library_lock();
    // A typed fingering has no chord: the note it marks as root is spelled as charts do.
    std::u16string chart_root;
    for (int i = 0; root.empty() && i < chord.get_num_notes(); ++i) {
        if (chord.get_note(i)->is_root_note()) {
            root = chart_root = ChartRootName(pitch_class(chord.get_note(i)->get_pitch()), false);
        }
    }
    Note_namer names(root, bass);
    copy_fingering(chord, names);
    _naturalScore = chord.get_natural_score();
    if (const std::optional<Finger_assignment> hand = assign_typed_fingers(chord)) show_hand(*hand);
}

void GuitarChord::copy_fingering(const Guitar_chord& chord, Note_namer& names) {
    copy_fingering(static_cast<const Basic_guitar_chord&>(chord), names);
    // The natural score reads the fingers the record shows.
    const Finger_assignment hand = chord.get_hand();
    _naturalScore = chord.get_natural_score(hand);
    show_hand(hand);
}

void GuitarChord::copy_fingering(const Basic_guitar_chord& chord, Note_namer& names) {
    // Widened in place: assigning the narrow range would build a temporary wide string first.
    char text[Basic_guitar_chord::max_notation_len];
    const auto len = static_cast<std::size_t>(chord.write_notation(text, true));
    char16_t wide[Basic_guitar_chord::max_notation_len];
    std::copy(text, text + len, wide);
    _textNotation.assign(wide, len);
    _numberOfFrets = chord_generator.get_chord_max_num_frets();
    _startFret = chord.get_start_fret();
    _capoFret = chord.get_capo_idx();
    _hasBarre = chord.use_barre0();
    _barreFret = chord.get_barre0_fret();
    // A barre mark on an open string records a string but no barre.
    _barreStartString = _hasBarre ? chord.get_barre0_gstr() : 0;
    _notes.resize(static_cast<std::size_t>(chord.get_num_notes()));
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        GuitarChordNote& record = _notes[static_cast<std::size_t>(i)];
        record.Fret(note.get_fret());
        record.GuitarString(note.get_gstring());
        record.Pitch(note.get_pitch());
        record.IsRoot(note.is_root_note());
        record.SpelledName(names.name(note));
        if (_hasBarre) _barreEndString = std::max(_barreEndString, note.get_gstring());
    }
}

void GuitarChord::show_hand(const Finger_assignment& hand) {
    for (GuitarChordNote& note : _notes) {
        if (note.GuitarString() >= 0 && note.GuitarString() < max_num_gstrings)
            note.Finger(hand.fingers[static_cast<std::size_t>(note.GuitarString())]);
    }
    _barres.reserve(static_cast<std::size_t>(hand.num_barres));
    for (int i = 0; i < hand.num_barres; ++i) {
        const Finger_barre& barre = hand.barres[static_cast<std::size_t>(i)];
        GuitarChordBarre record;
        record.Fret(barre.fret);
        record.FirstString(barre.first_gstr);
        record.LastString(barre.last_gstr);
        record.Finger(barre.finger);
        _barres.push_back(record);
    }
}

ChordTypeInfo::ChordTypeInfo(const Counted_handle<Chord_shape>& chord_shape)
    : _name(chord_shape->get_name()),
      _symbol(chord_shape->get_mus_notation()),
      _formula(chord_shape->get_formula()) {}

}  // namespace Velmora
