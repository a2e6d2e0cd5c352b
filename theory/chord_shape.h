// Chord types: a formula of scale degrees (each possibly altered or optional), the symbols
// that name the type in a chord description, the printed formula, the tests that tell
// whether a set of notes stands for or completes the type, and the musical score of a voicing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "theory/counted_handle.h"

namespace Velmora {

class XML_text;

// Printed labels of the altered degrees.
extern const std::u16string third_flat;
extern const std::u16string fifth_flat;
extern const std::u16string fifth_sharp;
extern const std::u16string seventh_flat;
extern const std::u16string seventh_double_flat;
extern const std::u16string seventh_sharp;
extern const std::u16string nineth_flat;
extern const std::u16string nineth_sharp;
extern const std::u16string eleventh_flat;
extern const std::u16string eleventh_sharp;
extern const std::u16string thirteenth_flat;
extern const std::u16string thirteenth_sharp;

// Slot of a written degree: odd d -> d / 2, even d -> (d + 7) / 2, so 2, 4, 6 share the
// slots of 9, 11, 13.
inline int get_degree_index(int degree) {
    return degree % 2 != 0 ? degree / 2 : (degree + 7) / 2;
}

// One degree of a chord type.
class Chord_shape_note {
  public:
    unsigned get_root_dist() const { return root_dist; }
    int get_degree() const { return degree; }
    // The printed label; empty for a default note.
    const std::u16string& get_mus_notation() const;

    void set(unsigned dist, int deg, const std::u16string& notation) {
        root_dist = dist;
        degree = deg;
        mus_notation = &notation;
    }
    // Moves the degree by `alteration` semitones; degree and label stay.
    void change(int alteration) {
        root_dist = static_cast<unsigned>(static_cast<int>(root_dist) + alteration);
    }

  private:
    unsigned root_dist = 0;
    int degree = 0;
    const std::u16string* mus_notation = nullptr;
};

// One sounding note: a pitch and the chord type degree it plays (none for an added bass).
class Chord_note {
  public:
    Chord_note() = default;
    Chord_note(const Chord_shape_note* chord_info_val, int pitch_val) {
        init(chord_info_val, pitch_val);
    }

    void init(const Chord_shape_note* chord_info_val, int pitch_val) {
        chord_info = chord_info_val;
        pitch = pitch_val;
    }
    int get_pitch() const { return pitch; }
    const Chord_shape_note* get_chord_info() const { return chord_info; }

  private:
    const Chord_shape_note* chord_info = nullptr;
    int pitch = 0;
};

// Chord notes order by pitch alone.
inline bool operator<(const Chord_note& note1, const Chord_note& note2) {
    return note1.get_pitch() < note2.get_pitch();
}

// Abstract chord type.
class Chord_shape {
  public:
    Chord_shape() = default;
    Chord_shape(const Chord_shape&) = default;
    Chord_shape& operator=(const Chord_shape&) = delete;

    // Penalty for doubled degrees; none here.
    virtual float calc_mus_score_doubles(const Chord_note* const* notes, int num_notes) const;
    virtual bool is_degree_optional(int degree) const;
    // The formula entries in the order written.
    virtual void get_shape(const Chord_shape_note* const*& pnotes, int& pcount) const = 0;
    // A new chord type equal to this one, owned by the caller.
    virtual Chord_shape* get_dyn_copy() const = 0;
    virtual const std::u16string& get_name() const { return name; }
    // May these notes (ascending pitch, stored degrees) stand for this chord type?
    virtual bool is_ok(const int* pitches, const int* degrees, int num_notes) const = 0;
    // The stored degrees d, as bits 1 << (d / 2), without any of which is_ok refuses a
    // voicing; none unless a chord type says so.
    virtual unsigned get_required_degree_bits() const { return 0; }
    // Do these degrees include every degree of the formula, optional ones too?
    virtual bool is_complete(const int* degrees, int num_degrees) const = 0;
    virtual ~Chord_shape() = default;

    const std::u16string& get_formula() const { return formula; }
    // The printed symbol: the first of the symbols (empty when there is none).
    const std::u16string& get_mus_notation() const;
    const std::vector<std::u16string>& get_symbols() const { return symbols; }

    bool use_altered_bass() const { return has_altered_bass; }
    int get_altered_bass() const { return altered_bass; }
    void set_altered_bass(int pitch);

    // True when `descr` begins with the whole of `sym`; `modifier` then receives the
    // position in `descr` just after the symbol.
    static bool descr_starts_with_sym(std::u16string_view descr, std::u16string_view sym,
                                      std::size_t& modifier);
    // Tries every symbol; on a match `modifier` receives the end of the longest one (the
    // first of equally long ones).
    bool fits_descr(std::u16string_view descr, std::size_t& modifier) const;

    // Formula entry at position `idx` (below the count).
    const Chord_shape_note& get_shape_note(int idx) const;
    // Position of the first entry whose stored degree is `degree`, or -1.
    int get_degree_idx(int degree) const;
    int get_num_shape_notes() const;

    // Musical score of a voicing: notes from the lowest pitch up, each playing a degree.
    float calc_mus_score(const Chord_note* const* notes, int num_notes) const;
    float calc_mus_score_dist(const Chord_note* const* notes, int num_notes) const;
    float calc_mus_score_intervals(const Chord_note* const* notes, int num_notes) const;
    float calc_mus_score_num_diff_notes(const Chord_note* const* notes, int num_notes) const;

