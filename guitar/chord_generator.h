// The one entry point through which the engine obtains fingerings: it holds the guitar in
// force, applies instrument settings, and answers requests for the fingerings of a root and
// chord type from a first-in first-out cache of three chords: for each, the full list, the
// lists of a few rule sets, or both, as they were asked for.
#pragma once

#include <map>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "guitar/guitar.h"
#include "theory/chord_shape.h"

namespace Velmora {

class Chord_generator {
  public:
    // Root pitch as passed in, then the chord type by identity.
    using Key = std::pair<int, Counted_handle<Chord_shape>>;
    // Lists are shared: a holder that keeps a list (a chord collection) keeps it alive after
    // the cache has discarded it, so no holder ever reads a destroyed list or fingering.
    using List_ptr = std::shared_ptr<Guitar_chord_list>;

    static constexpr std::size_t max_cached_lists = 3;

    Chord_generator();
    ~Chord_generator();
    Chord_generator(const Chord_generator&) = delete;
    Chord_generator& operator=(const Chord_generator&) = delete;

    Guitar* get_guitar() const { return guitar; }
    void set_guitar(Guitar* val);
    // 25, 26, 27 or 29 select a guitar; any other value does nothing.
    void set_guitar(guitar_kind_t guitar_kind);

    // Tunes all four guitars (at most seven strings are kept) and always empties the cache.
    void set_tuning(const int* pitches, int num_pitches);
    // Empties the cache only when the resulting number of frets differs.
    void set_num_frets(int val);
    // An accepted capo always empties the cache; a refused one returns false.
    bool set_capo(int idx);
    // Empties the cache only when the resulting span differs.
    void set_chord_max_num_frets(int val);
    int get_chord_max_num_frets() const { return guitar->get_chord_max_num_frets(); }
    // Shapes beyond the default model, set on all four guitars like the tuning; they change
    // the lists like an instrument change: a different setting empties the cache.
    void set_reach(const Reach_settings& val);
    const Reach_settings& get_reach() const { return guitar->get_reach(); }

    // The fingerings of `root_note` and `chord_shape`, enumerated on a miss. Made after a list
    // under rules, the full list holds that list's fingerings (those of `ruled`, when given).
    List_ptr get_chords(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                        const List_ptr& ruled = nullptr, const Walk_rules& ruled_by = {});
    // Only those `rules` may pass, in the same order; the full list when they refuse nothing
    // or it is made already.
    List_ptr get_chords(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                        const Walk_rules& rules);
    // Takes the chord into the cache as a request would, its lists made when asked for: a
    // holder that will ask later keeps its place in the order of eviction.
    void add_chord(int root_note, const Counted_handle<Chord_shape>& chord_shape);
    // Whether the chord is in the cache, so that the lists asked for now join the others.
    bool has_chord(int root_note, const Counted_handle<Chord_shape>& chord_shape) const {
        return cache.count(Key(root_note, chord_shape)) != 0;
    }
    // Whether its full list is made.
    bool has_all_chords(int root_note, const Counted_handle<Chord_shape>& chord_shape) const {
        const auto found = cache.find(Key(root_note, chord_shape));
        return found != cache.end() && found->second.full;
    }
    // Counts the emptyings of the cache: lists made under one count are for one instrument.
    std::uint64_t get_generation() const { return generation; }

    void clear_cache();

    // Number of cached chords; for tests and benchmarks.
    std::size_t get_num_cached() const { return cache.size(); }

  private:
    // A chord's lists: a search's rules rarely change, so a few rule sets are kept.
    struct Entry {
        static constexpr std::size_t max_ruled = 4;
        List_ptr full;
        std::vector<std::pair<Walk_rules, List_ptr>> ruled;
    };
    using Cache = std::map<Key, Entry>;
    Entry& entry_of(const Key& key);
    void delete_chords(Cache::iterator itor);

    Guitar* guitar;
    Cache cache;
    std::queue<Key> cache_keys;
    std::uint64_t generation = 0;
};

// A copy of a guitar's settings, which enumerate the same lists as the guitar.
class Guitar_settings : public Guitar {
  public:
    explicit Guitar_settings(const Guitar& guitar) : Guitar(guitar) {}
};

extern Chord_generator chord_generator;

}  // namespace Velmora
