#include "guitar/natural_order.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>

#include "guitar/finger_assignment.h"

namespace Velmora {

namespace {

using W = Natural_weights;

// The tones of the chord type, or for a typed fingering the pitch classes it sounds.
int count_chord_tones(const Basic_guitar_chord& chord) {
    if (const Chord_shape* shape = chord.get_shape()) {
        const Chord_shape_note* const* entries;
        int count;
        shape->get_shape(entries, count);
        return count;
    }
    unsigned classes = 0;
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        classes |= 1u << (((chord.get_note(i)->get_pitch() % 12) + 12) % 12);
    }
    return std::popcount(classes);
}

// A chord whose closed four-string grips charts print first: four or more tones, or a
// triad with a diminished or augmented fifth. A typed fingering counts its pitch classes.
bool is_grip_chord(const Basic_guitar_chord& chord, int num_tones) {
    if (num_tones >= 4) return true;
    const Chord_shape* shape = chord.get_shape();
    if (shape == nullptr || num_tones != 3) return false;
    const Chord_shape_note* const* entries;
    int count;
    shape->get_shape(entries, count);
    for (int e = 0; e < count; ++e) {
        const unsigned dist = entries[e]->get_root_dist() % 12;
        if (entries[e]->get_degree() == 5 && (dist == 6 || dist == 8)) return true;
    }
    return false;
}

// Every fact of the notes that the terms read, gathered in one pass in note order: the
// score runs for every fingering a list shows, so the notes are not walked once per term.
struct Note_facts {
    int num_notes = 0;
    unsigned sounding = 0;  // bit s: string s sounds
    int num_sounding = 0;   // strings in `sounding`
    int open_pitch[max_num_gstrings];
    int lowest_gstr = max_num_gstrings;
    int highest_gstr = -1;
    int num_open = 0;
    int lowest_stopped = std::numeric_limits<int>::max();
    int highest_stopped = -1;
    int bass_pitch = 0;
    int bass_fret = 0;
    bool bass_is_root = false;
    int above_bass_pitch = 0;  // the lowest pitch of the notes other than the bass
    int above_bass_fret = 0;
    bool any_root = false;
    // Of the lean pass alone: the stopped notes, those at the lowest stopped fret, and a bit
    // for the fret of each modulo 64.
    int num_stopped = 0;
    int at_lowest_stopped = 0;
    std::uint64_t stopped_frets = 0;
};

// The lowest note and the one above it, in note order: the first of equal pitches is the
// bass.
struct Bass_tracker {
    void add(int i, int pitch, int fret, bool is_root) {
        if (i == 0 || pitch < facts.bass_pitch) {
            if (i != 0) {
                facts.above_bass_pitch = facts.bass_pitch;
                facts.above_bass_fret = facts.bass_fret;
            }
            facts.bass_pitch = pitch;
            facts.bass_fret = fret;
            facts.bass_is_root = is_root;
        } else if (i == 1 || pitch < facts.above_bass_pitch) {
            facts.above_bass_pitch = pitch;
            facts.above_bass_fret = fret;
        }
        facts.any_root = facts.any_root || is_root;
    }
    Note_facts& facts;
};

// Any notes, strings out of range and shared strings included.
Note_facts gather(const Basic_guitar_chord& chord, Hand_note* hand_notes) {
    Note_facts facts;
    facts.num_notes = chord.get_num_notes();
    const int capo = chord.get_capo_idx();
    Bass_tracker bass{facts};
    for (int i = 0; i < facts.num_notes; ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        const int gstr = note.get_gstring();
        const int fret = note.get_fret();
        const int pitch = note.get_pitch();
        hand_notes[i] = {fret, gstr};
        if (gstr >= 0 && gstr < max_num_gstrings) {
            const unsigned bit = 1u << gstr;
            facts.num_sounding += (facts.sounding & bit) == 0 ? 1 : 0;
            facts.sounding |= bit;
            facts.open_pitch[gstr] = pitch - fret;
        }
        facts.lowest_gstr = std::min(facts.lowest_gstr, gstr);
        facts.highest_gstr = std::max(facts.highest_gstr, gstr);
        if (fret == capo) {
            ++facts.num_open;
        } else {
            facts.lowest_stopped = std::min(facts.lowest_stopped, fret);
            facts.highest_stopped = std::max(facts.highest_stopped, fret);
        }
        bass.add(i, pitch, fret, note.is_root_note());
    }
    return facts;
}

// The fingers in use and the stretch from each to the next, index first.
struct Finger_facts {
    int num_fingers = 0;
    int spread = 0;
};

// Where each finger presses: the fret of its first note and its lowest string.
Finger_facts finger_facts(const Hand_note* notes, int num_notes, const Finger_assignment& hand) {
    Hand_note finger_at[5];
    bool finger_used[5] = {};
    for (int i = 0; i < num_notes; ++i) {
        const Hand_note& note = notes[i];
        if (note.gstring < 0 || note.gstring >= max_num_gstrings) continue;
        const int finger = hand.fingers[static_cast<std::size_t>(note.gstring)];
        if (finger >= 1 && finger <= 4) {
            if (!finger_used[finger]) {
                finger_used[finger] = true;
                finger_at[finger] = note;
            }
            finger_at[finger].gstring = std::min(finger_at[finger].gstring, note.gstring);
        }
    }
    Finger_facts result;
    const Hand_note* previous = nullptr;
    for (int finger = 1; finger <= 4; ++finger) {
        if (!finger_used[finger]) continue;
        const Hand_note& at = finger_at[finger];
        if (previous != nullptr) {
            result.spread +=
                2 * std::abs(at.fret - previous->fret) + std::abs(at.gstring - previous->gstring);
        }
        previous = &at;
        ++result.num_fingers;
    }
    return result;
}

// What a floor of the score leaves out besides the hand: the terms of the bass, which need
// every pitch, and the barre over a silent string, which needs a walk over the strings.
enum class Terms { all, cheap };

// Inline in every caller, so that the facts a pass has just gathered stay in registers
// instead of being read back through memory.
template <Terms terms = Terms::all>
[[gnu::always_inline]] inline float score(const Basic_guitar_chord& chord, const Note_facts& facts,
                                          const Finger_facts& hand) {
    const int num_notes = facts.num_notes;
    const int capo = chord.get_capo_idx();
    const int num_gstrings = std::clamp(chord.get_num_gstrings(), 0, max_num_gstrings);
    const int lowest_gstr = facts.lowest_gstr;
    const int highest_gstr = facts.highest_gstr;
    const auto sounds = [&](int s) {
        return s >= 0 && s < max_num_gstrings && (facts.sounding >> s & 1u);
    };

    int score = 0;
    score += W::silent_below * std::max(0, lowest_gstr);
    // The strings strictly between the lowest and the highest that do not sound: every
    // sounding string lies from the lowest to the highest, and both ends sound.
    int silent_inside = 0;
    if (lowest_gstr >= 0 && highest_gstr < max_num_gstrings && highest_gstr - lowest_gstr > 1) {
        silent_inside = highest_gstr - lowest_gstr - 1 - (facts.num_sounding - 2);
    }
    score += W::silent_inside * silent_inside;
    // A power chord (two chord tones) is played on the low strings with the rest muted, so
    // it is not charged for leaving the high strings out or for sounding few of them.
    const int num_tones = count_chord_tones(chord);
    const bool power_chord = num_tones < 3;
    const int silent_above = std::max(0, num_gstrings - 1 - highest_gstr);
    if (!power_chord && silent_above > 0) {
        // The cheaper floor reads nothing of the bass, so it takes the grip's bass as the root.
        const bool root_bass = terms == Terms::cheap || facts.bass_is_root || !facts.any_root;
        const bool closed_grip = facts.num_sounding >= 4 && silent_inside == 0 &&
                                 facts.num_open == 0 && root_bass &&
                                 is_grip_chord(chord, num_tones);
        score += closed_grip ? W::closed_grip_silent_above + W::silent_above * (silent_above - 1)
                             : W::silent_above * silent_above;
    }
    if (!power_chord) score += W::thin_voicing * std::max(0, 4 - num_notes);

    // A string tuned below a lower-numbered one (the ukulele's high G): the lowest pitch then
    // often lies in the middle of the hand, so the bass says little about the shape.
    bool re_entrant = false;
    int highest_open = 0;
    bool any_open = false;
    for (unsigned strings = terms == Terms::all ? facts.sounding : 0; strings != 0 && !re_entrant;
         strings &= strings - 1) {
        const int s = std::countr_zero(strings);
        re_entrant = any_open && facts.open_pitch[s] < highest_open;
        highest_open = any_open ? std::max(highest_open, facts.open_pitch[s]) : facts.open_pitch[s];
        any_open = true;
    }
    if (terms == Terms::all && !re_entrant) {
        // Over a named bass the voicing test has already put that bass at the bottom.
        const Chord_shape* shape = chord.get_shape();
        const bool named_bass = shape != nullptr && shape->use_altered_bass();
        if (facts.any_root && !named_bass && !facts.bass_is_root) score += W::bass_not_root;
        if (facts.bass_fret != capo) score += W::bass_stopped;
        if (num_notes > 1) {
            const int interval = (facts.above_bass_pitch - facts.bass_pitch) % 12;
            const bool close = interval == 1 || interval == 2 || interval == 5;
            if (facts.above_bass_fret == capo) {
                if (close || interval == 6) score += W::close_above_bass;
            } else if (close) {
                score += W::close_above_bass_fretted;
            }
        }
    }

    const int num_open = facts.num_open;
    const int lowest_stopped = facts.lowest_stopped;
    const int highest_stopped = facts.highest_stopped;
    const bool first_position = highest_stopped < 0 || highest_stopped <= capo + 3;
    const bool any_stopped = num_open < num_notes;
    if (any_stopped && lowest_stopped > capo) score += W::position * (lowest_stopped - capo - 1);
    const bool open_chord = num_open > 0 && first_position;
    const bool full_barre = chord.use_barre0() && chord.get_barre0_gstr() == lowest_gstr;
    if (!open_chord) score += W::not_open_chord;
    if (!open_chord && !full_barre) score += W::neither_open_nor_barre;
    if (!first_position) score += W::open_string_up_the_neck * num_open;

    score += W::finger * hand.num_fingers;
    score += W::stretch * hand.spread;

    if (chord.use_barre0() && !full_barre && !open_chord) score += W::partial_barre;
    const auto over_silent = [&](int barre_gstr) {
        for (int s = barre_gstr + 1; s < highest_gstr; ++s) {
            if (s >= 0 && !sounds(s)) return true;
        }
        return false;
    };
    if (terms == Terms::all && ((chord.use_barre0() && over_silent(chord.get_barre0_gstr())) ||
                                (chord.use_barre1() && over_silent(chord.get_barre1_gstr())))) {
        score += W::barre_over_silent;
    }
    if (chord.use_barre1()) score += W::second_barre;
    return static_cast<float>(score);
}

}  // namespace