  protected:
    // Appends the printed formula from the entries.
    void init_formula();

    std::u16string name;
    std::u16string formula;
    std::vector<std::u16string> symbols;
    bool has_altered_bass = false;
    int altered_bass = 0;
};

// The concrete chord type: eight degree slots, the formula naming up to seven of them.
class Tetra_chord_shape : public Chord_shape {
  public:
    static constexpr int num_slots = 8;

    Tetra_chord_shape();
    // Reads one chord type from a catalogue text read up to just after <chord_type>; leaves
    // it read up to after the matching end tag. Errors are bare message texts.
    explicit Tetra_chord_shape(XML_text& in);
    // Builds a chord type from a formula (errors as for the catalogue).
    Tetra_chord_shape(std::u16string name_val, std::vector<std::u16string> symbols_val,
                      std::string_view formula_val);
    Tetra_chord_shape(const Tetra_chord_shape& other);

    // One degree of a composed chord type: a written degree and alteration as a formula
    // writes them, held in `slot` (1 to 6), which need not be the degree's own: a chord with
    // two ninths or two fifths keeps the second in a free slot, under its own label.
    struct Composed_note {
        int degree;
        int alteration;
        int slot;
        bool optional;
    };
    // A chord type from degrees in formula order (the root first), its formula printed from
    // them; `one_of_slots` (bits 1 << slot) are slots at least one of which must sound. Null
    // for a degree the formula table refuses or a slot out of range or used twice.
    static std::unique_ptr<Tetra_chord_shape> compose(std::u16string name_val,
                                                      std::u16string symbol,
                                                      const std::vector<Composed_note>& notes_val,
                                                      unsigned one_of_slots);

    float calc_mus_score_doubles(const Chord_note* const* notes, int num_notes) const override;
    bool is_degree_optional(int degree) const override;
    void get_shape(const Chord_shape_note* const*& pnotes, int& pcount) const override;
    Chord_shape* get_dyn_copy() const override;
    bool is_ok(const int* pitches, const int* degrees, int num_notes) const override;
    // is_ok on notes whose slots `sounding` (bits 1 << (d / 2) of their stored degrees d) the
    // caller has gathered, each note's stored degree and pitch read through `degree_at(i)`
    // and `pitch_at(i)` only when a root and a ninth both sound.
    template <class Degree_at, class Pitch_at>
    bool is_ok_sounding(unsigned sounding, int num_notes, Degree_at degree_at,
                        Pitch_at pitch_at) const;
    unsigned get_required_degree_bits() const override;
    bool is_complete(const int* degrees, int num_degrees) const override;
    ~Tetra_chord_shape() override = default;

    // Clears every slot: nothing used, everything optional, no entries.
    void init();
    // Reads a formula such as "1,b3,(5),b7" and builds the printed formula.
    void parse_formula(std::string_view val);
    // Alters an existing odd degree other than 1; false (nothing changed) otherwise.
    bool change_note(int degree, int alteration, bool optional_val);

  private:
    // Reads one entry at `idx`, leaving `idx` after it.
    static void parse_note_degree(std::string_view formula_str, std::size_t& idx, int& degree,
                                  int& alteration, bool& optional_val);
    void add_note(int degree, int alteration, bool optional_val);
    void repoint_shape(const Tetra_chord_shape& other);
    // Called wherever a slot becomes used or its optional flag changes: is_ok reads the
    // bits for every voicing.
    void update_required_bits();

    Chord_shape_note notes[num_slots];
    std::int32_t used[num_slots];
    bool optional[num_slots];
    const Chord_shape_note* shape[num_slots];
    std::int32_t num_notes = 0;
    unsigned required_bits = 0;
    // Slots of which a voicing sounds at least one (composed chord types only).
    unsigned one_of_bits = 0;
};

template <class Degree_at, class Pitch_at>
bool Tetra_chord_shape::is_ok_sounding(unsigned sounding, int num_notes_val, Degree_at degree_at,
                                       Pitch_at pitch_at) const {
    if ((required_bits & ~sounding) != 0) return false;
    if (one_of_bits != 0 && (one_of_bits & sounding) == 0) return false;
    // A ninth (or a written 2) crowded against the lowest root sounds as a cluster. Their
    // slots both sounding is rare, and only then are the first of each looked for.
    constexpr unsigned root_and_ninth_slots = 1u << (1 / 2) | 1u << (9 / 2);
    if ((sounding & root_and_ninth_slots) != root_and_ninth_slots) return true;
    int root = -1;
    int ninth = -1;
    for (int i = 0; i < num_notes_val; ++i) {
        const int degree = degree_at(i);
        if (degree == 1 && root < 0) root = i;
        if (degree == 9 && ninth < 0) ninth = i;
    }
    if (root >= 0 && ninth >= 0) {
        const int step = pitch_at(ninth) - pitch_at(root);
        if (step >= -2 && step <= 2) return false;
    }
    return true;
}

// Chord type handles order by identity: two handles are equivalent exactly when they hold
// the same object.
inline bool operator<(const Counted_handle<Chord_shape>& a, const Counted_handle<Chord_shape>& b) {
    return std::less<const Chord_shape*>()(a.get(), b.get());
}

}  // namespace Velmora
