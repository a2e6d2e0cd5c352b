/*
 * Judges guitar fingerings against filters, in two ways that have to agree. Each eval answers for
 * one given fingering and refuses an empty one where it needs a top or bass note. walk_rules_of
 * instead folds a list of filters into one Walk_rules without looking at a fingering: it narrows
 * ranges, fixes degrees and pitch classes, and sets none when the filters contradict each other.
 * Filters it has no rule for add nothing there, so eval remains their judge. The lookups at the
 * end hand out the shared global filters.
 */
#include "filter/chord_predicate.h"

#include <algorithm>
#include <typeinfo>

namespace Velmora {

namespace {
// The mode numbers are the ones bound() narrows by, so a mode added or changed here must change
// there too, or the rules would disagree with eval. An unknown mode refuses every value.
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
        case outside_chord:
            // Equal counts mean that no string inside the chord is silent. With two silent strings
            // and one of them outside, 2 == 1 fails here, while the other mode passes if the
            // second lies between index and thumb: 2 == 1 + 1.
            return all == outside;
        case outside_or_btw_index_n_thumb:
            return all == outside + chord.get_num_silent_gstrings_btw_index_n_thumb();
        default:
            return false;
    }
}

bool Chord_inversion::eval(const Guitar_chord& chord) const {
    // A negative degree stands for any inversion and passes before the shape is looked at, so even
    // a chord without a shape or over an altered bass is accepted.
    if (bass_degree < 0) return true;
    const Chord_shape* shape = chord.get_shape();
    if (shape == nullptr || shape->use_altered_bass()) return false;
    // The count is tested first because an empty fingering has no bass note to ask. A bass without
    // a degree yields 0, which matches none of the odd degrees an inversion asks for.
    return chord.get_num_notes() > 0 && degree_of(chord.get_bass_note()) == bass_degree;
}

bool Chord_inversion::ok_for_chord_shape(const Counted_handle<Chord_shape>& chord_shape) {
    if (!chord_shape || chord_shape->use_altered_bass()) return false;
    // Asks whether the chord type can meet the filter at all: third inversion needs degree 7 in
    // the bass, so a type without a seventh is turned down.
    return chord_shape->get_degree_idx(bass_degree) != -1;
}

bool Chord_top_note_degree::eval(const Guitar_chord& chord) const {
    return chord.get_num_notes() > 0 && degree_of(chord.get_top_note()) == degree;
}

bool Chord_top_note_degree::ok_for_chord_shape(const Counted_handle<Chord_shape>& chord_shape) {
    return chord_shape && chord_shape->get_degree_idx(degree) != -1;
}

bool Ignore_gstring_predicate::eval(const Guitar_chord& chord) const {
    return !chord.has_gstring(gstring);
}

bool No_barre_predicate::eval(const Guitar_chord& chord) const {
    return !chord.use_barre0();
}

bool Note_pitch_predicate::eval(const Guitar_chord& chord) const {
    if (chord.get_num_notes() == 0) return false;
    return compare<int>(mode, get_note(chord)->get_pitch(), ref_pitch);
}

bool Note_predicate::eval(const Guitar_chord& chord) const {
    if (note == -1) return true;
    if (chord.get_num_notes() == 0) return false;
    const Guitar_note_handle& n = mode == top_note ? chord.get_top_note() : chord.get_bass_note();
    // Compares pitch classes, so octaves do not matter: pitch 64 passes for note 4, since 60 is
    // divisible by 12. Widening first keeps the subtraction from overflowing, and a negative
    // difference still leaves remainder 0 when it matches.
    return (static_cast<std::int64_t>(n->get_pitch()) - note) % 12 == 0;
}

bool Fret_predicate::eval(const Guitar_chord& chord) const {
    return compare<int>(mode, get_fret(chord), ref_fret);
}

// This and the copies below are allocated with new and rebuilt from the filter's settings alone;
// nothing here frees them.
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

namespace {
// Asks `value` to equal `wanted` beside what is asked already (-1 nothing); two different
// values refuse everything.
void require(std::int32_t& value, std::int32_t wanted, Walk_rules& rules) {
    // Asking for top degree 3 and then 5 sets none. Overwriting the value afterwards does no harm,
    // because walk_rules_of discards all other limits once none is set.
    if (value >= 0 && value != wanted) rules.none = true;
    value = wanted;
}

// Narrows [low, high] by the comparison of compare(); an unknown mode refuses everything.
void bound(std::int64_t& low, std::int64_t& high, std::int32_t mode, std::int64_t ref,
           Walk_rules& rules) {
    // Limits are inclusive, so strict comparisons move by one: above 7 becomes low 8, below 7
    // becomes high 6. The 64-bit type lets that step go past the ends of the 32-bit range. Using
    // max and min means a limit can only tighten.
    switch (mode) {
        case 1:
            high = std::min(high, ref - 1);
            break;
        case 2:
            low = std::max(low, ref);
            high = std::min(high, ref);
            break;
        case 3:
            high = std::min(high, ref);
            break;
        case 4:
            low = std::max(low, ref);
            break;
        case 5:
            low = std::max(low, ref + 1);
            break;
        default:
            rules.none = true;
            break;
    }
}
}  // namespace

