/*
 * Keeps the lists of fingerings in step with the instrument they were enumerated for. Requests go
 * through entry_of, which finds or makes the chord's cache entry; get_all_chords then fills a list
 * on a miss. Cache keys hold only root and chord type, so a setter that changes what the guitar in
 * force can play must empty the cache, or lists for the old settings would be returned. Lists are
 * shared pointers, so emptying or evicting drops just the cache's own reference.
 */
#include "guitar/chord_generator.h"

#include "guitar/guitar_chord.h"

namespace Velmora {

Chord_generator::Chord_generator() : guitar(&classical_guitar) {}

Chord_generator::~Chord_generator() {
    clear_cache();
}

// The guitar is not owned: the destructor leaves it alone, so it must outlive its use here.
void Chord_generator::set_guitar(Guitar* val) {
    guitar = val;
    clear_cache();
}

void Chord_generator::set_guitar(guitar_kind_t guitar_kind) {
    switch (guitar_kind) {
        case classical_guitar_kind:
            set_guitar(&classical_guitar);
            break;
        case acoustic_guitar_kind:
            set_guitar(&acoustic_guitar);
            break;
        case jazz_guitar_kind:
            set_guitar(&jazz_guitar);
            break;
        case electric_guitar_kind:
            set_guitar(&electric_guitar);
            break;
        default:
            break;
    }
}

void Chord_generator::set_tuning(const int* pitches, int num_pitches) {
    classical_guitar.set_tuning(pitches, num_pitches);
    acoustic_guitar.set_tuning(pitches, num_pitches);
    electric_guitar.set_tuning(pitches, num_pitches);
    jazz_guitar.set_tuning(pitches, num_pitches);
    clear_cache();
}

void Chord_generator::set_num_frets(int val) {
    const int before = guitar->get_num_frets();
    guitar->set_num_frets(val);
    if (guitar->get_num_frets() != before) clear_cache();
}

bool Chord_generator::set_capo(int idx) {
    if (!guitar->set_capo(idx)) return false;
    clear_cache();
    return true;
}

void Chord_generator::set_chord_max_num_frets(int val) {
    const int before = guitar->get_chord_max_num_frets();
    guitar->set_chord_max_num_frets(val);
    if (guitar->get_chord_max_num_frets() != before) clear_cache();
}

void Chord_generator::set_reach(const Reach_settings& val) {
    if (val == guitar->get_reach()) return;
    // Like the tuning, the reach is the player's, whichever guitar is in force.
    for (Guitar* g :
         {static_cast<Guitar*>(&classical_guitar), static_cast<Guitar*>(&acoustic_guitar),
          static_cast<Guitar*>(&electric_guitar), static_cast<Guitar*>(&jazz_guitar)}) {
        g->set_reach(val);
    }
    // The guitar in force may be one passed by pointer, outside the four above.
    guitar->set_reach(val);
    clear_cache();
}

// A hit leaves the key where it stands in the queue, so eviction follows insertion, not use. With
// three chords cached, a fourth evicts the first; the new key is at the back, so the returned
// reference stays valid, as erasing from a map leaves other elements in place.
Chord_generator::Entry& Chord_generator::entry_of(const Key& key) {
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    Entry& entry = cache[key];
    cache_keys.push(key);
    if (cache_keys.size() > max_cached_lists) {
        // Map and queue hold the same keys, each once, so this lookup succeeds.
        auto oldest = cache.find(cache_keys.front());
        delete_chords(oldest);
        cache.erase(oldest);
        cache_keys.pop();
    }
    return entry;
}

void Chord_generator::add_chord(int root_note, const Counted_handle<Chord_shape>& chord_shape) {
    entry_of(Key(root_note, chord_shape));
}

Chord_generator::List_ptr Chord_generator::get_chords(
    int root_note, const Counted_handle<Chord_shape>& chord_shape, const List_ptr& ruled,
    const Walk_rules& ruled_by) {
    Entry& entry = entry_of(Key(root_note, chord_shape));
    if (!entry.full) {
        entry.full = std::make_shared<Guitar_chord_list>();
        get_all_chords(*guitar, root_note, chord_shape, *entry.full);
        // A holder of a ruled list then finds its fingerings among all of them.
        if (ruled) {
            entry.full->share_with(ruled, ruled_by);
        } else if (!entry.ruled.empty()) {
            // Without a list from the caller, the most recently made ruled list lends its
            // fingerings.
            entry.full->share_with(entry.ruled.back().second, entry.ruled.back().first);
        }
    }
    return entry.full;
}

Chord_generator::List_ptr Chord_generator::get_chords(
    int root_note, const Counted_handle<Chord_shape>& chord_shape, const Walk_rules& rules) {
    if (rules.refuse_nothing()) return get_chords(root_note, chord_shape);
    Entry& entry = entry_of(Key(root_note, chord_shape));
    // The full list may hold fingerings the rules refuse, so callers cannot take the result as
    // filtered.
    if (entry.full) return entry.full;
    for (const auto& [ruled_by, list] : entry.ruled) {
        if (ruled_by == rules) return list;
    }
    auto list = std::make_shared<Guitar_chord_list>();
    get_all_chords(*guitar, root_note, chord_shape, *list, rules);
    // A fifth rule set pushes out the earliest made.
    if (entry.ruled.size() == Entry::max_ruled) entry.ruled.erase(entry.ruled.begin());
    entry.ruled.emplace_back(rules, list);
    return list;
}

void Chord_generator::delete_chords(Cache::iterator itor) {
    // Holders that still share a list keep it; otherwise it goes with its fingerings.
    itor->second = Entry();
}

void Chord_generator::clear_cache() {
    ++generation;
    for (auto it = cache.begin(); it != cache.end(); ++it) delete_chords(it);
    cache.clear();
    while (!cache_keys.empty()) cache_keys.pop();
}

}  // namespace Velmora
