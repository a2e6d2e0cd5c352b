#include "filter/guitar_chord_coln.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "filter/introsort.h"
#include "guitar/natural_order.h"

namespace Velmora {

Guitar_chord_coln::Guitar_chord_coln(int root_note_val,
                                     const Counted_handle<Chord_shape>& chord_shape_val)
    : root_note(root_note_val), chord_shape(chord_shape_val) {
    take_key();
    set_default_predicates();
}

Guitar_chord_coln::~Guitar_chord_coln() {
    clear();
}

Guitar_chord_coln& Guitar_chord_coln::operator=(const Guitar_chord_coln& chord_coln) {
    if (this == &chord_coln) return *this;
    clear();
    root_note = chord_coln.root_note;
    chord_shape = chord_coln.chord_shape;
    guitar = chord_coln.guitar;
    generation = chord_coln.generation;
    all_chords = chord_coln.all_chords;
    ruled_chords = chord_coln.ruled_chords;
    ruled_by = chord_coln.ruled_by;
    for (Chord_predicate* predicate : chord_coln.predicates) {
        if (predicate != nullptr) predicates.push_back(predicate->get_new_copy());
    }
    chords.clear();
    return *this;
}

void Guitar_chord_coln::clear() {
    for (Chord_predicate* predicate : predicates) {
        if (predicate != nullptr && !predicate->is_shared_obj()) delete predicate;
    }
    predicates.clear();
    chords_valid = false;
}

void Guitar_chord_coln::set_default_predicates() {
    clear();
    if (!chord_shape->use_altered_bass()) predicates.push_back(&root_pos_chord_p);
    predicates.push_back(&silent_gstrings_btw_index_n_thumb_p);
}

void Guitar_chord_coln::reset(int root_note_val, const Counted_handle<Chord_shape>& chord_shape_val,
                              bool make_root_pos_chord) {
    root_note = root_note_val;
    chord_shape = chord_shape_val;
    chords_valid = false;
    bool has_root_pos = false;
    for (int i = 0; i < get_num_predicates(); ++i) {
        Chord_predicate* predicate = predicates[i];
        if (predicate == nullptr) continue;
        if (!predicate->ok_for_chord_shape(chord_shape)) {
            invalidate_predicate(i);
        } else if (make_root_pos_chord && dynamic_cast<Chord_inversion*>(predicate) != nullptr) {
            if (predicate == &root_pos_chord_p) {
                has_root_pos = true;
            } else {
                invalidate_predicate(i);
            }
        }
    }
    if (make_root_pos_chord && !has_root_pos && !chord_shape->use_altered_bass()) {
        predicates.insert(predicates.begin(), &root_pos_chord_p);
    }
    remove_null_predicates();
    if (predicates.empty()) predicates.push_back(&any_inv_chord_p);
    chords.clear();
    take_key();
}

void Guitar_chord_coln::take_key() {
    chord_generator.add_chord(root_note, chord_shape);
    guitar.emplace(*chord_generator.get_guitar());
    generation = chord_generator.get_generation();
    all_chords.reset();
    ruled_chords.reset();
}

const Chord_generator::List_ptr& Guitar_chord_coln::get_all_chords() const {
    if (all_chords) return all_chords;
    if (generation == chord_generator.get_generation() &&
        chord_generator.has_chord(root_note, chord_shape)) {
        all_chords = chord_generator.get_chords(root_note, chord_shape, ruled_chords, ruled_by);
    } else {
        // The cache has let the key go, or holds another instrument's lists now: this
        // collection's own, as the cache would have made them.
        auto list = std::make_shared<Guitar_chord_list>();
        Velmora::get_all_chords(*guitar, root_note, chord_shape, *list);
        list->share_with(ruled_chords, ruled_by);
        all_chords = std::move(list);
    }
    return all_chords;
}

const Chord_generator::List_ptr& Guitar_chord_coln::source() {
    if (all_chords) return all_chords;
    const Walk_rules rules = walk_rules_of(predicates, chord_shape.get());
    if (ruled_chords && ruled_by == rules) return ruled_chords;
    const bool cached = generation == chord_generator.get_generation();
    if (rules.refuse_nothing() ||
        (cached && chord_generator.has_all_chords(root_note, chord_shape))) {
        return get_all_chords();
    }
    if (cached) {
        ruled_chords = chord_generator.get_chords(root_note, chord_shape, rules);
    } else {
        auto list = std::make_shared<Guitar_chord_list>();
        Velmora::get_all_chords(*guitar, root_note, chord_shape, *list, rules);
        ruled_chords = std::move(list);
    }
    ruled_by = rules;
    return ruled_chords;
}

const std::vector<Guitar_chord*>* Guitar_chord_coln::get_chords(std::size_t count) {
    if (!chords_valid) {
        filter();
        ordered_by = chord_comparator_id;
        num_ordered = 0;
        order_front(count);  // an unknown order throws here, the list staying stale
        chords_valid = true;
    } else if (num_ordered < (count == 0 ? chords.size() : std::min(count, chords.size()))) {
        // An order by keys sorts from the filtered order, as a full sort would have.
        if (selected_by_keys) filter();
        order_front(count);
    }
    return &chords;
}

void Guitar_chord_coln::add_predicate(int idx) {
    predicates.insert(predicates.begin() + idx, nullptr);
}

void Guitar_chord_coln::remove_predicate(int idx) {
    invalidate_predicate(idx);
    predicates.erase(predicates.begin() + idx);
}

Chord_predicate* Guitar_chord_coln::get_predicate(int idx) {
    chords_valid = false;
    return predicates[idx];
}

void Guitar_chord_coln::set_predicate(int idx, Chord_predicate* predicate) {
    if (predicates[idx] == predicate) return;
    invalidate_predicate(idx);
    predicates[idx] = predicate;
    if (predicate != nullptr) chords_valid = false;
}

void Guitar_chord_coln::invalidate_predicate(int idx) {
    Chord_predicate*& slot = predicates[idx];
    if (slot == nullptr) return;
    if (!slot->is_shared_obj()) delete slot;
    slot = nullptr;
    chords_valid = false;
}

void Guitar_chord_coln::remove_null_predicates() {
    predicates.erase(std::remove(predicates.begin(), predicates.end(), nullptr), predicates.end());
}

void Guitar_chord_coln::apply_predicates() {
    filter();
    reorder(chord_comparator_id);
}

void Guitar_chord_coln::filter() {
    chords.clear();
    selected_by_keys = false;
    if (const Chord_generator::List_ptr& list = source()) {
        chords.reserve(list->size());
        for (Guitar_chord* chord : *list) {
            bool passes = true;
            for (const Chord_predicate* predicate : predicates) {
                if (predicate != nullptr && !predicate->eval(*chord)) {
                    passes = false;
                    break;
                }
            }
            if (passes) chords.push_back(chord);
        }
    }
}

namespace {

// Sorts the fingerings on a key read once from each, with `less` deciding on the entries
// (key and fingering). The buffer stays with the thread (one per kind of key), so that a
// sort allocates nothing once lists of its length have been sorted.
template <class Key, class Key_of, class Less>
void sort_on_keys(std::vector<Guitar_chord*>& chords, Key_of key_of, Less less) {
    struct Entry {
        Key key;
        Guitar_chord* chord;
    };
    thread_local std::vector<Entry> keyed;
    keyed.clear();
    for (Guitar_chord* chord : chords) keyed.push_back({key_of(*chord), chord});
    introsort::sort(keyed.data(), keyed.data() + keyed.size(), [&](const Entry& a, const Entry& b) {
        return less(a.key, *a.chord, b.key, *b.chord);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) chords[i] = keyed[i].chord;
}

// The fingerings' keys packed into integers: the sort makes the same comparisons and moves
// as one through the fingerings' own comparators, so equal fingerings end in the same places.
template <Chord_order_keys::Packed (Chord_order_keys::*pack)() const>
void sort_by_keys(std::vector<Guitar_chord*>& chords) {
    using Packed = Chord_order_keys::Packed;
    sort_on_keys<Packed>(
        chords, [](const Guitar_chord& chord) { return (chord.get_order_keys().*pack)(); },
        [](const Packed& a, const Guitar_chord&, const Packed& b, const Guitar_chord&) {
            return a < b;
        });
}

// The natural score and then the playability, the first keys of the natural order, as one
// integer in that order.
std::uint64_t natural_key(const Guitar_chord& chord) {
    return std::uint64_t{Chord_order_keys::ascending(chord.get_natural_score())} << 32 |
           Chord_order_keys::ascending(chord.get_pl_score());
}

// The natural order on natural keys: the fingerings themselves are read only where both
// keys are equal.
bool natural_precedes(std::uint64_t key_a, const Guitar_chord& a, std::uint64_t key_b,
                      const Guitar_chord& b) {
    return key_a != key_b ? key_a < key_b : is_more_natural(a, b);
}

// The natural order holds no two fingerings of a list equal, so any sort ends with the same
// list.
void sort_by_natural_score(std::vector<Guitar_chord*>& chords) {
    sort_on_keys<std::uint64_t>(chords, natural_key, natural_precedes);
}

// Puts the first `count` fingerings of the order of `pack` at the front, in that order, and
// the rest after them in no order, when those are what any sort puts there: `count` keys
// each below the next, and the last below every other. Otherwise false, nothing moved.
// With `by_start_fret`, the start fret decides first, so only the fingerings that start no
// higher than the count-th lowest start are keyed: the others' musical scores, dear to work
// out, are not read. 0 < count < size.
template <Chord_order_keys::Packed (Chord_order_keys::*pack)() const>
bool select_by_keys(std::vector<Guitar_chord*>& chords, std::size_t count, bool by_start_fret) {
    using Packed = Chord_order_keys::Packed;
    struct Entry {
        Packed key;
        Guitar_chord* chord;
    };
    thread_local std::vector<Entry> keyed;
    thread_local std::vector<int> starts;
    keyed.clear();
    int highest_start = std::numeric_limits<int>::max();
    if (by_start_fret && count == 1) {
        for (const Guitar_chord* chord : chords) {
            highest_start = std::min(highest_start, chord->get_start_fret());
        }
    } else if (by_start_fret) {
        starts.clear();
        for (const Guitar_chord* chord : chords) starts.push_back(chord->get_start_fret());
        const auto at = starts.begin() + static_cast<std::ptrdiff_t>(count - 1);
        std::nth_element(starts.begin(), at, starts.end());
        highest_start = *at;
    }
    for (Guitar_chord* chord : chords) {
        if (chord->get_start_fret() <= highest_start) {
            keyed.push_back({(chord->get_order_keys().*pack)(), chord});
        }
    }
    if (keyed.size() < count) return false;  // the bound keeps at least `count`
    const auto less = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    // Any fingering left out comes after every one keyed.
    const auto nth = keyed.begin() + static_cast<std::ptrdiff_t>(count);
    if (count == 1) {
        // The first alone, the one most often asked for: the least key, below every other.
        auto least = keyed.begin();
        bool alone = true;
        for (auto it = keyed.begin() + 1; it != keyed.end(); ++it) {
            if (less(*it, *least)) {
                least = it;
                alone = true;
            } else if (!less(*least, *it)) {
                alone = false;
            }
        }
        if (!alone) return false;
        std::iter_swap(keyed.begin(), least);
    } else {
        if (nth != keyed.end()) std::nth_element(keyed.begin(), nth, keyed.end(), less);
        std::sort(keyed.begin(), nth, less);
        for (auto it = keyed.begin(); it + 1 < keyed.end() && it != nth; ++it) {
            if (!less(*it, *(it + 1))) return false;
        }
    }
    // The first few, then the others in the order they stood.
    thread_local std::vector<Guitar_chord*> rest;
    rest.assign(chords.begin(), chords.end());
    std::size_t out = 0;
    for (auto it = keyed.begin(); it != nth; ++it) chords[out++] = it->chord;
    for (Guitar_chord* chord : rest) {
        if (std::find_if(keyed.begin(), nth, [&](const Entry& e) { return e.chord == chord; }) ==
            nth) {
            chords[out++] = chord;
        }
    }
    return true;
}

// The buffers of a selection.
struct Selection {
    struct Floor {
        float floor;
        Guitar_chord* chord;
    };
    struct Entry {
        std::uint64_t key;
        Guitar_chord* chord;
        std::size_t floor_idx;
    };
    std::vector<Floor> floors;
    std::vector<Entry> best;  // in the order, at most the count asked for
};

// The selection's buffers stay with the thread, as the sorts' do. Found through a call of its
// own: the compiler would otherwise look the thread's variable up again after every call.
[[gnu::noinline]] Selection& thread_selection() {
    thread_local Selection selection;
    return selection;
}

// Puts the first `count` fingerings of the natural order at the front, in that order, and the
// rest after them in no order. Only the fingerings whose floors can still reach the first
// `count` are scored in full: the dearer floor is worked out only where the cheap one cannot
// tell. The order holds no two fingerings equal, so these are exactly the first `count` a full
// sort gives. 0 < count < size.
void select_most_natural(std::vector<Guitar_chord*>& chords, std::size_t count) {
    using Floor = Selection::Floor;
    using Entry = Selection::Entry;
    Selection& selection = thread_selection();
    std::vector<Floor>& floors = selection.floors;
    std::vector<Entry>& best = selection.best;
    floors.clear();
    best.clear();
    for (Guitar_chord* chord : chords) floors.push_back({cheap_natural_score_floor(*chord), chord});
    // The `count` lowest floors first: their fingerings are most often the first, so the
    // last of the first `count` found soon lies close to its final place.
    std::nth_element(floors.begin(), floors.begin() + static_cast<std::ptrdiff_t>(count - 1),
                     floors.end(),
                     [](const Floor& a, const Floor& b) { return a.floor < b.floor; });
    const auto precedes = [](const Entry& a, const Entry& b) {
        return natural_precedes(a.key, *a.chord, b.key, *b.chord);
    };
    // The natural score decides first, and no score lies below its floors: a fingering
    // whose floor lies above the last of `count` found so far cannot come before it.
    float last = 0.0f;  // the natural score of the last of `best` once it holds `count`
    for (std::size_t i = 0; i < floors.size(); ++i) {
        Guitar_chord* chord = floors[i].chord;
        const bool full = best.size() == count;
        if (full && (floors[i].floor > last || natural_score_floor(*chord) > last)) continue;
        const Entry entry{natural_key(*chord), chord, i};
        if (full && !precedes(entry, best.back())) continue;
        if (full) best.pop_back();
        auto at = best.end();
        while (at != best.begin() && precedes(entry, *(at - 1))) --at;
        best.insert(at, entry);
        if (best.size() == count) last = best.back().chord->get_natural_score();
    }
    std::size_t out = 0;
    for (const Entry& entry : best) {
        chords[out++] = entry.chord;
        floors[entry.floor_idx].chord = nullptr;
    }
    for (const Floor& floor : floors) {
        if (floor.chord != nullptr) chords[out++] = floor.chord;
    }
}

}  // namespace

void Guitar_chord_coln::order_front(std::size_t count) {
    // Selecting costs a floor for every fingering and an insertion into the few for each one
    // scored in full, so it pays only for a few out of many.
    constexpr std::size_t max_selected = 64;
    if (ordered_by == by_natural_score_id && count > 0 && count <= max_selected &&
        count < chords.size()) {
        select_most_natural(chords, count);
        num_ordered = count;
        return;
    }
    if (ordered_by != by_natural_score_id && count > 0 && count <= max_selected &&
        count < chords.size()) {
        bool selected = false;
        switch (ordered_by) {
            case by_mus_score_id:
                selected =
                    select_by_keys<&Chord_order_keys::packed_by_mus_score>(chords, count, false);
                break;
            case by_pl_score_id:
                selected =
                    select_by_keys<&Chord_order_keys::packed_by_pl_score>(chords, count, false);
                break;
            case by_fret_id:
                selected = select_by_keys<&Chord_order_keys::packed_by_fret>(chords, count, true);
                break;
            default:
                break;
        }
        if (selected) {
            num_ordered = count;
            selected_by_keys = true;
            return;
        }
    }
    reorder(ordered_by);
}

void Guitar_chord_coln::reorder(Chord_comparator_id comparator_id) {
    if (comparator_id < by_mus_score_id || comparator_id > by_natural_score_id) {
        throw "unknown comparator id";
    }
    // A later sort starts from the list its order sorted in full, as before any selection.
    if (selected_by_keys) {
        const Chord_comparator_id selected_by = ordered_by;
        filter();
        reorder(selected_by);
    }
    switch (comparator_id) {
        case by_mus_score_id:
            sort_by_keys<&Chord_order_keys::packed_by_mus_score>(chords);
            break;
        case by_pl_score_id:
            sort_by_keys<&Chord_order_keys::packed_by_pl_score>(chords);
            break;
        case by_fret_id:
            sort_by_keys<&Chord_order_keys::packed_by_fret>(chords);
            break;
        case by_natural_score_id:
            sort_by_natural_score(chords);
            break;
        default:
            throw "unknown comparator id";
    }
    ordered_by = comparator_id;
    num_ordered = chords.size();
}

}  // namespace Velmora
