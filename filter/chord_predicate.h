// Chord predicates: yes-or-no tests on one fingering that back the search rules. Fixed
// predicates exist only as the shared built-in instances below; mutable ones (pitch, note
// class and fret comparisons) are made per rule and owned by one chord collection.
#pragma once

#include <cstdint>
#include <vector>

#include "guitar/guitar_chord.h"
#include "guitar/walk_rules.h"
#include "theory/chord_shape.h"

namespace Velmora {

class Chord_predicate {
  public:
    virtual bool eval(const Guitar_chord& chord) const = 0;
    virtual ~Chord_predicate() = default;
    // Shared predicates are built-in instances: never deleted by their holders.
    virtual bool is_shared_obj() const { return true; }
    // A shared predicate answers itself; a mutable one a new heap copy.
    virtual Chord_predicate* get_new_copy() { return this; }
    // Does the predicate still make sense for this chord type?
    virtual bool ok_for_chord_shape(const Counted_handle<Chord_shape>&) { return true; }
};

class Complete_shape : public Chord_predicate {
  public:
    bool eval(const Guitar_chord& chord) const override;
};

class Chord_num_notes : public Chord_predicate {
  public:
    enum Mode : std::int32_t { equal = 0, at_least = 1 };
    Chord_num_notes(int num_notes_val, Mode mode_val) : num_notes(num_notes_val), mode(mode_val) {}
    bool eval(const Guitar_chord& chord) const override;
    int get_num_notes() const { return num_notes; }
    Mode get_mode() const { return mode; }

  private:
    std::int32_t num_notes;
    Mode mode;
};

class Allow_silent_gstrings : public Chord_predicate {
  public:
    enum Mode : std::int32_t { outside_chord = 0, outside_or_btw_index_n_thumb = 1 };
    explicit Allow_silent_gstrings(Mode mode_val) : mode(mode_val) {}
    bool eval(const Guitar_chord& chord) const override;
    Mode get_mode() const { return mode; }

  private:
    Mode mode;
};

class Chord_inversion : public Chord_predicate {
  public:
    // 0 root position, 1 first, 2 second, 3 third inversion, -1 any.
    explicit Chord_inversion(int _inv) : inv(_inv), bass_degree(2 * _inv + 1) {}
    bool eval(const Guitar_chord& chord) const override;
    bool ok_for_chord_shape(const Counted_handle<Chord_shape>& chord_shape) override;
    // 0 root position, 1 to 3 the inversions, -1 any.
    int get_inv() const { return inv; }

  private:
    std::int32_t inv;
    std::int32_t bass_degree;
};

class Chord_top_note_degree : public Chord_predicate {
  public:
    explicit Chord_top_note_degree(int degree_val) : degree(degree_val) {}
    bool eval(const Guitar_chord& chord) const override;
    bool ok_for_chord_shape(const Counted_handle<Chord_shape>& chord_shape) override;
    int get_degree() const { return degree; }

  private:
    std::int32_t degree;
};

class Ignore_gstring_predicate : public Chord_predicate {
  public:
    explicit Ignore_gstring_predicate(int val) : gstring(val) {}
    bool eval(const Guitar_chord& chord) const override;
    bool ok_for_chord_shape(const Counted_handle<Chord_shape>&) override { return true; }
    int get_gstring() const { return gstring; }

  private:
    std::int32_t gstring;
};

class No_barre_predicate : public Chord_predicate {
  public:
    bool eval(const Guitar_chord& chord) const override;
    bool ok_for_chord_shape(const Counted_handle<Chord_shape>&) override { return true; }
};

class Mutable_chord_predicate : public Chord_predicate {
  public:
    bool is_shared_obj() const override { return false; }
    Chord_predicate* get_new_copy() override = 0;
};

// Compares the pitch of one note of the fingering with a reference pitch.
class Note_pitch_predicate : public Mutable_chord_predicate {
  public:
    enum Mode : std::int32_t {
        lower_than = 1,
        equal = 2,
        not_higher_than = 3,
        not_lower_than = 4,
        higher_than = 5
    };
    Note_pitch_predicate(int mode_val, int ref_pitch_val)
        : mode(static_cast<Mode>(mode_val)), ref_pitch(ref_pitch_val) {}
    bool eval(const Guitar_chord& chord) const override;
    virtual const Guitar_note_handle& get_note(const Guitar_chord& chord) const = 0;

    Mode get_mode() const { return mode; }
    void set_mode(Mode mode_val) { mode = mode_val; }
    int get_ref_pitch() const { return ref_pitch; }
    void set_ref_pitch(int ref_pitch_val) { ref_pitch = ref_pitch_val; }

