// Decides whether one hand of four fingers can play a candidate fingering, with the index
// finger possibly laid across several strings (the main barre) and another finger across
// the two highest notes (the second barre), and scores how hard it is.
#pragma once

#include <cstdint>

#include "guitar/guitar_chord.h"
#include "guitar/reach.h"

namespace Velmora {

class Chord_evaluator {
  public:
    // A note's fret and string in one integer that orders notes by fret, then string, the
    // order the evaluator reads them in; the string lies in 0..7.
    static constexpr std::int32_t place_of(std::int32_t fret, std::int32_t gstring) {
        return fret * 8 + gstring;
    }

    // The most frets the middle and ring, or the ring and little finger, may lie apart on an
    // instrument of `num_gstrings` strings and hand span `chord_max_num_frets`: one, but
    // two where four strings and a short scale give a span of five frets or more (the
    // ukulele's [8 9 9 11]).
    static int max_finger_step_of(int num_gstrings, int chord_max_num_frets) {
        return num_gstrings <= 4 && chord_max_num_frets >= 5 ? 2 : 1;
    }

    // Runs the whole analysis on at most seven notes, each on its own string; notes at
    // `capo_idx_val` are open. `reach` says whether a fingering that needs the
    // second barre in the barre step is playable; `max_finger_step_val` is
    // max_finger_step_of the instrument.
    Chord_evaluator(const Guitar_note_handle* gl_notes, int num_notes_val, int capo_idx_val,
                    const Reach_settings& reach = Reach_settings(), int max_finger_step_val = 1);
    // The same on handles wherever they are, so that the enumeration judges a candidate
    // before it copies (and counts) a handle of each note.
    Chord_evaluator(const Guitar_note_handle* const* gl_notes, int num_notes_val, int capo_idx_val,
                    const Reach_settings& reach = Reach_settings(), int max_finger_step_val = 1);
    // The same on each note's place_of, in any order: the enumeration keeps them in its own
    // candidate records, so that the evaluator reads no note.
    Chord_evaluator(const std::int32_t* places, int num_notes_val, int capo_idx_val,
                    const Reach_settings& reach = Reach_settings(), int max_finger_step_val = 1);
    Chord_evaluator(const Chord_evaluator&) = delete;
    Chord_evaluator& operator=(const Chord_evaluator&) = delete;

    // False for an unplayable candidate, whose score stays 0.
    bool is_chord_playable() const { return notes_info_ok; }
    // Copies the hand position and scores into a fingering being built; inline, as every kept
    // fingering takes it.
    void get_chord_info(Guitar_chord& chord) const;

    float get_pl_score() const { return pl_score; }
    bool use_barre0() const { return has_barre0; }
    bool use_barre1() const { return has_barre1; }
    int get_barre0_fret() const { return barre0_fret; }
    int get_barre0_gstr() const { return barre0_gstr; }
    int get_num_top_pl_fret_notes() const { return num_top_pl_fret_notes; }
    // The fret and string of the note a finger presses, idx 0 the index.
    int get_top_pl_fret(int idx) const { return fret_at(top_pl_fret_notes[idx]); }
    int get_top_pl_gstr(int idx) const { return gstr_at(top_pl_fret_notes[idx]); }

  private:
    void calc_gstrings_info(unsigned gstring_bits);
    enum class Verdict { playable, refused, undecided };
    Verdict judge_finger_per_note();
    Verdict judge_barre0_and_fingers();
    bool calc_notes_info();
    bool calc_barre_info();
    void calc_barre0_info();
    void calc_barre1_info();
    bool test_barre() const;
    void calc_top_pl_fret_notes();
    bool test_top_pl_fret_notes() const;
    bool calc_top_pl_fret_notes_info();
    // Steps of the fingers along the frets (twice each) and across the strings; the second
    // for fingers on the notes first to end - 1.
    int calc_finger_steps() const;
    int steps_between(int first, int end) const;
    float calc_pl_score(int dist) const;
    // The fret and string of the note i in the order of places.
    int fret_at(int i) const { return places[i] >> 3; }
    int gstr_at(int i) const { return places[i] & 7; }

    std::int32_t capo_idx;
    bool playable_if_barre1;
    std::int32_t max_finger_step;
    // The places of the notes in ascending order, by fret, then string: the barre and
    // finger tests read them many times over. Only the first num_notes entries are set.
    std::int32_t places[max_num_gstrings];
    std::int32_t num_notes;
    std::int32_t num_open_notes = 0;
    unsigned open_gstring_bits = 0;  // one bit per open string that sounds
    std::int32_t num_silent_gstrings_outside_chord = 0;
    std::int32_t num_silent_gstrings_btw_index_n_thumb = 0;
    std::int32_t num_silent_gstrings = 0;
    std::int32_t top_pl_fret_notes[4];  // positions in frets and gstrs, the first few set
    std::int32_t num_top_pl_fret_notes = 0;
    std::int32_t num_fretted_notes = 0;
    bool has_barre0 = false;
    std::int32_t barre0_fret = 0;
    std::int32_t barre0_gstr = 0;
    std::int32_t barre0_num_notes = 0;
    bool has_barre1 = false;
    std::int32_t barre1_fret = 0;
    std::int32_t barre1_gstr = 0;
    std::int32_t barre1_num_notes = 0;
    std::int32_t barre1_first_idx = 0;
    bool notes_info_ok = false;
    float pl_score = 0.0f;
};

inline void Chord_evaluator::get_chord_info(Guitar_chord& chord) const {
    if (num_notes > 0) {
        chord.start_fret = fret_at(0);
        chord.end_fret = fret_at(num_notes - 1);
    }
    chord.barre0_fret = has_barre0 ? barre0_fret : 0;
    chord.barre0_gstr = has_barre0 ? barre0_gstr : 0;
    chord.barre1_fret = has_barre1 ? barre1_fret : 0;
    chord.barre1_gstr = has_barre1 ? barre1_gstr : 0;
    chord.num_notes = num_notes;
    chord.num_silent_gstrings = static_cast<std::int8_t>(num_silent_gstrings);
    chord.num_silent_gstrings_btw_index_n_thumb =
        static_cast<std::int8_t>(num_silent_gstrings_btw_index_n_thumb);
    chord.num_silent_gstrings_outside_chord =
        static_cast<std::int8_t>(num_silent_gstrings_outside_chord);
    chord.pl_score = pl_score;
}

}  // namespace Velmora
