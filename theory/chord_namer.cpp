/*
 * Turns sounding pitches into ranked chord names by comparing 12-bit sets of pitch classes. The
 * Chord_namer constructor reduces each catalogue type to such sets, a family and a symbol order.
 * get_names then tries the types on twelve roots, spells and sorts the matches, and lets the first
 * one correct the spelling of the others before a second sort. Texts come from get_text, which
 * accepts a symbol once reads_back parses it to the same root, type and bass, and keeps the
 * outcome in forms, a cache that const calls fill.
 */
#include "theory/chord_namer.h"

#include <algorithm>
#include <array>

#include "theory/pitch.h"

namespace Velmora {

namespace {

constexpr std::uint16_t all_classes = 0xFFF;

// Callers reduce the argument to 0 to 11 first, since a higher bit would fall outside all_classes.
// Whether bit 0 stands for C or for the root depends on the set it is used with.
std::uint16_t class_bit(int pitch_class) {
    return static_cast<std::uint16_t>(1u << pitch_class);
}

// The pitch classes of `set` counted from `root` instead of from C.
std::uint16_t relative_to(std::uint16_t set, int root) {
    // The rest is a 12-bit rotation. C E G is bits 0, 4 and 7 (0x091); from root 4 the right shift
    // gives 0x009 and the left shift 0x100 after the mask, together bits 0, 3 and 8: E, with G and
    // C above it.
    if (root == 0) return set;
    return static_cast<std::uint16_t>(((set >> root) | (set << (12 - root))) & all_classes);
}

// get_text stores 2 * position + 1 at most, so the last position, 16382, gives 32765 and still
// fits the std::int16_t of the cache.
constexpr std::size_t max_symbols = 16383;  // what a form of the text cache can index

constexpr char16_t letters[] = u"CDEFGAB";
// Runs parallel to letters: entry i is the pitch class of letters[i] without a sign.
constexpr int letter_classes[] = {0, 2, 4, 5, 7, 9, 11};

// The pitch class is letter_classes[letter] + accidental, which can leave 0 to 11 (C♭ is -1), so
// users reduce it with pitch_class.
struct Written_note {
    int letter;  // 0 = C .. 6 = B
    int accidental;
};

// A name's letter and sign; ASCII "#" and "b" are read too, for hosts passing typed text.
bool read_name(std::u16string_view name, Written_note& note) {
    // The range check makes the find below certain to succeed. On failure the note is left unset,
    // so callers must test the result before using it.
    if (name.empty() || name[0] < u'A' || name[0] > u'G') return false;
    note.letter = static_cast<int>(std::u16string_view(letters).find(name[0]));
    note.accidental = 0;
    if (name.size() > 1) {
        if (name[1] == sharp_sign || name[1] == u'#') note.accidental = 1;
        if (name[1] == flat_sign || name[1] == u'b' || name[1] == u'!') note.accidental = -1;
    }
    return true;
}

// Only the direction of the accidental counts: 2 would be written with a single sharp, which is
// why spell_degree_name sends double signs to plain_name instead.
std::u16string name_of(int letter, int accidental) {
    std::u16string name(1, letters[letter]);
    if (accidental > 0) name += sharp_sign;
    if (accidental < 0) name += flat_sign;
    return name;
}

// The name of a pitch class with one kind of sign: a natural where there is one.
std::u16string plain_name(int pc, bool use_sharp) {
    // Naturals are tried first so that class 5 is F and never E♯. Class 1 has no natural: with
    // sharps C (0 + 1) matches and gives C♯, with flats D (2 - 1) matches and gives D♭.
    for (int letter = 0; letter < 7; ++letter) {
        if (letter_classes[letter] == pc) return name_of(letter, 0);
    }
    for (int letter = 0; letter < 7; ++letter) {
        if (pitch_class(letter_classes[letter] + (use_sharp ? 1 : -1)) == pc) {
            return name_of(letter, use_sharp ? 1 : -1);
        }
    }
    return {};
}

// A root a chart would print: B♯, E♯, C♭ and F♭ are spelled only as notes inside a chord.
bool is_root_spelling(const std::u16string& name) {
    return name.size() == 1 ||
           (name != u"B\u266F" && name != u"E\u266F" && name != u"C\u266D" && name != u"F\u266D");
}

// What the family of a type reads in its formula: the kind of each degree, by its distance
// above the root.
struct Formula_facts {
    int third = -1;  // distance of the third: 3 minor, 4 major, 2 or 5 suspended
    int fifth = -1;
    int seventh = -1;
    // Distances are reduced to one octave, so an unaltered ninth is 2, an eleventh 5 and a
    // thirteenth 9. A degree absent from the formula stays -1, which the >= 0 and < 0 tests of
    // family_of rely on.
    int ninth = -1;
    int eleventh = -1;
    int thirteenth = -1;
    int others = 0;  // degrees that are none of these (the root aside)
};

// When a formula has two degrees of one kind, such as two altered ninths, the later one overwrites
// the earlier.
Formula_facts read_formula(const Chord_shape_note* const* entries, int count) {
    Formula_facts facts;
    for (int e = 0; e < count; ++e) {
        const int dist = pitch_class(static_cast<int>(entries[e]->get_root_dist()));
        switch (entries[e]->get_degree()) {
            case 1:
                // A first degree away from the root is counted as foreign, which puts the type in
                // family 7.
                if (dist != 0) ++facts.others;
                break;
            case 3:
                facts.third = dist;
                break;
            case 5:
                facts.fifth = dist;
                break;
            case 7:
                facts.seventh = dist;
                break;
            case 9:
                facts.ninth = dist;
                break;
            case 11:
                facts.eleventh = dist;
                break;
            case 13:
                facts.thirteenth = dist;
                break;
            default:
                ++facts.others;
        }
    }
    return facts;
}

// The tests run from the exceptional to the ordinary and each relies on the earlier returns, so
// their order matters: the last lines may assume a known third, a plain fifth and unaltered
// extensions.
int family_of(const Formula_facts& f) {
    const bool major = f.third == 4;
    const bool minor = f.third == 3;
    const bool suspended = f.third == 2 || f.third == 5;
    const bool extended = f.ninth >= 0 || f.eleventh >= 0 || f.thirteenth >= 0;
    if (f.others > 0) return 7;
    if (f.third < 0) {
        if (f.fifth == 7 && f.seventh < 0 && !extended) return 0;  // power chord
        // The eleventh chord leaves its third out (C11: 1, 5, ♭7, 9, 11).
        if (f.seventh == 10 && f.eleventh == 5 && f.thirteenth < 0 && f.ninth >= 0) {
            return f.ninth == 2 ? 5 : 6;
        }
        return 7;
    }
    // The diminished and augmented chords move their fifth by definition.
    const bool diminished = minor && f.fifth == 6 && f.seventh != 11;
    // Restricted to the bare triad: with a seventh or an extension the raised fifth counts as an
    // alteration, so 1, 3, ♯5, ♭7 fails plain_fifth and lands in family 6.
    const bool augmented = major && f.fifth == 8 && f.seventh < 0 && !extended;
    if (f.seventh == 9 && !diminished) return 7;
    // A formula without a fifth passes as plain, so leaving the fifth out does not by itself make
    // a type altered.
    const bool plain_fifth = f.fifth < 0 || f.fifth == 7 || diminished || augmented;
    const bool altered_extension = (f.ninth >= 0 && f.ninth != 2) ||
                                   (f.eleventh >= 0 && f.eleventh != 5) ||
                                   (f.thirteenth >= 0 && f.thirteenth != 9);
    if (!plain_fifth || altered_extension) return 6;
    if (diminished && extended) return 6;
    // Tested before the seventh and the extensions, so a suspended ninth chord stays with the
    // suspended family instead of joining the ninths.
    if (suspended) return 3;
    // For 1, 3, 5, 9 the seventh is -1 and the ninth 2, which gives family 2; without the ninth
    // the same line gives 0.
    if (f.seventh < 0) return extended ? 2 : 0;
    if (!extended) return 1;
    if (f.eleventh < 0 && f.thirteenth < 0) return 4;
    return 5;
}

// The pitch classes of the degrees that may be left out without making the name untrue.
std::uint16_t implied_of(const Chord_shape& shape, const Chord_shape_note* const* entries,
                         int count, const Formula_facts& f) {
    std::uint16_t implied = 0;
    for (int e = 0; e < count; ++e) {
        const Chord_shape_note& note = *entries[e];
        // A degree the type requires can never be implied, because a name that lacks it does not
        // match at all.
        if (!shape.is_degree_optional(note.get_degree())) continue;
        const int dist = pitch_class(static_cast<int>(note.get_root_dist()));
        bool is_implied = false;
        switch (note.get_degree()) {
            case 5:
                is_implied = dist == 7;
                break;
            case 9:
                // In 1, 3, 5, ♭7, 9, 13 the thirteenth is 9, so an optional ninth at distance 2 is
                // implied; a ♭9 at distance 1 never is, since dropping it would change what the
                // name promises.
                is_implied = dist == 2 && (f.eleventh == 5 || f.thirteenth == 9);
                break;
            case 11:
                is_implied = dist == 5 && f.thirteenth == 9;
                break;
            default:
                break;
        }
        if (is_implied) implied |= class_bit(dist);
    }
    return implied;
}

// Symbol positions in the order texts try them: the printed symbol first, except that a
// "Madd" symbol gives way to the same symbol without "M" (F♯add9).
std::vector<int> symbol_order_of(const Chord_shape& shape) {
    const std::vector<std::u16string>& symbols = shape.get_symbols();
    const std::size_t count = std::min(symbols.size(), max_symbols);
    std::vector<int> order;
    order.reserve(count);
    for (std::size_t s = 0; s < count; ++s) order.push_back(static_cast<int>(s));
    // The count test protects symbols[0] for a type without symbols, whose empty order later makes
    // get_text return an empty text.
    if (count > 0 && symbols[0].starts_with(u"Madd")) {
        const std::u16string plain = symbols[0].substr(1);
        for (std::size_t s = 1; s < count; ++s) {
            if (symbols[s] == plain) {
                // Moves position s to the front and keeps the others in sequence: with s = 2, the
                // order 0, 1, 2, 3 becomes 2, 0, 1, 3.
                std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(s),
                            order.begin() + static_cast<std::ptrdiff_t>(s) + 1);
                break;
            }
        }
    }
    return order;
}

// Returns the first degree in formula order when two share a pitch class, or null when none lies
// there. The pointer belongs to the shape, so it is valid only as long as the shape is.
const Chord_shape_note* degree_at(const Chord_shape& shape, int above_root) {
    const Chord_shape_note* const* entries;
    int count;
    shape.get_shape(entries, count);
    for (int e = 0; e < count; ++e) {
        if (pitch_class(static_cast<int>(entries[e]->get_root_dist())) == above_root) {
            return entries[e];
        }
    }
    return nullptr;
}

}  // namespace

