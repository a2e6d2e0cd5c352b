// The instrument model: tuning, frets, capo and the widest span of one hand, and the pitch
// at a string and fret. Callers reach the enumeration of every fingering of a chord on it
// through this header too: the list that holds them and both walks come with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "guitar/chord_list.h"
#include "guitar/reach.h"
#include "guitar/subset_walk.h"
#include "guitar/walk_rules.h"
#include "guitar/window_walk.h"
#include "theory/chord_shape.h"
#include "theory/counted_handle.h"

namespace Velmora {

class Guitar_chord;
class Guitar_chord_note;

// Every per-string array in the engine has this many entries.
inline constexpr int max_num_gstrings = 7;

// Candidate notes of one string: at most one per fret, so as many as the frets allowed.
using Guitar_note_list = std::vector<Counted_handle<Guitar_chord_note>>;

enum guitar_kind_t : std::int32_t {
    classical_guitar_kind = 25,
    acoustic_guitar_kind = 26,
    jazz_guitar_kind = 27,
    electric_guitar_kind = 29,
};

class Guitar {
  public:
    // The largest number of frets a guitar takes; a larger request is clamped to it, so
    // that the candidate lists and every fret sum stay small.
    static constexpr int max_num_frets = 36;

    virtual ~Guitar() = default;

    int get_num_gstrings() const { return num_gstrings; }
    // Takes the first `num_pitches` pitches as the open strings. At most seven strings
    // exist: a longer tuning keeps its first seven, and a negative count means none.
    void set_tuning(const int* pitches, int num_pitches);
    // Open pitch of string `gstring` (0 <= gstring < get_num_gstrings()).
    int get_open_pitch(int gstring) const { return tuning[gstring]; }

    int get_def_num_frets() const { return 12; }
    int get_num_frets() const { return num_frets; }
    // 0 or less selects the default of 12; more than max_num_frets is clamped to it.
    void set_num_frets(int val);

    // The widest span a fingering may take. A wider request is clamped to it: no hand
    // reaches that far, and the enumeration grows steeply with the span.
    static constexpr int max_chord_max_num_frets = 8;

    int get_chord_max_num_frets() const { return chord_max_num_frets; }
    // Stored as given up to max_chord_max_num_frets; 0 allows only open strings and a
    // negative span no fingering at all.
    void set_chord_max_num_frets(int val) {
        chord_max_num_frets = std::min(val, max_chord_max_num_frets);
    }

    // Which shapes beyond the default fingering model the enumeration accepts.
    const Reach_settings& get_reach() const { return reach; }
    void set_reach(const Reach_settings& val) { reach = val; }

    // Accepted when 0 <= idx < get_num_frets(); otherwise false and the capo stays.
    bool set_capo(int idx);
    int get_capo_idx() const { return capo_idx; }

    // Pitch of `gstring` stopped at `fret`; throws Internal_error "invalid fret" for a fret
    // outside 0..num_frets (checked first), "invalid string" for a string outside the tuning.
    int get_pitch(int fret, int gstring) const;

    // Appends the candidates of one chord note on every string.
    void get_gh_notes(const Chord_note& note, Guitar_note_list* notes) const;
    // Fills the candidate table of a chord, each string's list in ascending pitch.
    void get_chord_notes(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                         Guitar_note_list* notes, int* num_notes) const;

    // Every fingering of one string subset; the first builds the candidate table, the
    // second walks the windows of a table already built.
    void get_chords(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                    const int* gstrings, int num_gstrings_val, Guitar_chord_list& res) const;
    void get_chords(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                    const int* gstrings, int num_gstrings_val, const Guitar_note_list* notes,
                    const int* num_notes, Guitar_chord_list& res) const;
    // Every combination of one window [start_fret, end_fret).
    void get_chords(int root_note, const Counted_handle<Chord_shape>& chord_shape, int start_fret,
                    int end_fret, const int* gstrings, int num_gstrings_val,
                    const Guitar_note_list* notes, const int* num_notes, const int* cur_note_idxs,
                    Guitar_chord_list& res) const;

  protected:
    Guitar() = default;

    std::int32_t num_frets = 12;
    std::int32_t capo_idx = 0;
    std::int32_t tuning[max_num_gstrings] = {};
    std::int32_t num_gstrings = 0;
    std::int32_t chord_max_num_frets = 4;
    Reach_settings reach;
};

class Classical_guitar : public Guitar {
  public:
    Classical_guitar();
    // Points `tuning_val` at the six standard pitches, which never change.
    void get_std_tuning(const int*& tuning_val) const { tuning_val = std_tuning; }

  protected:
    std::int32_t std_tuning[6];
};

class Acoustic_guitar : public Classical_guitar {
  public:
    Acoustic_guitar() { num_frets = 12; }
};

class Jazz_guitar : public Acoustic_guitar {
  public:
    Jazz_guitar() { num_frets = 12; }
};

class Electric_guitar : public Classical_guitar {
  public:
    Electric_guitar() { num_frets = 12; }
};

extern Classical_guitar classical_guitar;
extern Acoustic_guitar acoustic_guitar;
extern Jazz_guitar jazz_guitar;
extern Electric_guitar electric_guitar;

}  // namespace Velmora
