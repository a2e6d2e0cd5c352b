#include "tavrilo/records.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "facade/chord_spelling.h"
#include "tavrilo/note_spelling.h"

#include "guitar/chord_generator.h"
#include "guitar/finger_assignment.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_shape.h"
#include "theory/pitch.h"

namespace Velmora {

namespace {

// A refilled record's name is overwritten in place: nearly every name is one or two letters
// on both sides, which a string holds in its own buffer, and an assignment is a call that
// checks for aliasing and capacity first.
inline void copy_name(std::u16string& to, const std::u16string& from) {
    const std::size_t len = from.size();
    if (len - 1 >= 2 || to.size() - 1 >= 2) {
        to = from;
        return;
    }
    if (to.size() < len) {
        to.push_back(u' ');
    } else if (to.size() > len) {
        to.pop_back();
    }
    // Two characters in one move: a one-letter name's second is its terminating null, which
    // a string lets be written with a null.
    std::memcpy(to.data(), from.data(), 2 * sizeof(char16_t));
}

}  // namespace

// Inline into the search's records, nearly all of which keep the count of barres the
// record had.
inline void GuitarChord::show_barres(const Finger_assignment& hand) {
    const int count = std::clamp(hand.num_barres, 0, Finger_assignment::max_barres);
    if (_barres.size() != static_cast<std::size_t>(count)) {
        _barres.resize(static_cast<std::size_t>(count));
    }
    for (int i = 0; i < count; ++i) {
        const Finger_barre& barre = hand.barres[static_cast<std::size_t>(i)];
        GuitarChordBarre& shown = _barres[static_cast<std::size_t>(i)];
        shown.Fret(barre.fret);
        shown.FirstString(barre.first_gstr);
        shown.LastString(barre.last_gstr);
        shown.Finger(barre.finger);
    }
}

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
    const std::optional<Finger_assignment> hand = assign_typed_fingers(
        chord, chord_generator.get_reach(), chord_generator.get_chord_max_num_frets());
    copy_fingering(chord, names, hand ? &*hand : nullptr);
    _naturalScore = chord.get_natural_score();
    if (hand) show_barres(*hand);
}

void GuitarChord::copy_fingering(const Guitar_chord& chord, Note_namer& names) {
    // The natural score reads the fingers the record shows.
    const Finger_assignment hand = chord.get_hand();
    copy_fingering(static_cast<const Basic_guitar_chord&>(chord), names, &hand);
    _naturalScore = chord.get_natural_score(hand);
    show_barres(hand);
}

void GuitarChord::copy_fingering(const Basic_guitar_chord& chord, Note_namer& names,
                                 const Finger_assignment* hand) {
    // Widened in place: assigning the narrow range would build a temporary wide string first.
    char text[Basic_guitar_chord::max_notation_len];
    const auto len = static_cast<std::size_t>(chord.write_notation(text, true));
    _textNotation.resize(len);
    std::copy(text, text + len, _textNotation.begin());
    _numberOfFrets = chord_generator.get_chord_max_num_frets();
    _startFret = chord.get_start_fret();
    _capoFret = chord.get_capo_idx();
    _hasBarre = chord.use_barre0();
    _barreFret = chord.get_barre0_fret();
    // A barre mark on an open string records a string but no barre.
    _barreStartString = _hasBarre ? chord.get_barre0_gstr() : 0;
    // Read into locals: copying a name is a call, after which fields would be read again.
    std::array<std::int8_t, max_num_gstrings> fingers{};
    if (hand != nullptr) fingers = hand->fingers;
    const int num_notes = chord.get_num_notes();
    int top_gstr = 0;
    _notes.resize(static_cast<std::size_t>(num_notes));
    GuitarChordNote* record = _notes.data();
    for (int i = 0; i < num_notes; ++i, ++record) {
        const Guitar_chord_note& note = *chord.get_note(i);
        const int gstr = note.get_gstring();
        record->_fret = note.get_fret();
        record->_guitarString = gstr;
        record->_pitch = note.get_pitch();
        record->_isRoot = note.is_root_note();
        copy_name(record->_spelledName, names.name(note));
        record->_finger = static_cast<unsigned>(gstr) < max_num_gstrings
                              ? fingers[static_cast<std::size_t>(gstr)]
                              : 0;
        top_gstr = std::max(top_gstr, gstr);
    }
    _barreEndString = _hasBarre ? top_gstr : 0;
}

ChordTypeInfo::ChordTypeInfo(const Counted_handle<Chord_shape>& chord_shape)
    : _name(chord_shape->get_name()),
      _symbol(chord_shape->get_mus_notation()),
      _formula(chord_shape->get_formula()) {}

}  // namespace Velmora