float calc_natural_score(const Basic_guitar_chord& chord) {
    Finger_assignment hand;
    return calc_natural_score_and_hand(chord, hand);
}

float calc_natural_score(const Basic_guitar_chord& chord, const Finger_assignment& hand) {
    if (chord.get_num_notes() == 0) return 0.0f;
    Hand_note notes[max_num_gstrings];
    const Note_facts facts = gather(chord, notes);
    return score(chord, facts, finger_facts(notes, facts.num_notes, hand));
}

namespace {

// The facts of one of the enumeration's fingerings (one note per string, none below the capo,
// the stopped notes within eight frets) in one lean pass, and with `outline` its outline for
// the fingers. False for any other fingering, which takes the general way. The cheap terms
// read nothing of the bass, so their pass leaves its facts out.
template <Terms terms>
[[gnu::always_inline]] inline bool gather_lean(const Basic_guitar_chord& chord, Note_facts& facts,
                                               Hand_outline* outline) {
    const int num_notes = chord.get_num_notes();
    const int capo = chord.get_capo_idx();
    if (num_notes == 0) return false;
    facts.num_notes = num_notes;
    Bass_tracker bass{facts};
    unsigned sounding = 0;
    unsigned open = 0;
    int num_open = 0;
    int lowest_stopped = std::numeric_limits<int>::max();
    int highest_stopped = -1;
    int stopped_keys[max_num_gstrings];  // fret * 8 + string
    int num_stopped = 0;
    int at_lowest_stopped = 0;
    std::uint64_t stopped_frets = 0;
    for (int i = 0; i < num_notes; ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        const int gstr = note.get_gstring();
        const int fret = note.get_fret();
        const int pitch = note.get_pitch();
        if (static_cast<unsigned>(gstr) >= max_num_gstrings || (sounding >> gstr & 1u) != 0 ||
            fret < capo) {
            return false;
        }
        const unsigned bit = 1u << gstr;
        sounding |= bit;
        if (terms == Terms::all) facts.open_pitch[gstr] = pitch - fret;
        if (fret == capo) {
            open |= bit;
            ++num_open;
        } else {
            at_lowest_stopped =
                fret < lowest_stopped ? 1 : at_lowest_stopped + (fret == lowest_stopped);
            lowest_stopped = std::min(lowest_stopped, fret);
            highest_stopped = std::max(highest_stopped, fret);
            // The stopped notes lie within eight frets, so their frets modulo 64 differ too.
            stopped_frets |= std::uint64_t{1} << (fret & 63);
            if (outline != nullptr) stopped_keys[num_stopped] = fret * 8 + gstr;
            ++num_stopped;
        }
        if (terms == Terms::all) bass.add(i, pitch, fret, note.is_root_note());
    }
    if (num_stopped > 0 && highest_stopped - lowest_stopped >= 8) return false;
    facts.sounding = sounding;
    facts.num_sounding = num_notes;
    facts.lowest_gstr = std::countr_zero(sounding);
    facts.highest_gstr = 31 - std::countl_zero(sounding);
    facts.num_open = num_open;
    facts.lowest_stopped = lowest_stopped;
    facts.highest_stopped = highest_stopped;
    facts.num_stopped = num_stopped;
    facts.at_lowest_stopped = at_lowest_stopped;
    facts.stopped_frets = stopped_frets;
    if (outline != nullptr) {
        outline->sounding_gstrings = sounding;
        outline->open_gstrings = open;
        outline->base_fret = num_stopped > 0 ? lowest_stopped : 0;
        for (int j = 0; j < num_stopped; ++j) {
            outline->stopped |= std::uint64_t{1} << (stopped_keys[j] - outline->base_fret * 8);
        }
    }
    return true;
}

}  // namespace

