// The filtered, ordered fingerings of one chord: the generator's list for a root and chord
// type, an ordered list of predicate slots, and the fingerings that pass them all, sorted
// by the process-wide result order. Filtering is lazy and kept until something changes.
// Unless the full list is asked for, filtering reads the list enumerated under what the
// predicates refuse (Walk_rules): the same fingerings pass, in the same order.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "filter/chord_predicate.h"
#include "guitar/chord_generator.h"

namespace Velmora {

enum Chord_comparator_id : std::int32_t {
    by_mus_score_id = 0,
    by_pl_score_id = 1,
    by_fret_id = 2,
    by_natural_score_id = 3,
};

// The result order of every collection; 2 (by fret) from load.
extern Chord_comparator_id chord_comparator_id;

class Guitar_chord_coln {
  public:
    // Takes the key into the generator's cache and installs the default predicates; the
    // lists are made for the instrument in force now.
    Guitar_chord_coln(int root_note_val, const Counted_handle<Chord_shape>& chord_shape_val);
    Guitar_chord_coln(const Guitar_chord_coln&) = delete;
    ~Guitar_chord_coln();
    // Copies the chord and source list, and each predicate (mutable ones as new copies).
    Guitar_chord_coln& operator=(const Guitar_chord_coln& chord_coln);

    // Deletes the owned predicates and empties the slots.
    void clear();
    // Root position (unless the chord is over a bass), then silent strings only between
    // forefinger and thumb.
    void set_default_predicates();
    // Moves to another chord, keeping the predicates that still apply to it.
    void reset(int root_note_val, const Counted_handle<Chord_shape>& chord_shape_val,
               bool make_root_pos_chord);

    // The filtered, ordered list, recomputed when stale. Owned by the collection.
    const std::vector<Guitar_chord*>* get_chords() { return get_chords(0); }
    // The same list (every fingering that passes) for a caller that reads only its first
    // `count`, 0 for all: those are in the order, and the rest may follow in none until a
    // caller asks for more. The order is the one in force when the list was filtered, as
    // for a list sorted in full then.
    const std::vector<Guitar_chord*>* get_chords(std::size_t count);

    // Slot operations; the caller keeps `idx` in range.
    void add_predicate(int idx);
    void remove_predicate(int idx);
    int get_num_predicates() const { return static_cast<int>(predicates.size()); }
    // Hands the predicate out for change, so the list becomes stale.
    Chord_predicate* get_predicate(int idx);
    // Takes ownership of a mutable `predicate`.
    void set_predicate(int idx, Chord_predicate* predicate);
    void invalidate_predicate(int idx);
    void remove_null_predicates();

    // Filters and sorts in full.
    void apply_predicates();
    // Sorts the filtered list; throws the bare text "unknown comparator id" for an
    // identifier other than 0 to 3, before anything moves.
    void reorder(Chord_comparator_id comparator_id);

    int get_root_note() const { return root_note; }
    const Counted_handle<Chord_shape>& get_chord_shape() const { return chord_shape; }
    bool is_valid() const { return chords_valid; }
    // The full source list, shared with the generator's cache for as long as this
    // collection needs it (made on first call, for the instrument of the key's).
    const Chord_generator::List_ptr& get_all_chords() const;

  private:
    // Puts the first `count` of the order `ordered_by` at the front, sorting all or
    // selecting those few.
    void order_front(std::size_t count);
    // The source list's fingerings that pass every predicate, in source order.
    void filter();
    // Takes the key anew, for the instrument in force, dropping the lists held.
    void take_key();
    // The list to filter under the predicates now.
    const Chord_generator::List_ptr& source();

    bool chords_valid = false;
    // How many at the front of `chords` are in the order `ordered_by`.
    std::size_t num_ordered = 0;
    // The first few of an order by keys were selected: the rest lie in no order, where a
    // full sort would have left them in one that decides the places of equal fingerings in
    // a later sort.
    bool selected_by_keys = false;
    Chord_comparator_id ordered_by = by_fret_id;
    std::int32_t root_note;
    Counted_handle<Chord_shape> chord_shape;
    std::vector<Chord_predicate*> predicates;
    // The lists are those of the guitar in force when the key was taken: while the
    // generator's cache has not been emptied since, they come from it.
    std::optional<Guitar_settings> guitar;
    std::uint64_t generation = 0;
    mutable Chord_generator::List_ptr all_chords;  // the full list, once asked for
    Chord_generator::List_ptr ruled_chords;        // the list enumerated under ruled_by
    Walk_rules ruled_by;
    std::vector<Guitar_chord*> chords;
};

}  // namespace Velmora
