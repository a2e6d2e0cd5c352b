// Fingering records, layer by layer: a sounding string (Guitar_chord_note), a chord of such
// notes with its chord type and musical score (Chord), the hand position and text notation
// (Basic_guitar_chord), and the evaluated fingering with its playability (Guitar_chord).
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "guitar/guitar.h"
#include "theory/chord_shape.h"
#include "theory/counted_handle.h"

namespace Velmora {

class Chord_evaluator;
struct Finger_assignment;

class Guitar_chord_note : public Chord_note {
  public:
    // A note is a root exactly when it plays degree 1 of the chord type.
    Guitar_chord_note(const Chord_shape_note* shape_note, int pitch_val, int fret_val, int gstr_val)
        : Chord_note(shape_note, pitch_val),
          fret(fret_val),
          gstring(gstr_val),
          is_root(shape_note != nullptr && shape_note->get_degree() == 1) {}

    void make_root_note() { is_root = true; }
    int get_fret() const { return fret; }
    int get_gstring() const { return gstring; }
    bool is_root_note() const { return is_root; }

  private:
    std::int32_t fret;
    std::int32_t gstring;
    bool is_root;
};

using Guitar_note_handle = Counted_handle<Guitar_chord_note>;

// Note handles order by the pitch of their notes alone.
inline bool operator<(const Guitar_note_handle& note1, const Guitar_note_handle& note2) {
    return *note1 < *note2;
}

template <class Note>
class Chord {
  public:
    static constexpr int max_notes = max_num_gstrings;

    Chord() = default;
    // `notes_val` holds the notes' handles, or pointers to them; the score is worked out when
    // first read.
    template <class Handles>
    Chord(const Chord_shape* shape_val, const Handles* notes_val, int num_notes_val)
        : shape(shape_val), chord_num_notes(clamp_count(num_notes_val)) {
        // Each handle is still unset, whose end does nothing: it becomes the copy in place.
        for (int i = 0; i < chord_num_notes; ++i) {
            std::construct_at(&notes[i], handle_at(notes_val, i));
        }
    }
    // A copy has its score worked out: it may outlive the list that keeps the chord type.
    Chord(const Chord& other)
        : shape(other.shape),
          chord_num_notes(other.chord_num_notes),
          mus_score(other.get_mus_score()) {
        for (int i = 0; i < chord_num_notes; ++i) notes[i] = other.notes[i];
    }
    Chord& operator=(const Chord&) = delete;
    virtual ~Chord() = default;

    // Takes the chord type and the first `num_notes_val` notes, then scores them.
    void init(const Chord_shape* shape_val, const Counted_handle<Note>* notes_val,
              int num_notes_val) {
        shape = shape_val;
        chord_num_notes = clamp_count(num_notes_val);
        for (int i = 0; i < chord_num_notes; ++i) notes[i] = notes_val[i];
        calc_mus_score();
    }

    // Musical score of the notes, the added bass of an altered-bass chord type left out.
    void calc_mus_score() const {
        if (shape == nullptr) {
            mus_score = 0.0f;
            return;
        }
        const Chord_note* list[max_notes];
        int count = 0;
        for (int i = shape->use_altered_bass() ? 1 : 0; i < chord_num_notes; ++i) {
            list[count++] = notes[i].get();
        }
        mus_score = shape->calc_mus_score(list, count);
    }

    void get_notes(const Counted_handle<Note>*& pnotes, int& pcount) const {
        pnotes = notes;
        pcount = chord_num_notes;
    }
    const Counted_handle<Note>& get_note(int idx) const { return notes[idx]; }
    const Chord_shape* get_shape() const { return shape; }
    // Worked out when first read: most fingerings of a search fail its rules unread. The
    // chord type must still be alive then, which the list of the fingerings sees to.
    float get_mus_score() const {
        if (!has_mus_score()) calc_mus_score();
        return mus_score;
    }

  protected:
    static int clamp_count(int num_notes_val) {
        return num_notes_val < 0 ? 0 : num_notes_val > max_notes ? max_notes : num_notes_val;
    }
    static const Counted_handle<Note>& handle_at(const Counted_handle<Note>* notes_val, int i) {
        return notes_val[i];
    }
    static const Counted_handle<Note>& handle_at(const Counted_handle<Note>* const* notes_val,
                                                 int i) {
        return *notes_val[i];
    }

    // A score is never NaN, so NaN marks one not yet worked out without a field of its own.
    static constexpr float unknown_score = std::numeric_limits<float>::quiet_NaN();
    bool has_mus_score() const { return mus_score == mus_score; }

