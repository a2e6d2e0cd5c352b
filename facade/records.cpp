#include "facade/records.h"

#include <algorithm>

#include "guitar/chord_generator.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_shape.h"

namespace Velmora {

GuitarChord::GuitarChord(Basic_guitar_chord& chord) {
    const auto lock = library_lock();
    const std::string& text = chord.to_string(true);
    _textNotation.assign(text.begin(), text.end());
    _numberOfFrets = chord_generator.get_chord_max_num_frets();
    _startFret = chord.get_start_fret();
    _capoFret = chord.get_capo_idx();
    _hasBarre = chord.use_barre0();
    _barreFret = chord.get_barre0_fret();
    // A barre mark on an open string records a string but no barre.
    _barreStartString = _hasBarre ? chord.get_barre0_gstr() : 0;
    _notes.reserve(static_cast<std::size_t>(chord.get_num_notes()));
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        GuitarChordNote record;
        record.Fret(note.get_fret());
        record.GuitarString(note.get_gstring());
        record.Pitch(note.get_pitch());
        record.IsRoot(note.is_root_note());
        _notes.push_back(record);
        if (_hasBarre) _barreEndString = std::max(_barreEndString, note.get_gstring());
    }
}

ChordTypeInfo::ChordTypeInfo(const Counted_handle<Chord_shape>& chord_shape)
    : _name(chord_shape->get_name()),
      _symbol(chord_shape->get_mus_notation()),
      _formula(chord_shape->get_formula()) {}

}  // namespace Velmora
