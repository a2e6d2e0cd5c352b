// Where the fingerings of one chord live: a list that owns its records and builds them in
// a few blocks of its own storage, since a search makes thousands at once and an allocation
// each costs more than enumerating them. A list may also borrow the fingerings of the same
// chord enumerated under rules, so a cache holds each fingering once.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "guitar/walk_rules.h"
#include "theory/chord_shape.h"
#include "theory/counted_handle.h"

namespace Velmora {

class Guitar_chord;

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

}  // namespace Velmora