// Any integer is accepted and reduced. get_text compares names with this table to choose a cache
// slot, so it defines which spelling counts as the chart one.
std::u16string get_chart_name(int pc) {
    static const char16_t* const names[12] = {u"C",       u"C\u266F", u"D",       u"E\u266D",
                                              u"E",       u"F",       u"F\u266F", u"G",
                                              u"A\u266D", u"A",       u"B\u266D", u"B"};
    return names[pitch_class(pc)];
}

// The two rows differ only at classes 1 and 8: D♭ and A♭ against C♯ and G♯.
std::u16string get_chart_root_name(int pc, bool minor) {
    static const char16_t* const major_names[] = {u"C",  u"D♭", u"D",  u"E♭", u"E",  u"F",
                                                  u"F♯", u"G",  u"A♭", u"A",  u"B♭", u"B"};
    static const char16_t* const minor_names[] = {u"C",  u"C♯", u"D",  u"E♭", u"E",  u"F",
                                                  u"F♯", u"G",  u"G♯", u"A",  u"B♭", u"B"};
    return minor ? minor_names[pitch_class(pc)] : major_names[pitch_class(pc)];
}

std::u16string spell_degree_name(std::u16string_view root, int degree, int semitones) {
    Written_note written;
    if (!read_name(root, written) || degree < 1 || degree > 13) return {};
    const int pc = pitch_class(letter_classes[written.letter] + written.accidental + semitones);
    // Degrees past 7 wrap to the same letters, so a ninth uses the letter of a second.
    const int letter = (written.letter + degree - 1) % 7;
    int accidental = pitch_class(pc - letter_classes[letter]);
    // Folds the distance into -5 to 6 so that a flat shows as negative. The ♭3 of A♭ is class 11
    // on letter C: 11 becomes -1, giving C♭. The ♭5 of E♭ is class 9 on letter B: 10 becomes -2, a
    // double flat, and plain_name gives A.
    if (accidental > 6) accidental -= 12;
    if (accidental >= -1 && accidental <= 1) return name_of(letter, accidental);
    // A double sharp or flat: the natural, else the single sign of the same direction.
    return plain_name(pc, accidental > 0);
}