  private:
    Mode mode;
    std::int32_t ref_pitch;
};

class Top_note_pitch_predicate : public Note_pitch_predicate {
  public:
    Top_note_pitch_predicate(int mode, int ref_pitch) : Note_pitch_predicate(mode, ref_pitch) {}
    Chord_predicate* get_new_copy() override;
    const Guitar_note_handle& get_note(const Guitar_chord& chord) const override {
        return chord.get_top_note();
    }
};

class Bass_note_pitch_predicate : public Note_pitch_predicate {
  public:
    Bass_note_pitch_predicate(int mode, int ref_pitch) : Note_pitch_predicate(mode, ref_pitch) {}
    Chord_predicate* get_new_copy() override;
    const Guitar_note_handle& get_note(const Guitar_chord& chord) const override {
        return chord.get_bass_note();
    }
};

// Compares the pitch class of the top or bass note with a note class (-1 for any).
class Note_predicate : public Mutable_chord_predicate {
  public:
    enum Mode : std::int32_t { top_note = 0, bass_note = 1 };
    Note_predicate(Mode m, int val) : mode(m), note(val) {}
    bool eval(const Guitar_chord& chord) const override;

    int get_note() const { return note; }
    void set_note(int val) { note = val; }

  private:
    Mode mode;
    std::int32_t note;
};

class Top_note_predicate : public Note_predicate {
  public:
    explicit Top_note_predicate(int val) : Note_predicate(top_note, val) {}
    Chord_predicate* get_new_copy() override;
};

class Bass_note_predicate : public Note_predicate {
  public:
    explicit Bass_note_predicate(int val) : Note_predicate(bass_note, val) {}
    Chord_predicate* get_new_copy() override;
};

// Compares the start or end fret of the fingering with a reference fret.
class Fret_predicate : public Mutable_chord_predicate {
  public:
    enum Mode : std::int32_t {
        less_than = 1,
        equal = 2,
        not_greater_than = 3,
        not_less_than = 4,
        greater_than = 5
    };
    Fret_predicate(int mode_val, int ref_fret_val)
        : mode(static_cast<Mode>(mode_val)), ref_fret(ref_fret_val) {}
    bool eval(const Guitar_chord& chord) const override;
    virtual int get_fret(const Guitar_chord& chord) const = 0;

    Mode get_mode() const { return mode; }
    void set_mode(Mode mode_val) { mode = mode_val; }
    int get_ref_fret() const { return ref_fret; }
    void set_ref_fret(int ref_fret_val) { ref_fret = ref_fret_val; }

  private:
    Mode mode;
    std::int32_t ref_fret;
};

class Start_fret_predicate : public Fret_predicate {
  public:
    Start_fret_predicate(int mode, int ref_fret) : Fret_predicate(mode, ref_fret) {}
    Chord_predicate* get_new_copy() override;
    int get_fret(const Guitar_chord& chord) const override { return chord.get_start_fret(); }
};

class End_fret_predicate : public Fret_predicate {
  public:
    End_fret_predicate(int mode, int ref_fret) : Fret_predicate(mode, ref_fret) {}
    Chord_predicate* get_new_copy() override;
    int get_fret(const Guitar_chord& chord) const override { return chord.get_end_fret(); }
};

// The built-in instances, in start-up order.
extern Chord_num_notes no_less_than_5_notes_p;
extern Chord_num_notes four_notes_p;
extern Allow_silent_gstrings silent_gstrings_outside_chord_p;
extern Allow_silent_gstrings silent_gstrings_btw_index_n_thumb_p;
extern Complete_shape complete_shape_p;
extern Chord_inversion root_pos_chord_p;
extern Chord_inversion first_inv_chord_p;
extern Chord_inversion second_inv_chord_p;
extern Chord_inversion third_inv_chord_p;
extern Chord_inversion any_inv_chord_p;
extern Chord_top_note_degree top_note_is_root_p;
extern Chord_top_note_degree top_note_is_3rd_p;
extern Chord_top_note_degree top_note_is_5th_p;
extern Chord_top_note_degree top_note_is_7th_p;
extern Chord_top_note_degree top_note_is_9th_p;
extern Chord_top_note_degree top_note_is_11th_p;
extern Chord_top_note_degree top_note_is_13th_p;
extern No_barre_predicate no_barre_p;
extern Ignore_gstring_predicate ignore_gstring0_p;
extern Ignore_gstring_predicate ignore_gstring1_p;
extern Ignore_gstring_predicate ignore_gstring2_p;
extern Ignore_gstring_predicate ignore_gstring3_p;
extern Ignore_gstring_predicate ignore_gstring4_p;
extern Ignore_gstring_predicate ignore_gstring5_p;

// What the predicates (null slots allowed), all of which a fingering of `chord_shape` must
// pass, refuse that the enumeration can tell; a predicate of another kind refuses nothing
// there.
Walk_rules walk_rules_of(const std::vector<Chord_predicate*>& predicates,
                         const Chord_shape* chord_shape);

// The built-in top-note-degree predicate of degree 1, 3, 5, 7, 9, 11 or 13; any other value
// throws the bare text "usupported note degree".
Chord_top_note_degree* get_top_note_degree_predicate(int degree);
// The built-in ignore-string predicate of string 0 to 5; otherwise throws
// "unsupported guitar string".
Ignore_gstring_predicate* get_ignore_gstring_predicate(int gstring);

}  // namespace Velmora
