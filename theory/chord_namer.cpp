/*
 * Finds the names under which a set of pitches can be read as a chord, by trying the catalogue's
 * types at each of the twelve roots. The constructor reduces each type to bit masks of pitch
 * classes; get_names builds the same kind of mask from the pitches, keeps the types that fit and
 * sorts the results best first. A fit counts only if get_text finds a spelling that reads_back
 * confirms through the catalogue's own reader. The outcome is cached in forms, which const calls
 * fill too. Type indices are catalogue positions and the catalogue is held by pointer, so it must
 * outlive the namer.
 */
#include "theory/chord_namer.h"

#include <algorithm>
#include <tuple>

#include "theory/pitch.h"

namespace Velmora {

namespace {

constexpr std::uint16_t all_classes = 0xFFF;

// The argument must already be reduced to 0 to 11, since shifting by a negative count is
// undefined.
std::uint16_t class_bit(int pitch_class) {
    return static_cast<std::uint16_t>(1u << pitch_class);
}

// The pitch classes of `set` counted from `root` instead of from C.
std::uint16_t relative_to(std::uint16_t set, int root) {
    if (root == 0) return set;
    // A rotation within twelve bits: C, E and G are bits 0, 4 and 7, and counted from root 4 they
    // become 8, 0 and 3.
    return static_cast<std::uint16_t>(((set >> root) | (set << (12 - root))) & all_classes);
}

// A form is twice the symbol index, plus 1 if spaced. The last index, 16382, gives at most 32765,
// which still fits an int16_t.
constexpr std::size_t max_symbols = 16383;  // what a form of the text cache can index

}  // namespace

std::u16string get_chart_name(int pitch_class) {
    static const char16_t* const names[12] = {u"C",       u"C\u266F", u"D",       u"E\u266D",
                                              u"E",       u"F",       u"F\u266F", u"G",
                                              u"A\u266D", u"A",       u"B\u266D", u"B"};
    // Any int is accepted, as it is reduced first. The qualifier is needed because the parameter
    // hides the function of the same name.
    return names[Velmora::pitch_class(pitch_class)];
}

Chord_namer::Chord_namer(const Chord_shape_mgr& catalogue_val) : catalogue(&catalogue_val) {
    const int count = catalogue->get_num_shapes();
    types.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Type type;
        type.shape = catalogue->get_chord_shape(i);
        const Chord_shape_note* const* entries;
        type.shape->get_shape(entries, type.num_entries);
        for (int e = 0; e < type.num_entries; ++e) {
            const std::uint16_t bit =
                class_bit(pitch_class(static_cast<int>(entries[e]->get_root_dist())));
            type.degrees |= bit;
            if (!type.shape->is_degree_optional(entries[e]->get_degree())) type.required |= bit;
        }
        // Such a type holds a minor third and a minor sixth but no major third. Degrees 0, 3 and 8
        // on C are also an A flat major triad over its third, so rank puts these readings last.
        type.inverted_triad_reading = (type.degrees & class_bit(3)) != 0 &&
                                      (type.degrees & class_bit(8)) != 0 &&
                                      (type.degrees & class_bit(4)) == 0;
        // Must run before the push_back, while types.size() is still the index this type will get.
        if ((type.required & 1) == 0) rootless.push_back(types.size());
        types.push_back(std::move(type));
    }
    forms.assign(types.size() * 12 * 13, unknown_form);
}