std::u16string spell_interval_name(std::u16string_view root, int semitones) {
    static constexpr int degrees[] = {1, 2, 2, 3, 3, 4, 4, 5, 6, 6, 7, 7};
    const int interval = pitch_class(semitones);
    int degree = degrees[interval];
    // The tritone: ♯4 in sharp keys, ♭5 in flat ones.
    if (interval == 6 && !root.empty() &&
        (root[0] == u'F' ||
         (root.size() > 1 && (root[1] == flat_sign || root[1] == u'b' || root[1] == u'!')))) {
        degree = 5;
    }
    return spell_degree_name(root, degree, interval);
}

// Collects the digits of the label and skips its signs, so "b13" gives 13. A label without digits
// gives 0, which spell_degree_name rejects with an empty name. Stopping above 99 keeps a long run
// of digits from overflowing.
int get_written_degree(const Chord_shape_note& note) {
    int written = 0;
    for (char16_t ch : note.get_mus_notation()) {
        if (ch >= u'0' && ch <= u'9') written = written * 10 + (ch - u'0');
        if (written > 99) break;
    }
    return written;
}

// A type's position in types equals its catalogue position, and shape_idx, the rootless list and
// the cache index all depend on that, so no type may be skipped or reordered here.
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
            // If two degrees share a pitch class, one that is not optional is enough to make the
            // class required.
            if (!type.shape->is_degree_optional(entries[e]->get_degree())) type.required |= bit;
        }
        const Formula_facts facts = read_formula(entries, type.num_entries);
        type.family = family_of(facts);
        type.minor = facts.third == 3;
        type.implied = implied_of(*type.shape, entries, type.num_entries, facts);
        type.symbol_order = symbol_order_of(*type.shape);
        type.inverted_triad_reading = (type.degrees & class_bit(3)) != 0 &&
                                      (type.degrees & class_bit(8)) != 0 &&
                                      (type.degrees & class_bit(4)) == 0;
        // Must come before the push_back, while types.size() is still the position this type is
        // about to take. Bit 0 is missing from required when the root is optional.
        if ((type.required & 1) == 0) rootless.push_back(types.size());
        types.push_back(std::move(type));
    }
    // One slot for each type, 12 roots, 13 basses (-1 to 11, stored one higher) and 4 spelling
    // variants; get_text computes its index from the same factors.
    forms.assign(types.size() * 12 * 13 * 4, unknown_form);
}