float calc_natural_score_and_hand(const Basic_guitar_chord& chord, Finger_assignment& hand) {
    // The facts and the outline come from one lean pass, and the fingers from the outline.
    Note_facts facts;
    Hand_outline outline;
    if (!gather_lean<Terms::all>(chord, facts, &outline)) {
        hand = assign_fingers(chord);
        return calc_natural_score(chord, hand);
    }
    Finger_facts fingers;
    hand = assign_fingers(outline,
                          {chord.get_barre0_fret(), chord.get_barre0_gstr(),
                           chord.get_barre1_fret(), chord.get_barre1_gstr()},
                          fingers.spread);
    fingers.num_fingers = hand.num_fingers;
    return score(chord, facts, fingers);
}

namespace {

// The bits set, written out, as the library's popcount is a call where the target has no
// instruction for it.
int count_bits(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<int>((bits * 0x0101010101010101u) >> 56);
}

// A floor of the hand's terms, from the lean pass's facts: every finger presses one fret,
// and the fingers run from the lowest fret to the highest, so at least one finger per
// stopped fret and two points of stretch per fret between the outer two. It holds only where
// assign_fingers is sure to find fingers, as a hand it cannot finger gets none: at most
// four groups even before any merging (the main barre takes the notes of the lowest fret),
// and no note above a second barre's fret, which it would refuse.
[[gnu::always_inline]] inline Finger_facts hand_floor(const Basic_guitar_chord& chord,
                                                      const Note_facts& facts) {
    if (facts.num_stopped == 0) return {};
    int max_groups = facts.num_stopped;
    if (chord.get_barre0_fret() > 0 && chord.get_barre0_fret() == facts.lowest_stopped) {
        max_groups -= facts.at_lowest_stopped - 1;
    }
    if (max_groups > 4 || (chord.use_barre1() && facts.highest_stopped > chord.get_barre1_fret())) {
        return {};
    }
    Finger_facts floor;
    floor.num_fingers = count_bits(facts.stopped_frets);
    floor.spread = 2 * (facts.highest_stopped - facts.lowest_stopped);
    return floor;
}

// Every term adds a count that is never negative (the silent strings inside count the
// strings between the outer two that do not sound): with a floor of the fingers and the
// stretch and without any other terms the same integer sum is no larger, and its conversion
// to float keeps that.
template <Terms terms>
float score_floor(const Basic_guitar_chord& chord) {
    Note_facts facts;
    if (gather_lean<terms>(chord, facts, nullptr)) {
        return score<terms>(chord, facts, hand_floor(chord, facts));
    }
    const Finger_facts no_hand;
    if (chord.get_num_notes() == 0) return 0.0f;
    Hand_note notes[max_num_gstrings];
    return score<terms>(chord, gather(chord, notes), no_hand);
}

}  // namespace