    const Chord_shape* shape = nullptr;
    Counted_handle<Note> notes[max_notes];
    std::int32_t chord_num_notes = 0;
    mutable float mus_score = unknown_score;
};

class Basic_guitar_chord : public Chord<Guitar_chord_note> {
  public:
    // `notes_val` holds the notes' handles, or pointers to them where the caller keeps them.
    template <class Notes>
    Basic_guitar_chord(const Chord_shape* shape_val, const Notes* notes_val, int num_notes_val,
                       int capo_idx_val, int num_gstrings_val, bool should_calc_chord_info,
                       int start_fret_val, int end_fret_val)
        : Chord(shape_val, notes_val, num_notes_val),
          start_fret(start_fret_val),
          end_fret(end_fret_val),
          num_gstrings(num_gstrings_val),
          capo_idx(capo_idx_val),
          num_notes(chord_num_notes) {
        if (should_calc_chord_info) calc_chord_info();
    }
    Basic_guitar_chord(const Basic_guitar_chord& other);
    ~Basic_guitar_chord() override = default;

    // With no notes both frets become 0; with -1 as lowest fret they are computed from the
    // notes. The barres are cleared.
    void calc_chord_info();
    void set_barre(int fret, int gstring) {
        barre0_fret = fret;
        barre0_gstr = gstring;
    }
    bool has_gstring(int gstring) const;

    int get_num_gstrings() const { return num_gstrings; }
    int get_capo_idx() const { return capo_idx; }
    int get_start_fret() const { return start_fret; }
    int get_end_fret() const { return end_fret; }
    int get_num_notes() const { return num_notes; }
    bool use_barre0() const { return barre0_fret > 0; }
    int get_barre0_fret() const { return barre0_fret; }
    int get_barre0_gstr() const { return barre0_gstr; }
    bool use_barre1() const { return barre1_fret > 0; }
    // The second barre: a fret of 0 when there is none.
    int get_barre1_fret() const { return barre1_fret; }
    int get_barre1_gstr() const { return barre1_gstr; }
    // How familiar the shape is, lower first (natural_order.h).
    virtual float get_natural_score() const;
    // Lowest and highest note (the fingering has at least one note).
    const Guitar_note_handle& get_bass_note() const { return notes[0]; }
    const Guitar_note_handle& get_top_note() const { return notes[num_notes - 1]; }

    // The one-line notation, e.g. "[X 3R 2 0 1 0]" (extended) or "[X 3 2 0 1 0]"; the
    // reference stays valid until the next call or the record's end.
    const std::string& to_string(bool extended_format);
    // The same notation written into `out`, which holds max_notation_len characters, for a
    // caller that keeps its own copy; returns the length.
    static constexpr int max_notation_len = 2 + max_num_gstrings * 16;
    int write_notation(char* out, bool extended_format) const;

    // Reads a typed fingering against the generator's guitar. Returns a fingering owned by
    // the caller, or null with `err` set to the reason; `err` is untouched on success.
    static Basic_guitar_chord* construct_chord(std::string_view string_val, std::string& err);

  protected:
    friend class Chord_evaluator;

    // Frets stay within Guitar::max_num_frets and strings within seven, so one byte each
    // keeps a list's fingerings small.
    std::int8_t start_fret;
    std::int8_t end_fret;
    std::int8_t num_gstrings;
    std::int8_t capo_idx;
    std::int8_t barre0_fret = 0;
    std::int8_t barre0_gstr = 0;
    std::int8_t barre1_fret = 0;
    std::int8_t barre1_gstr = 0;
    std::int8_t num_notes;
    std::string text;
};

// The three keys the orders of fingerings compare, copied out of a fingering so that a sort
// compares them without reaching into the fingering each time.
struct Chord_order_keys {
    float mus_score;
    float pl_score;
    std::int32_t start_fret;

    static bool less_by_pl_score(const Chord_order_keys& a, const Chord_order_keys& b) {
        if (a.pl_score != b.pl_score) return a.pl_score < b.pl_score;
        if (a.mus_score != b.mus_score) return a.mus_score > b.mus_score;
        return a.start_fret < b.start_fret;
    }
    static bool less_by_mus_score(const Chord_order_keys& a, const Chord_order_keys& b) {
        if (a.mus_score != b.mus_score) return a.mus_score > b.mus_score;
        if (a.pl_score != b.pl_score) return a.pl_score < b.pl_score;
        return a.start_fret < b.start_fret;
    }
    static bool less_by_fret(const Chord_order_keys& a, const Chord_order_keys& b) {
        if (a.start_fret != b.start_fret) return a.start_fret < b.start_fret;
        if (a.mus_score != b.mus_score) return a.mus_score > b.mus_score;
        return a.pl_score < b.pl_score;
    }

    // Each order again as an integer pair that compares in one step where the first key
    // decides: a sort makes the same decisions with it as with the comparator above.
    struct Packed {
        std::uint64_t major;
        std::uint32_t minor;

