// The instrument model: tuning, frets, capo and the widest span of one hand, the pitch at a
// string and fret, and the enumeration of every fingering of a chord on it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "guitar/reach.h"
#include "guitar/walk_rules.h"
#include "theory/chord_shape.h"
#include "theory/counted_handle.h"

namespace Velmora {

class Guitar_chord;
class Guitar_chord_note;

// Every per-string array in the engine has this many entries.
inline constexpr int max_num_gstrings = 7;

// Candidate notes of one string: at most one per fret, so as many as the frets allowed.
using Guitar_note_list = std::vector<Counted_handle<Guitar_chord_note>>;

// The fingerings of one chord, which own their records. The records live in a few blocks
// of storage of the list, not in an allocation each.
class Guitar_chord_list : public std::vector<Guitar_chord*> {
  public:
    Guitar_chord_list() = default;
    Guitar_chord_list(const Guitar_chord_list&) = delete;
    Guitar_chord_list& operator=(const Guitar_chord_list&) = delete;
    ~Guitar_chord_list();
    // Destroys every fingering and empties the list.
    void destroy_all();
    // Storage for one more fingering, which the caller builds in place and then appends;
    // every fingering in the list must live in this storage.
    void* allocate_chord() {
        if (block_used == block_capacity) add_block();
        return blocks.back().get() + block_used++ * chord_size;
    }

    // Takes the fingerings of `ruled`, the list of the same chord and guitar enumerated under
    // `rules`, in place of its own that those rules pass: both lists then hold the same
    // fingerings, and this one keeps `ruled` alive.
    void share_with(const std::shared_ptr<Guitar_chord_list>& ruled, const Walk_rules& rules);

    // Keeps the chord type the fingerings point at alive as long as the list.
    Counted_handle<Chord_shape> shape;

  private:
    static const std::size_t chord_size;  // sizeof(Guitar_chord), which is not complete here
    void add_block();

    std::vector<std::unique_ptr<std::byte[]>> blocks;
    std::size_t block_capacity = 0;  // fingerings the last block holds
    std::size_t block_used = 0;
    // The lists some fingerings come from, and which ones (none when empty).
    std::vector<std::shared_ptr<Guitar_chord_list>> lenders;
    std::vector<bool> borrowed;
};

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

// Every fingering of the chord on `guitar`, in the fixed enumeration order; destroys what
// `res` held first, and keeps `chord_shape` in it for the fingerings. The guitar's reach may admit
// fewer strings (their subsets come after all the larger ones), unisons, and open strings outside
// the span (found after the ordinary windows of each subset). Under `rules`, only the
// fingerings the rules may pass, in the same order.
void get_all_chords(const Guitar& guitar, int root_note,
                    const Counted_handle<Chord_shape>& chord_shape, Guitar_chord_list& res,
                    const Walk_rules& rules = Walk_rules());

// The same list walked subset by subset in the order of the subset tables, each subset's
// ordinary windows and then its open strings outside the span: the plain form of what
// get_all_chords finds at once.
void get_all_chords_by_subset(const Guitar& guitar, int root_note,
                              const Counted_handle<Chord_shape>& chord_shape,
                              Guitar_chord_list& res);

// The degrees of `chord_shape` (stored degrees, in formula order) that no fingering on
// `guitar` sounds with all the others: leaving any one of them out alone lets the
// enumeration find fingerings. Empty when the chord has fingerings, when only its root or
// more than one degree stand in the way, or for a chord type other than the catalogue's.
std::vector<int> get_degrees_no_shape_holds(const Guitar& guitar, int root_note,
                                            const Counted_handle<Chord_shape>& chord_shape);

// Advances the odometer over the strings `idxs` (the first turning fastest); false once
// every combination has been visited.
bool get_next_vector(const int* start_vec, const int* end_vec, int* cur_vec, const int* idxs,
                     int num_idxs);

}  // namespace Velmora
