/*
 * Turns pitches and chord degrees into note names with at most one accidental, working from the
 * root as written. SpellDegree does the central work: the degree gives the letter, the semitones
 * give the pitch class, and the sign is the gap left between them. SpellInterval picks a degree
 * for a bare interval and hands over to it, while the chord note functions choose between degree,
 * written bass and interval. Note_namer keeps earlier results for reuse. An unreadable root or an
 * out-of-range degree yields an empty name, not an error.
 */
#include "facade/note_spelling.h"

#include "facade/chord_spelling.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_shape.h"
#include "theory/pitch.h"

namespace Velmora {

namespace {

constexpr char16_t flat = u'\u266D';
constexpr char16_t sharp = u'\u266F';
constexpr char16_t letters[] = u"CDEFGAB";
// Semitones above C, in step with letters: index 5 is A there and 9 here. A letter index is used
// in both arrays, so their order must stay the same.
constexpr int letter_classes[] = {0, 2, 4, 5, 7, 9, 11};

// The remainder of a negative value is negative in C++, so 12 is added and the remainder taken
// again: -2 becomes 10.
int mod12(int value) {
    return ((value % 12) + 12) % 12;
}

struct Written_note {
    int letter;  // 0 = C .. 6 = B
    int accidental;
};

// A name's letter and sign; ASCII "#" and "b" are read too, for hosts passing typed text.
bool read_name(std::u16string_view name, Written_note& note) {
    if (name.empty() || name[0] < u'A' || name[0] > u'G') return false;
    note.letter = static_cast<int>(std::u16string_view(letters).find(name[0]));
    note.accidental = 0;
    if (name.size() > 1) {
        if (name[1] == sharp || name[1] == u'#') note.accidental = 1;
        if (name[1] == flat || name[1] == u'b' || name[1] == u'!') note.accidental = -1;
    }
    return true;
}

std::u16string name_of(int letter, int accidental) {
    std::u16string name(1, letters[letter]);
    if (accidental > 0) name += sharp;
    if (accidental < 0) name += flat;
    return name;
}

// The name of a pitch class with one kind of sign: a natural where there is one.
std::u16string plain_name(int pitch_class, bool use_sharp) {
    // Naturals go first, so pitch class 5 is F and not E♯. The second loop then meets just the
    // five classes between them, where 10 becomes A♯ or B♭.
    for (int letter = 0; letter < 7; ++letter) {
        if (letter_classes[letter] == pitch_class) return name_of(letter, 0);
    }
    for (int letter = 0; letter < 7; ++letter) {
        if (mod12(letter_classes[letter] + (use_sharp ? 1 : -1)) == pitch_class) {
            return name_of(letter, use_sharp ? 1 : -1);
        }
    }
    return {};
}

}  // namespace

std::u16string SpellDegree(std::u16string_view root, int degree, int semitones) {
    Written_note written;
    if (!read_name(root, written) || degree < 1 || degree > 13) return {};
    const int pitch_class = mod12(letter_classes[written.letter] + written.accidental + semitones);
    const int letter = (written.letter + degree - 1) % 7;
    // For root C, degree 7 and 10 semitones the letter is B (11), and 10 - 11 wraps to 11, which
    // the next line folds to -1, a flat. Without the fold it would count as eleven sharps.
    int accidental = mod12(pitch_class - letter_classes[letter]);
    if (accidental > 6) accidental -= 12;
    if (accidental >= -1 && accidental <= 1) return name_of(letter, accidental);
    // A double sharp or flat: the natural, else the single sign of the same direction.
    return plain_name(pitch_class, accidental > 0);
}

std::u16string SpellInterval(std::u16string_view root, int semitones) {
    static constexpr int degrees[] = {1, 2, 2, 3, 3, 4, 4, 5, 6, 6, 7, 7};
    const int interval = mod12(semitones);
    int degree = degrees[interval];
    // The tritone: ♯4 in sharp keys, ♭5 in flat ones.
    if (interval == 6 && root.size() > 0 &&
        (root[0] == u'F' ||
         (root.size() > 1 && (root[1] == flat || root[1] == u'b' || root[1] == u'!')))) {
        // Just the first letter is tested for F, so F♯ takes the fifth as well and its tritone
        // reads C instead of B♯.
        degree = 5;
    }
    return SpellDegree(root, degree, interval);
}

std::u16string ChartRootName(int pitchClass, bool minor) {
    static const char16_t* const major_names[] = {u"C",  u"D♭", u"D",  u"E♭", u"E",  u"F",
                                                  u"F♯", u"G",  u"A♭", u"A",  u"B♭", u"B"};
    static const char16_t* const minor_names[] = {u"C",  u"C♯", u"D",  u"E♭", u"E",  u"F",
                                                  u"F♯", u"G",  u"G♯", u"A",  u"B♭", u"B"};
    const int pc = mod12(pitchClass);
    return minor ? minor_names[pc] : major_names[pc];
}

std::u16string spell_chord_note(const Chord_note& note, std::u16string_view root,
                                std::u16string_view bass) {
    const Chord_shape_note* degree = note.get_chord_info();
    if (degree == nullptr) {
        // The bass is returned as written, without comparing it with the note's pitch.
        if (!bass.empty()) return std::u16string(bass);
        Written_note written;
        if (!read_name(root, written)) return {};
        return SpellInterval(
            root, note.get_pitch() - letter_classes[written.letter] - written.accidental);
    }
    return spell_degree_note(*degree, root);
}

// The reference points into this object. One to other_name holds its text until the next note that
// finds its slot taken, so copy the name before asking for another.
const std::u16string& Note_namer::spell(const Chord_note& note) {
    const Chord_shape_note* degree = note.get_chord_info();
    if (degree != nullptr && !root.empty()) {
        const unsigned slot = slot_of(degree);
        const bool free = degrees[slot] == nullptr;
        // The first degree to reach a slot keeps it. Later ones are spelled into other_name, which
        // leaves the stored name matching its degree pointer.
        if (free) degrees[slot] = degree;
        std::u16string& spelled = free ? degree_names[slot] : other_name;
        spelled = spell_degree_note(*degree, root);
        return spelled;
    }
    // Notes without a degree, and every note when there is no root, are cached by pitch class.
    // That is enough because neither spelling depends on the octave.
    const int pc = pitch_class(note.get_pitch());
    if (!has_class_name[pc]) {
        class_names[pc] =
            root.empty() ? ChartRootName(pc, false) : spell_chord_note(note, root, bass);
        has_class_name[pc] = true;
    }
    return class_names[pc];
}

std::u16string spell_degree_note(const Chord_shape_note& degree, std::u16string_view root) {
    // The written degree is the number in the label: "4" of a sus4 is stored as a raised 3.
    int written = 0;
    // Signs and brackets are skipped and digits accumulate, so "♭7" gives 7 and "13" gives 1 * 10
    // + 3. A label without digits leaves 0, which SpellDegree answers with an empty name.
    for (char16_t ch : degree.get_mus_notation()) {
        if (ch >= u'0' && ch <= u'9') written = written * 10 + (ch - u'0');
    }
    return SpellDegree(root, written, static_cast<int>(degree.get_root_dist()));
}

std::u16string written_bass(std::u16string_view chord_text) {
    // The last slash counts, so an earlier one inside the chord type does not hide the bass. If no
    // note can be read after it, the result is empty.
    const std::size_t slash = chord_text.rfind(u'/');
    if (slash == std::u16string_view::npos) return {};
    std::u16string_view rest = chord_text.substr(slash + 1);
    while (!rest.empty() && rest.front() == u' ') rest.remove_prefix(1);
    int pitch;
    int len;
    if (!get_pitch(pitch, rest, false, len, true)) return {};
    return std::u16string(rest.substr(0, static_cast<std::size_t>(len)));
}

}  // namespace Velmora