std::vector<Chord_name> Chord_namer::get_names(const std::vector<int>& pitches) const {
    std::vector<Chord_name> names;
    if (pitches.empty()) return names;
    const int bass_pitch = *std::min_element(pitches.begin(), pitches.end());
    const int bass = pitch_class(bass_pitch);
    std::uint16_t sounding = 0;
    // Classes of the notes above the bass (a unison with it is the bass): a bass outside the
    // chord must not sound again higher up.
    std::uint16_t upper = 0;
    for (int pitch : pitches) {
        const std::uint16_t bit = class_bit(pitch_class(pitch));
        sounding |= bit;
        // Compares pitches, not classes: 40, 40, 47 leaves only class 11 here, while an added 52
        // would bring the bass class 4 back in.
        if (pitch != bass_pitch) upper |= bit;
    }

    for (int root = 0; root < 12; ++root) {
        const std::uint16_t all = relative_to(sounding, root);
        const std::uint16_t above = relative_to(upper, root);
        const std::uint16_t bass_bit = class_bit(pitch_class(bass - root));
        // A root that does not sound can only be that of a type whose root is optional.
        const bool root_sounds = (sounding & class_bit(root)) != 0;
        const std::size_t count = root_sounds ? types.size() : rootless.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t t = root_sounds ? i : rootless[i];
            const Type& type = types[t];
            std::uint16_t heard;
            bool bass_in_chord = true;
            // Nothing may sound outside the type, and each required degree must sound.
            if ((all & ~type.degrees) == 0 && (type.required & ~all) == 0) {
                heard = all;
            } else if (bass != root && (type.degrees & bass_bit) == 0 &&
                       (above & ~type.degrees) == 0 && (type.required & ~above) == 0) {
                // The bass is foreign to the chord and is left out of the match. D below C, E and
                // G fits a major type as C over D; a second D higher up would stay in the mask and
                // rule it out.
                heard = above;
                bass_in_chord = false;
            } else {
                continue;
            }
            const int idx = static_cast<int>(t);
            const int slash_bass = bass == root ? -1 : bass;
            std::u16string text = get_text(idx, root, slash_bass);
            // A fit that no spelling can express unambiguously is dropped.
            if (text.empty()) continue;

            Chord_name name;
            name.root = root;
            name.bass = slash_bass;
            name.bass_in_chord = bass_in_chord;
            name.shape_idx = idx;
            name.shape = type.shape;
            name.text = std::move(text);
            const Chord_shape_note* const* entries;
            int count;
            type.shape->get_shape(entries, count);
            for (int e = 0; e < count; ++e) {
                const std::uint16_t bit =
                    class_bit(pitch_class(static_cast<int>(entries[e]->get_root_dist())));
                // Required classes were checked against the same mask, so only optional degrees
                // can end up here.
                if ((heard & bit) == 0) name.missing.push_back(entries[e]);
            }
            names.push_back(std::move(name));
        }
    }

    // Compared from left to right, with false before true, so a root in the bass beats a slash
    // chord. Type and root together are unique for each name, so there are no ties and the order
    // is fixed.
    const auto rank = [&](const Chord_name& name) {
        const Type& type = types[static_cast<std::size_t>(name.shape_idx)];
        return std::make_tuple(type.inverted_triad_reading, name.bass >= 0, !name.bass_in_chord,
                               name.missing.size(), type.num_entries, name.shape_idx,
                               pitch_class(name.root - bass));
    };
    std::sort(names.begin(), names.end(),
              [&](const Chord_name& a, const Chord_name& b) { return rank(a) < rank(b); });
    return names;
}

std::u16string Chord_namer::make_text(const Chord_shape& shape, int symbol_idx, bool spaced,
                                      int root, int bass) {
    std::u16string text = get_chart_name(root);
    text += shape.get_symbols()[static_cast<std::size_t>(symbol_idx)];
    if (bass >= 0) {
        text += spaced ? u" /" : u"/";
        text += get_chart_name(bass);
    }
    return text;
}

std::u16string Chord_namer::get_text(int type_idx, int root, int bass) const {
    const Chord_shape& shape = *types[static_cast<std::size_t>(type_idx)].shape;
    // The thirteenth bass slot is for "no bass", -1 shifted to 0. Type 2, root 4, bass 7 lands at
    // (2 * 12 + 4) * 13 + 8 = 372.
    std::int16_t& form =
        forms[(static_cast<std::size_t>(type_idx) * 12 + static_cast<std::size_t>(root)) * 13 +
              static_cast<std::size_t>(bass + 1)];
    if (form == unknown_form) {
        // Set before the search, so that a fruitless search is remembered as well and not
        // repeated.
        form = no_form;
        // The printed symbol first; a space before "/" keeps a symbol from running into a
        // longer one that goes on with "/" and a note name.
        const std::size_t count = std::min(shape.get_symbols().size(), max_symbols);
        for (std::size_t s = 0; s < count && form == no_form; ++s) {
            for (bool spaced : {false, true}) {
                // Without a bass the spaced text would be identical.
                if (spaced && bass < 0) break;
                const int idx = static_cast<int>(s);
                if (reads_back(make_text(shape, idx, spaced, root, bass), type_idx, root, bass)) {
                    form = static_cast<std::int16_t>(2 * idx + (spaced ? 1 : 0));
                    break;
                }
            }
        }
    }
    if (form == no_form) return std::u16string();
    // Undoes the packing: form 5 is symbol 2 with the space.
    return make_text(shape, form / 2, form % 2 != 0, root, bass);
}

bool Chord_namer::reads_back(const std::u16string& text, int type_idx, int root, int bass) const {
    int read_root;
    int len;
    // The root can change in reading: a symbol that began with a sharp sign would turn C into C
    // sharp.
    if (!get_pitch(read_root, text, false, len, true) || read_root != root) return false;
    const std::u16string_view descr =
        std::u16string_view(text).substr(static_cast<std::size_t>(len));
    if (matched_type(descr) != type_idx) return false;
    const Counted_handle<Chord_shape> read = catalogue->get_chord_shape(descr, true);
    if (!read) return false;
    // Without a bass the reader must return the catalogue's own object. With one, the type rests
    // on the matched_type check above, and only the bass is compared here.
    if (bass < 0) return read.get() == types[static_cast<std::size_t>(type_idx)].shape.get();
    return read->use_altered_bass() && read->get_altered_bass() == bass;
}

int Chord_namer::matched_type(std::u16string_view descr) const {
    int best = -1;
    std::size_t best_end = 0;
    for (std::size_t t = 0; t < types.size(); ++t) {
        std::size_t end;
        // The longest match wins, and on equal length the earlier type stays. The value of end is
        // used only after a successful fit.
        if (types[t].shape->fits_descr(descr, end) && (best < 0 || end > best_end)) {
            best = static_cast<int>(t);
            best_end = end;
        }
    }
    return best;
}

}  // namespace Velmora