std::u16string Chord_namer::spell_bass(const Chord_name& name,
                                       std::u16string_view root_name) const {
    if (name.bass < 0) return {};
    const int above = pitch_class(name.bass - name.root);
    if (name.bass_in_chord) {
        if (const Chord_shape_note* degree = degree_at(*name.shape, above)) {
            const std::u16string spelled =
                spell_degree_name(name.root_name, get_written_degree(*degree),
                                  static_cast<int>(degree->get_root_dist()));
            if (!spelled.empty()) return spelled;
        }
    }
    const std::u16string spelled = spell_interval_name(root_name, above);
    return spelled.empty() ? get_chart_name(name.bass) : spelled;
}

std::vector<Chord_name> Chord_namer::get_names(const std::vector<int>& pitches) const {
    std::vector<Chord_name> names;
    if (pitches.empty()) return names;
    // The rest of the method relies on there being at least one pitch, since min_element of an
    // empty range could not be dereferenced.
    const int bass_pitch = *std::min_element(pitches.begin(), pitches.end());
    const int bass = pitch_class(bass_pitch);
    std::uint16_t sounding = 0;
    // Classes of the notes above the bass (a unison with it is the bass): a bass outside the
    // chord must not sound again higher up.
    std::uint16_t upper = 0;
    for (int pitch : pitches) {
        const std::uint16_t bit = class_bit(pitch_class(pitch));
        sounding |= bit;
        // Compares pitches and not classes, so the bass note doubled an octave higher does enter
        // upper.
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
            // The first reading takes every note, bass included: nothing sounds outside the type
            // and no required degree is absent. It is tried first so that a bass belonging to the
            // chord is never treated as foreign.
            if ((all & ~type.degrees) == 0 && (type.required & ~all) == 0) {
                heard = all;
            } else if (bass != root && (type.degrees & bass_bit) == 0 &&
                       (above & ~type.degrees) == 0 && (type.required & ~above) == 0) {
                heard = above;
                bass_in_chord = false;
            } else {
                continue;
            }
            Chord_name name;
            name.root = root;
            name.bass = bass == root ? -1 : bass;
            name.bass_in_chord = bass_in_chord;
            name.shape_idx = static_cast<int>(t);
            name.shape = type.shape;
            // These three assignments depend on each other in this order: spell_bass reads the
            // root name, and get_text reads both names.
            name.root_name = type.minor ? get_chart_root_name(root, true) : get_chart_name(root);
            name.bass_name = spell_bass(name, name.root_name);
            name.text = get_text(name);
            if (name.text.empty()) continue;
            const Chord_shape_note* const* entries;
            int num_entries;
            type.shape->get_shape(entries, num_entries);
            for (int e = 0; e < num_entries; ++e) {
                const std::uint16_t bit =
                    class_bit(pitch_class(static_cast<int>(entries[e]->get_root_dist())));
                // Required degrees were checked against heard above, so whatever is absent here is
                // optional. The stored pointers lead into the shape, which name.shape keeps hold
                // of.
                if ((heard & bit) == 0) name.missing.push_back(entries[e]);
            }
            names.push_back(std::move(name));
        }
    }
    if (names.empty()) return names;

    // Rule 4: a type with implied degrees to spare shadows the type that lacks them.
    std::vector<char> shadowed(names.size(), 0);
    // Take 1, 3, ♭7 beside 1, 3, 5, ♭7 on the same root and bass: the extra class is 7, and if the
    // larger type implies its fifth, the smaller one is shadowed. Types with equal sets have no
    // extra class, so they do not shadow each other.
    for (std::size_t a = 0; a < names.size(); ++a) {
        const Type& lesser = types[static_cast<std::size_t>(names[a].shape_idx)];
        for (std::size_t b = 0; b < names.size() && !shadowed[a]; ++b) {
            const Type& greater = types[static_cast<std::size_t>(names[b].shape_idx)];
            if (names[b].root != names[a].root || names[b].bass != names[a].bass) continue;
            const std::uint16_t extra = greater.degrees & ~lesser.degrees;
            shadowed[a] = (lesser.degrees & ~greater.degrees) == 0 && extra != 0 &&
                          (extra & ~greater.implied) == 0;
        }
    }
    // Still all zero in the first sort, because the spelling to agree with is known only once a
    // first name has been found.
    std::vector<char> against(names.size(), 0);
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    using Key = std::array<int, 11>;
    const auto rank = [&](std::size_t i) {
        const Chord_name& name = names[i];
        const Type& type = types[static_cast<std::size_t>(name.shape_idx)];
        int slash_tier = 0;
        if (name.bass >= 0) {
            if (type.family <= 1 && name.bass_in_chord) {
                slash_tier = 0;
            } else if (type.family == 0 && !name.bass_in_chord) {
                slash_tier = 1;
            } else {
                slash_tier = 2;
            }
        }
        // Arrays compare element by element, so element n decides rule n of the ranking only when
        // all before it tie. A root and type pair yields one name at most, so the last two
        // elements keep any two keys from being equal.
        return Key{type.inverted_triad_reading ? 1 : 0,
                   name.bass >= 0 ? 1 : 0,
                   slash_tier,
                   type.family,
                   shadowed[i],
                   against[i],
                   name.bass_in_chord ? 0 : 1,
                   static_cast<int>(name.missing.size()),
                   type.num_entries,
                   name.shape_idx,
                   pitch_class(name.root - bass)};
    };
    std::vector<Key> keys(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) keys[i] = rank(i);
    const auto by_rank = [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; };
    std::sort(order.begin(), order.end(), by_rank);

    // Rule 5: the first name spells the sounding notes, and the others follow its spelling.
    const Chord_name& first = names[order.front()];
    std::array<std::u16string, 12> spelled;
    for (int pc = 0; pc < 12; ++pc) {
        // An empty entry means there is no spelling to follow, as for the root of a later name
        // that does not itself sound.
        if ((sounding & class_bit(pc)) == 0) continue;
        if (pc == first.root) {
            spelled[static_cast<std::size_t>(pc)] = first.root_name;
        } else if (pc == first.bass) {
            spelled[static_cast<std::size_t>(pc)] = first.bass_name;
        } else if (const Chord_shape_note* degree =
                       degree_at(*first.shape, pitch_class(pc - first.root))) {
            spelled[static_cast<std::size_t>(pc)] =
                spell_degree_name(first.root_name, get_written_degree(*degree),
                                  static_cast<int>(degree->get_root_dist()));
        }
    }
    bool respelled = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i == order.front()) continue;
        Chord_name& name = names[i];
        const std::u16string& root_as_heard = spelled[static_cast<std::size_t>(name.root)];
        std::u16string root_name = name.root_name;
        if (!root_as_heard.empty() && root_as_heard != name.root_name) {
            // The mark is set even when the name then adopts the heard spelling. If B comes first
            // and its third is heard as D♯, a minor type on class 3 starts as E♭, is marked, and
            // is still rewritten with D♯.
            against[i] = 1;
            if (is_root_spelling(root_as_heard)) root_name = root_as_heard;
        }
        std::u16string bass_name = name.bass_name;
        if (name.bass >= 0) {
            // The bass keeps the first name's spelling (Em7♯5/C, not Em7♯5/B♯).
            const std::u16string& bass_as_heard = spelled[static_cast<std::size_t>(name.bass)];
            const std::u16string derived = spell_bass(name, root_name);
            if (derived != bass_as_heard) against[i] = 1;
            bass_name = bass_as_heard.empty() ? derived : bass_as_heard;
        }
        if (root_name != name.root_name || bass_name != name.bass_name) {
            // The new names must be in place before get_text, which reads them from name. The swap
            // leaves the old ones in the locals, so both can be put back if no symbol reads back
            // under the new spelling; the earlier text then still matches.
            std::swap(root_name, name.root_name);
            std::swap(bass_name, name.bass_name);
            std::u16string text = get_text(name);
            if (text.empty()) {
                std::swap(root_name, name.root_name);
                std::swap(bass_name, name.bass_name);
            } else {
                name.text = std::move(text);
            }
        }
        respelled = respelled || against[i] != 0;
    }
    if (respelled) {
        // Only element 5 can have changed, so the keys are not rebuilt. The first name keeps its 0
        // while others can only go from 0 to 1, so it remains first after this sort.
        for (std::size_t i = 0; i < names.size(); ++i) keys[i][5] = against[i];
        std::stable_sort(order.begin(), order.end(), by_rank);
    }

    std::vector<Chord_name> ranked;
    ranked.reserve(names.size());
    // Empties the entries of names, so nothing may read them, or first, from here on.
    for (std::size_t i : order) ranked.push_back(std::move(names[i]));
    return ranked;
}

