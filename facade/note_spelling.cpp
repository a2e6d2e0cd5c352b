/*
 * Turns chord notes into written names, measured from a root. A note tied to a chord degree is
 * spelled through that degree; a note without one takes the written bass or, failing that, the
 * name of its distance from the root. Note_namer applies the same rules and keeps the names it has
 * made, so what it returns are references into its own storage.
 */
#include "tavrilo/note_spelling.h"

#include "facade/chord_spelling.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_namer.h"
#include "theory/chord_shape.h"
#include "theory/pitch.h"

namespace Velmora {

namespace {

constexpr char16_t letters[] = u"CDEFGAB";
constexpr int letter_classes[] = {0, 2, 4, 5, 7, 9, 11};

// The pitch class a note name writes, or -1.
int class_of_name(std::u16string_view name) {
    if (name.empty() || name[0] < u'A' || name[0] > u'G') return -1;
    // Both tables run in the same order: A is at index 5 in each, giving class 9. The range check
    // above guarantees that find succeeds.
    int pc = letter_classes[std::u16string_view(letters).find(name[0])];
    if (name.size() > 1) {
        if (name[1] == sharp_sign || name[1] == u'#') ++pc;
        if (name[1] == flat_sign || name[1] == u'b' || name[1] == u'!') --pc;
    }
    return pitch_class(pc);
}

}  // namespace

std::u16string SpellDegree(std::u16string_view root, int degree, int semitones) {
    return spell_degree_name(root, degree, semitones);
}

std::u16string SpellInterval(std::u16string_view root, int semitones) {
    return spell_interval_name(root, semitones);
}

std::u16string ChartRootName(int pitchClass, bool minor) {
    return get_chart_root_name(pitchClass, minor);
}

std::u16string spell_chord_note(const Chord_note& note, std::u16string_view root,
                                std::u16string_view bass) {
    const Chord_shape_note* degree = note.get_chord_info();
    if (degree == nullptr) {
        if (!bass.empty()) return std::u16string(bass);
        const int root_class = class_of_name(root);
        if (root_class < 0) return {};
        // The distance may span octaves: pitch 64 over root A (class 9) passes 55, four octaves
        // and 7 semitones.
        return SpellInterval(root, note.get_pitch() - root_class);
    }
    return spell_degree_note(*degree, root);
}

const std::u16string& Note_namer::spell(const Chord_note& note) {
    const Chord_shape_note* degree = note.get_chord_info();
    if (degree != nullptr && !root.empty()) {
        const unsigned slot = slot_of(degree);
        // The first degree to reach a slot keeps it. A later one that finds it taken is written to
        // other_name, so that reference holds its text only until the next such call.
        const bool free = degrees[slot] == nullptr;
        if (free) degrees[slot] = degree;
        std::u16string& spelled = free ? degree_names[slot] : other_name;
        spelled = spell_degree_note(*degree, root);
        return spelled;
    }
    const int pc = pitch_class(note.get_pitch());
    if (!has_class_name[pc]) {
        class_names[pc] =
            root.empty() ? ChartRootName(pc, false) : spell_chord_note(note, root, bass);
        has_class_name[pc] = true;
    }
    return class_names[pc];
}

std::u16string spell_degree_note(const Chord_shape_note& degree, std::u16string_view root) {
    return SpellDegree(root, get_written_degree(degree), static_cast<int>(degree.get_root_dist()));
}

std::u16string written_bass(std::u16string_view chord_text) {
    // The last slash counts, so "C6/9/E" is read from "E".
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