float natural_score_floor(const Basic_guitar_chord& chord) {
    return score_floor<Terms::all>(chord);
}

float cheap_natural_score_floor(const Basic_guitar_chord& chord) {
    return score_floor<Terms::cheap>(chord);
}

float Basic_guitar_chord::get_natural_score() const {
    return calc_natural_score(*this);
}

namespace {

// Fret of every string from the lowest, -1 for a silent one, then the degree it plays.
void string_keys(const Guitar_chord& chord, int* frets, int* degrees) {
    std::fill(frets, frets + max_num_gstrings, -1);
    std::fill(degrees, degrees + max_num_gstrings, 0);
    for (int i = 0; i < chord.get_num_notes(); ++i) {
        const Guitar_chord_note& note = *chord.get_note(i);
        const int gstr = note.get_gstring();
        if (gstr < 0 || gstr >= max_num_gstrings) continue;
        frets[gstr] = note.get_fret();
        const Chord_shape_note* info = note.get_chord_info();
        degrees[gstr] = info != nullptr ? info->get_degree() : 0;
    }
}

}  // namespace

bool is_more_natural(const Guitar_chord& chord1, const Guitar_chord& chord2) {
    if (chord1.get_natural_score() != chord2.get_natural_score()) {
        return chord1.get_natural_score() < chord2.get_natural_score();
    }
    if (Guitar_chord::less_by_pl_score(chord1, chord2)) return true;
    if (Guitar_chord::less_by_pl_score(chord2, chord1)) return false;
    int frets1[max_num_gstrings];
    int degrees1[max_num_gstrings];
    int frets2[max_num_gstrings];
    int degrees2[max_num_gstrings];
    string_keys(chord1, frets1, degrees1);
    string_keys(chord2, frets2, degrees2);
    for (int s = 0; s < max_num_gstrings; ++s) {
        if (frets1[s] != frets2[s]) return frets1[s] < frets2[s];
    }
    for (int s = 0; s < max_num_gstrings; ++s) {
        if (degrees1[s] != degrees2[s]) return degrees1[s] < degrees2[s];
    }
    return false;
}

}  // namespace Velmora
