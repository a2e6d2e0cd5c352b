/*
 * Yes-or-no tests on a finished fingering, used to keep or drop it by its notes, silent strings,
 * barre, frets or outer notes. Each eval reads the fingering's own counts and notes, and the pitch
 * and fret tests share compare. The ok_for_chord_shape methods look at the chord type alone, so
 * they can answer before there is a fingering. The two lookup functions at the end return shared
 * global predicates, whereas get_new_copy allocates a separate object.
 */
#include "filter/chord_predicate.h"

namespace Velmora {

namespace {
// A mode outside 1 to 5 matches nothing, so a predicate with an unknown mode rejects every value
// it compares.
template <class T>
bool compare(std::int32_t mode, T value, T ref) {
    switch (mode) {
        case 1:
            return value < ref;
        case 2:
            return value == ref;
        case 3:
            return value <= ref;
        case 4:
            return value >= ref;
        case 5:
            return value > ref;
        default:
            return false;
    }
}

// Degree of a note, or 0 for an added bass without one.
int degree_of(const Guitar_note_handle& note) {
    const Chord_shape_note* info = note->get_chord_info();
    return info != nullptr ? info->get_degree() : 0;
}
}  // namespace

bool Complete_shape::eval(const Guitar_chord& chord) const {
    // Completeness is cached inside the fingering on first use.
    return const_cast<Guitar_chord&>(chord).is_complete();
}

bool Chord_num_notes::eval(const Guitar_chord& chord) const {
    switch (mode) {
        case equal:
            return chord.get_num_notes() == num_notes;
        case at_least:
            return chord.get_num_notes() >= num_notes;
        default:
            return false;
    }
}

bool Allow_silent_gstrings::eval(const Guitar_chord& chord) const {
    const int all = chord.get_num_silent_gstrings();
    const int outside = chord.get_num_silent_gstrings_outside_chord();
    switch (mode) {
        // Equal counts mean that no silent string is left unexplained. With 2 silent strings of
        // which 1 lies outside, this mode rejects the fingering; the next one accepts it if the
        // other lies between index finger and thumb.
        case outside_chord:
            return all == outside;
        case outside_or_btw_index_n_thumb:
            return all == outside + chord.get_num_silent_gstrings_btw_index_n_thumb();
        default:
            return false;
    }
}

bool Chord_inversion::eval(const Guitar_chord& chord) const {
    // A negative degree accepts everything, and must be tested first: the next check would turn
    // away fingerings with no shape or with an altered bass.
    if (bass_degree < 0) return true;
    const Chord_shape* shape = chord.get_shape();
    if (shape == nullptr || shape->use_altered_bass()) return false;
    // The count is tested first so that the bass note is not asked for in a fingering without
    // notes. The same order is kept for the top note below.
    return chord.get_num_notes() > 0 && degree_of(chord.get_bass_note()) == bass_degree;
}

bool Chord_inversion::ok_for_chord_shape(const Counted_handle<Chord_shape>& chord_shape) {
    if (!chord_shape || chord_shape->use_altered_bass()) return false;
    // A type that lacks the degree cannot have it in the bass, so it is ruled out here.
    return chord_shape->get_degree_idx(bass_degree) != -1;
}

bool Chord_top_note_degree::eval(const Guitar_chord& chord) const {
    return chord.get_num_notes() > 0 && degree_of(chord.get_top_note()) == degree;
}

// Unlike the inversion test, this one lets a type with an altered bass through, since it concerns
// the top note.
bool Chord_top_note_degree::ok_for_chord_shape(const Counted_handle<Chord_shape>& chord_shape) {
    return chord_shape && chord_shape->get_degree_idx(degree) != -1;
}

bool Ignore_gstring_predicate::eval(const Guitar_chord& chord) const {
    return !chord.has_gstring(gstring);
}

// This looks at the main barre alone; another finger laid across several strings does not fail the
// test.
bool No_barre_predicate::eval(const Guitar_chord& chord) const {
    return !chord.use_barre0();
}

bool Note_pitch_predicate::eval(const Guitar_chord& chord) const {
    if (chord.get_num_notes() == 0) return false;
    // Pitches are compared with their octave: with mode 2 and ref_pitch 60, a note at 72 fails.
    return compare<int>(mode, get_note(chord)->get_pitch(), ref_pitch);
}

bool Note_predicate::eval(const Guitar_chord& chord) const {
    if (note == -1) return true;
    if (chord.get_num_notes() == 0) return false;
    const Guitar_note_handle& n = mode == top_note ? chord.get_top_note() : chord.get_bass_note();
    // Any octave of the note matches: pitch 64 against note 4 leaves 60, a multiple of 12. The
    // sign of the difference does not matter because just zero is tested, and the wider type keeps
    // the subtraction from overflowing.
    return (static_cast<std::int64_t>(n->get_pitch()) - note) % 12 == 0;
}

bool Fret_predicate::eval(const Guitar_chord& chord) const {
    // With ref_fret 5, mode 3 still accepts fret 5 while mode 1 stops at 4.
    return compare<int>(mode, get_fret(chord), ref_fret);
}

// Each copy is rebuilt from its constructor arguments, so a field added to one of these classes
// must be passed on here too. The object comes from new and nothing here keeps hold of it, so the
// receiver has to release it.
Chord_predicate* Top_note_pitch_predicate::get_new_copy() {
    return new Top_note_pitch_predicate(get_mode(), get_ref_pitch());
}
Chord_predicate* Bass_note_pitch_predicate::get_new_copy() {
    return new Bass_note_pitch_predicate(get_mode(), get_ref_pitch());
}
Chord_predicate* Top_note_predicate::get_new_copy() {
    return new Top_note_predicate(get_note());
}
Chord_predicate* Bass_note_predicate::get_new_copy() {
    return new Bass_note_predicate(get_note());
}
Chord_predicate* Start_fret_predicate::get_new_copy() {
    return new Start_fret_predicate(get_mode(), get_ref_fret());
}
Chord_predicate* End_fret_predicate::get_new_copy() {
    return new End_fret_predicate(get_mode(), get_ref_fret());
}

// The result points to a global object shared by all callers, so it must not be deleted. Even
// degrees such as 4 have no predicate and throw a string literal, which a handler for
// std::exception does not catch.
Chord_top_note_degree* get_top_note_degree_predicate(int degree) {
    switch (degree) {
        case 1:
            return &top_note_is_root_p;
        case 3:
            return &top_note_is_3rd_p;
        case 5:
            return &top_note_is_5th_p;
        case 7:
            return &top_note_is_7th_p;
        case 9:
            return &top_note_is_9th_p;
        case 11:
            return &top_note_is_11th_p;
        case 13:
            return &top_note_is_13th_p;
        default:
            throw "usupported note degree";
    }
}

// Strings 0 to 5 have a shared predicate, under the same ownership rule as above. On an instrument
// with more strings, index 6 throws, although the class itself is built from a string number.
Ignore_gstring_predicate* get_ignore_gstring_predicate(int gstring) {
    switch (gstring) {
        case 0:
            return &ignore_gstring0_p;
        case 1:
            return &ignore_gstring1_p;
        case 2:
            return &ignore_gstring2_p;
        case 3:
            return &ignore_gstring3_p;
        case 4:
            return &ignore_gstring4_p;
        case 5:
            return &ignore_gstring5_p;
        default:
            throw "unsupported guitar string";
    }
}

}  // namespace Velmora