        friend bool operator<(const Packed& a, const Packed& b) {
            return a.major != b.major ? a.major < b.major : a.minor < b.minor;
        }
    };
    Packed packed_by_pl_score() const {
        return {std::uint64_t{ascending(pl_score)} << 32 | descending(mus_score),
                ascending(start_fret)};
    }
    Packed packed_by_mus_score() const {
        return {std::uint64_t{descending(mus_score)} << 32 | ascending(pl_score),
                ascending(start_fret)};
    }
    Packed packed_by_fret() const {
        return {std::uint64_t{ascending(start_fret)} << 32 | descending(mus_score),
                ascending(pl_score)};
    }

    // Unsigned integers in the order of the values; a score is never NaN, and both zeros
    // map to one integer as they compare equal.
    static std::uint32_t ascending(float value) {
        const float normal = value + 0.0f;
        // memcpy rather than std::bit_cast, which some standard libraries still lack.
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof normal);
        std::memcpy(&bits, &normal, sizeof bits);
        return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    }

  private:
    static std::uint32_t descending(float value) { return ~ascending(value); }
    static std::uint32_t ascending(std::int32_t value) {
        return static_cast<std::uint32_t>(value) ^ 0x80000000u;
    }
};

class Guitar_chord : public Basic_guitar_chord {
  public:
    // Takes the hand position, silent strings and playability from a playable evaluator.
    Guitar_chord(const Chord_shape* shape_val, const Guitar_note_handle* notes_val,
                 int num_notes_val, int capo_idx_val, int num_gstrings_val,
                 const Chord_evaluator& chord_evaluator);
    Guitar_chord(const Chord_shape* shape_val, const Guitar_note_handle* const* notes_val,
                 int num_notes_val, int capo_idx_val, int num_gstrings_val,
                 const Chord_evaluator& chord_evaluator);
    Guitar_chord(const Guitar_chord& other) = default;
    ~Guitar_chord() override = default;

    int get_num_silent_gstrings() const { return num_silent_gstrings; }
    int get_num_silent_gstrings_btw_index_n_thumb() const {
        return num_silent_gstrings_btw_index_n_thumb;
    }
    int get_num_silent_gstrings_outside_chord() const { return num_silent_gstrings_outside_chord; }
    float get_pl_score() const { return pl_score; }
    Chord_order_keys get_order_keys() const { return {get_mus_score(), pl_score, start_fret}; }
    // Worked out once, when first asked: only the natural order and the records read it.
    float get_natural_score() const override;
    // The same, given the fingers assign_fingers gives the fingering.
    float get_natural_score(const Finger_assignment& hand) const;
    // What assign_fingers gives the fingering, worked out once: the natural order and the
    // record both read it.
    Finger_assignment get_hand() const;

    // Whether every degree of the chord type sounds (an altered bass not counting); the
    // answer is worked out once and kept.
    bool is_complete();

    static bool less_by_pl_score(const Guitar_chord& chord1, const Guitar_chord& chord2);
    static bool less_by_mus_score(const Guitar_chord& chord1, const Guitar_chord& chord2);
    static bool less_by_fret(const Guitar_chord& chord1, const Guitar_chord& chord2);

  private:
    friend class Chord_evaluator;

    // A hand in bytes, so that it fits in room the fingering has anyway: every value is a
    // fret, a string or a finger.
    struct Packed_hand {
        std::int8_t fingers[max_num_gstrings];
        std::int8_t barres[2][4];  // fret, first string, last string, finger
        std::int8_t num_barres;
        std::int8_t num_fingers;
    };

    // Counts of at most seven strings, in bytes for the same reason.
    std::int8_t num_silent_gstrings = 0;
    std::int8_t num_silent_gstrings_btw_index_n_thumb = 0;
    std::int8_t num_silent_gstrings_outside_chord = 0;
    std::int8_t complete_state = -1;
    float pl_score = 0.0f;
    mutable float natural_score = 0.0f;
    mutable bool has_natural_score = false;
    mutable bool has_hand = false;
    mutable Packed_hand hand;
};

struct Less_by_mus_score {
    bool operator()(const Guitar_chord* chord1, const Guitar_chord* chord2) const {
        return Guitar_chord::less_by_mus_score(*chord1, *chord2);
    }
};
struct Less_by_pl_score {
    bool operator()(const Guitar_chord* chord1, const Guitar_chord* chord2) const {
        return Guitar_chord::less_by_pl_score(*chord1, *chord2);
    }
};
struct Less_by_fret {
    bool operator()(const Guitar_chord* chord1, const Guitar_chord* chord2) const {
        return Guitar_chord::less_by_fret(*chord1, *chord2);
    }
};

inline constexpr Less_by_mus_score less_by_mus_score{};
inline constexpr Less_by_pl_score less_by_pl_score{};
inline constexpr Less_by_fret less_by_fret{};

// "X" for -1, otherwise the fret in decimal.
void append_fret(std::string& str, int fret);
char digit_to_char(int d);

}  // namespace Velmora