Walk_rules walk_rules_of(const std::vector<Chord_predicate*>& predicates,
                         const Chord_shape* chord_shape) {
    Walk_rules rules;
    // By exact type: a class derived from one of these may judge otherwise.
    for (const Chord_predicate* predicate : predicates) {
        // Must come before typeid, which throws std::bad_typeid when given a dereferenced null
        // pointer to a polymorphic class.
        if (predicate == nullptr) continue;
        const std::type_info& type = typeid(*predicate);
        if (type == typeid(Chord_inversion)) {
            const int inv = static_cast<const Chord_inversion*>(predicate)->get_inv();
            // Inversions 0, 1, 2 and 3 put degrees 1, 3, 5 and 7 in the bass; -1 gives -1, any
            // inversion, and adds no rule.
            const int bass_degree = 2 * inv + 1;
            if (bass_degree < 0) continue;
            if (chord_shape == nullptr || chord_shape->use_altered_bass()) {
                rules.none = true;
            } else {
                require(rules.bass_degree, bass_degree, rules);
            }
        } else if (type == typeid(Chord_top_note_degree)) {
            require(rules.top_degree,
                    static_cast<const Chord_top_note_degree*>(predicate)->get_degree(), rules);
        } else if (type == typeid(Top_note_predicate) || type == typeid(Bass_note_predicate)) {
            const int note = static_cast<const Note_predicate*>(predicate)->get_note();
            if (note == -1) continue;
            // The second step brings negative remainders into 0 to 11: note -5 gives -5, then 7.
            // Without it a negative class would read as nothing asked in require().
            const auto wanted = static_cast<std::int32_t>((note % 12 + 12) % 12);
            require(type == typeid(Top_note_predicate) ? rules.top_class : rules.bass_class, wanted,
                    rules);
        } else if (type == typeid(Top_note_pitch_predicate) ||
                   type == typeid(Bass_note_pitch_predicate)) {
            const auto* pitch = static_cast<const Note_pitch_predicate*>(predicate);
            const bool top = type == typeid(Top_note_pitch_predicate);
            // Several filters on the same end intersect: at least 50 and below 60 leave 50 to 59.
            bound(top ? rules.top_low : rules.bass_low, top ? rules.top_high : rules.bass_high,
                  pitch->get_mode(), pitch->get_ref_pitch(), rules);
        } else if (type == typeid(Start_fret_predicate) || type == typeid(End_fret_predicate)) {
            const auto* fret = static_cast<const Fret_predicate*>(predicate);
            const bool start = type == typeid(Start_fret_predicate);
            bound(start ? rules.start_low : rules.end_low,
                  start ? rules.start_high : rules.end_high, fret->get_mode(), fret->get_ref_fret(),
                  rules);
        } else if (type == typeid(Ignore_gstring_predicate)) {
            const int gstring =
                static_cast<const Ignore_gstring_predicate*>(predicate)->get_gstring();
            // The range test keeps the shift within the 32 bits of the mask; a number outside it
            // adds no rule.
            if (gstring >= 0 && gstring < 32) rules.silent_gstrings |= 1u << gstring;
        } else if (type == typeid(Complete_shape)) {
            // Exactly every slot the formula uses, for a catalogue chord type whose lowest note
            // counts like the others (over a bass it does not).
            if (chord_shape == nullptr || typeid(*chord_shape) != typeid(Tetra_chord_shape) ||
                chord_shape->use_altered_bass()) {
                // No rule is added in these cases, so completeness is left for
                // Complete_shape::eval to decide.
                continue;
            }
            const Chord_shape_note* const* entries;
            int count;
            chord_shape->get_shape(entries, count);
            for (int i = 0; i < count; ++i) {
                const int degree = entries[i]->get_degree();
                if (degree >= 0 && degree < 2 * Tetra_chord_shape::num_slots) {
                    // Halving gives each odd degree its own bit: 1, 3, 5 and 7 set bits 0 to 3, a
                    // mask of 15. An even degree shares the bit of the odd one above it, as 6 does
                    // with 7.
                    rules.degree_bits |= 1u << (degree / 2);
                }
            }
        } else if (type == typeid(Allow_silent_gstrings)) {
            switch (static_cast<const Allow_silent_gstrings*>(predicate)->get_mode()) {
                case Allow_silent_gstrings::outside_chord:
                    rules.inner_silence = Walk_rules::nowhere;
                    break;
                case Allow_silent_gstrings::outside_or_btw_index_n_thumb:
                    // Taking the maximum keeps a stricter rule set by an earlier filter, which
                    // relies on nowhere ranking above above_the_bass_only in Walk_rules.
                    rules.inner_silence =
                        std::max(rules.inner_silence, Walk_rules::above_the_bass_only);
                    break;
                default:
                    rules.none = true;
                    break;
            }
        } else if (type == typeid(Chord_num_notes)) {
            const auto* count = static_cast<const Chord_num_notes*>(predicate);
            if (count->get_mode() == Chord_num_notes::equal) {
                // An exact count closes the range from both sides. Exactly 4 together with at
                // least 5 leaves a minimum of 5 over a maximum of 4, which the check after the
                // loop turns into none.
                rules.min_notes = std::max(rules.min_notes, count->get_num_notes());
                rules.max_notes = std::min(rules.max_notes, count->get_num_notes());
            } else if (count->get_mode() == Chord_num_notes::at_least) {
                rules.min_notes = std::max(rules.min_notes, count->get_num_notes());
            } else {
                rules.none = true;
            }
        }
    }
    // One form for rules that refuse everything, so that they meet in the cache.
    if (rules.none || rules.min_notes > rules.max_notes || rules.bass_low > rules.bass_high ||
        rules.top_low > rules.top_high || rules.start_low > rules.start_high ||
        rules.end_low > rules.end_high) {
        // Crossed ranges end here as well: a start fret above 5 and below 3 gives 6 to 2. Starting
        // afresh drops the limits gathered so far, which would otherwise tell equal refusals
        // apart.
        rules = Walk_rules();
        rules.none = true;
    }
    return rules;
}

// Returns the address of a shared global, unlike get_new_copy, so the caller must not delete it.
// Degrees outside the list throw a bare text, which only a handler for const char* catches, not
// one for std::exception.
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

// Shared globals again, for strings 0 to 5; any other number throws a bare text instead of
// returning null.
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