// symbol_idx is a position in the shape's own symbol list, so callers holding a position in
// symbol_order must translate it first.
std::u16string Chord_namer::make_text(const Chord_shape& shape, int symbol_idx, bool spaced,
                                      const Chord_name& name) {
    std::u16string text = name.root_name;
    text += shape.get_symbols()[static_cast<std::size_t>(symbol_idx)];
    if (name.bass >= 0) {
        text += spaced ? u" /" : u"/";
        text += name.bass_name;
    }
    return text;
}

std::u16string Chord_namer::get_text(const Chord_name& name) const {
    const Type& type = types[static_cast<std::size_t>(name.shape_idx)];
    const Chord_shape& shape = *type.shape;
    // A pitch class has at most two names with no more than one sign, such as C♯ and D♭, so one
    // bit for the root and one for the bass tell the spellings apart. They need separate slots
    // because the spelling can change how the text is read back.
    const std::size_t variant =
        (name.root_name == get_chart_name(name.root) ? 0 : 1) +
        (name.bass < 0 || name.bass_name == get_chart_name(name.bass) ? 0 : 2);
    std::int16_t& form = forms[((static_cast<std::size_t>(name.shape_idx) * 12 +
                                 static_cast<std::size_t>(name.root)) *
                                    13 +
                                static_cast<std::size_t>(name.bass + 1)) *
                                   4 +
                               variant];
    if (form == unknown_form) {
        // Set before the search so that a failure is remembered too and the symbols are not tried
        // again; it also serves as the loop's sign that nothing has been found yet.
        form = no_form;
        // A space before "/" keeps a symbol from running into a longer one that goes on with
        // "/" and a note name.
        for (std::size_t s = 0; s < type.symbol_order.size() && form == no_form; ++s) {
            for (bool spaced : {false, true}) {
                // Without a bass there is no "/" to separate, so the spaced text would only repeat
                // the one just tried.
                if (spaced && name.bass < 0) break;
                const std::u16string text = make_text(shape, type.symbol_order[s], spaced, name);
                if (reads_back(text, name.shape_idx, name.root, name.bass)) {
                    // The second symbol in the order with a space is stored as 2 * 1 + 1 = 3;
                    // below, 3 / 2 gives back position 1 and the remainder the space.
                    form = static_cast<std::int16_t>(2 * s + (spaced ? 1 : 0));
                    break;
                }
            }
        }
    }
    if (form == no_form) return std::u16string();
    return make_text(shape, type.symbol_order[static_cast<std::size_t>(form / 2)], form % 2 != 0,
                     name);
}

