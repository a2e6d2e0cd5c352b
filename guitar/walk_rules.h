// What a search's rules refuse that the enumeration can tell from a voicing's notes alone,
// before it judges the voicing playable or builds a fingering: the bass and top notes, the
// number of notes, the degrees sounded, the strings that must or may stay silent, the lowest and
// highest fret. A list enumerated under them holds the fingerings of the full list that the rules
// may pass, in the same order; the rules still decide on each.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace Velmora {

struct Walk_rules {
    static constexpr std::int64_t any_pitch_below = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t any_pitch_above = std::numeric_limits<std::int64_t>::max();
    static constexpr std::int64_t any_fret_below = any_pitch_below;
    static constexpr std::int64_t any_fret_above = any_pitch_above;

    bool none = false;  // the rules refuse every fingering of the chord
    // The degree the lowest and the highest note must play (0 for an added bass without
    // one), -1 for any.
    std::int32_t bass_degree = -1;
    std::int32_t top_degree = -1;
    // The pitch class (0 to 11) the lowest and the highest note must have, -1 for any.
    std::int32_t bass_class = -1;
    std::int32_t top_class = -1;
    // The pitches allowed to the lowest and the highest note, bounds included.
    std::int64_t bass_low = any_pitch_below;
    std::int64_t bass_high = any_pitch_above;
    std::int64_t top_low = any_pitch_below;
    std::int64_t top_high = any_pitch_above;
    std::int32_t min_notes = 0;
    std::int32_t max_notes = std::numeric_limits<std::int32_t>::max();
    // The frets allowed to the lowest and the highest fret of the voicing (an open string's
    // is the capo's), bounds included.
    std::int64_t start_low = any_fret_below;
    std::int64_t start_high = any_fret_above;
    std::int64_t end_low = any_fret_below;
    std::int64_t end_high = any_fret_above;
    // The degrees every voicing must sound beside those the chord requires, as the walk's
    // degree bits (a bit for each degree's slot): all of a complete chord's.
    std::uint32_t degree_bits = 0;
    std::uint32_t silent_gstrings = 0;  // a bit for each string that must not sound
    // Where a string between the lowest and the highest sounding one may stay silent.
    enum Inner_silence : std::int32_t { anywhere = 0, above_the_bass_only = 1, nowhere = 2 };
    Inner_silence inner_silence = anywhere;

    bool operator==(const Walk_rules&) const = default;
    // True when the rules refuse nothing the enumeration could tell.
    bool refuse_nothing() const { return *this == Walk_rules(); }

    // Whether the rules ask anything of the lowest note.
    bool rule_the_bass() const {
        return bass_degree >= 0 || bass_class >= 0 || bass_low != any_pitch_below ||
               bass_high != any_pitch_above;
    }
    // A note of this pitch and degree as the lowest.
    bool may_be_bass(int pitch, int degree) const {
        return (bass_degree < 0 || degree == bass_degree) &&
               (bass_class < 0 || (pitch % 12 + 12) % 12 == bass_class) && pitch >= bass_low &&
               pitch <= bass_high;
    }
    // Whether the sounding strings `gstrings` (a bit each), as a whole voicing or as the
    // upper strings of one, leave silent inside it only strings the rules allow: the strings
    // below cannot fill a gap above them.
    bool may_sound(std::uint32_t gstrings) const {
        if (inner_silence == above_the_bass_only) gstrings &= gstrings - 1;
        return inner_silence == anywhere || is_run(gstrings);
    }
    // Whether, with the strings `gstrings` sounding, one below them may sound after a silent
    // one.
    bool may_skip_below(std::uint32_t gstrings) const {
        return gstrings == 0 || inner_silence == anywhere ||
               (inner_silence == above_the_bass_only && is_run(gstrings));
    }
    // No string missing between the lowest and the highest of `bits`.
    static bool is_run(std::uint32_t bits) {
        if (bits == 0) return true;
        const std::uint32_t run = bits >> std::countr_zero(bits);
        return (run & (run + 1)) == 0;
    }
    // Whether the rules ask anything of the lowest or the highest fret.
    bool rule_the_frets() const {
        return start_low != any_fret_below || start_high != any_fret_above ||
               end_low != any_fret_below || end_high != any_fret_above;
    }
    bool may_start_at(std::int64_t fret) const { return fret >= start_low && fret <= start_high; }
    bool may_end_at(std::int64_t fret) const { return fret >= end_low && fret <= end_high; }
    // A voicing of `num_notes` notes, its lowest and highest note given by pitch and degree;
    // its frets are asked apart (may_start_at, may_end_at).
    bool may_pass(int num_notes, int bass_pitch, int bass_deg, int top_pitch, int top_deg) const {
        return !none && num_notes >= min_notes && num_notes <= max_notes &&
               may_be_bass(bass_pitch, bass_deg) && (top_degree < 0 || top_deg == top_degree) &&
               (top_class < 0 || (top_pitch % 12 + 12) % 12 == top_class) && top_pitch >= top_low &&
               top_pitch <= top_high;
    }
};

}  // namespace Velmora