bool Chord_namer::reads_back(const std::u16string& text, int type_idx, int root, int bass) const {
    int read_root;
    int len;
    // len comes back as the length of the root name, so what follows it is the symbol with any
    // bass.
    if (!get_pitch(read_root, text, false, len, true) || read_root != root) return false;
    const std::u16string_view descr =
        std::u16string_view(text).substr(static_cast<std::size_t>(len));
    if (matched_type(descr) != type_idx) return false;
    const Counted_handle<Chord_shape> read = catalogue->get_chord_shape(descr, true);
    if (!read) return false;
    // Without a bass the lookup must return the very object the catalogue holds for the type. With
    // one, the type has already been settled by matched_type, and what remains is that the bass
    // was read as a bass with the right pitch class.
    if (bass < 0) return read.get() == types[static_cast<std::size_t>(type_idx)].shape.get();
    return read->use_altered_bass() && read->get_altered_bass() == bass;
}

int Chord_namer::matched_type(std::u16string_view descr) const {
    int best = -1;
    std::size_t best_end = 0;
    for (std::size_t t = 0; t < types.size(); ++t) {
        std::size_t end;
        // The match reaching furthest into the text wins, and the strict comparison leaves a tie
        // with the earlier type. The end position is read only after fits_descr has succeeded.
        if (types[t].shape->fits_descr(descr, end) && (best < 0 || end > best_end)) {
            best = static_cast<int>(t);
            best_end = end;
        }
    }
    return best;
}

}  // namespace Velmora
