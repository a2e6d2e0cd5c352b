#include "guitar/chord_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "filter/ok_shape.h"
#include "guitar/guitar_chord.h"

namespace Velmora {

Guitar_chord_list::~Guitar_chord_list() {
    destroy_all();
}

void Guitar_chord_list::destroy_all() {
    // Every fingering here is a Guitar_chord built in the list's own storage, so the end
    // needs no virtual call.
    for (std::size_t i = 0; i < size(); ++i) {
        if (borrowed.empty() || !borrowed[i]) (*this)[i]->Guitar_chord::~Guitar_chord();
    }
    clear();
    borrowed.clear();
    lenders.clear();
    blocks.clear();
    block_capacity = 0;
    block_used = 0;
}

namespace {
// Walk_rules::may_pass on a fingering.
bool may_pass(const Walk_rules& rules, const Guitar_chord& chord) {
    const int k = chord.get_num_notes();
    if (k == 0) return false;
    std::uint32_t gstrings = 0;
    std::uint32_t degrees = 0;
    for (int i = 0; i < k; ++i) {
        gstrings |= 1u << chord.get_note(i)->get_gstring();
        degrees |= Ok_shape::degree_bit(*chord.get_note(i));
    }
    if ((gstrings & rules.silent_gstrings) != 0 || !rules.may_sound(gstrings) ||
        (degrees & rules.degree_bits) != rules.degree_bits) {
        return false;
    }
    const auto degree_of = [](const Guitar_note_handle& note) {
        const Chord_shape_note* info = note->get_chord_info();
        return info != nullptr ? info->get_degree() : 0;
    };
    return rules.may_pass(k, chord.get_bass_note()->get_pitch(), degree_of(chord.get_bass_note()),
                          chord.get_top_note()->get_pitch(), degree_of(chord.get_top_note())) &&
           rules.may_start_at(chord.get_start_fret()) && rules.may_end_at(chord.get_end_fret());
}
}  // namespace

void Guitar_chord_list::share_with(const std::shared_ptr<Guitar_chord_list>& ruled,
                                   const Walk_rules& rules) {
    if (!ruled || ruled.get() == this || !borrowed.empty()) return;
    // The ruled list holds the fingerings here that pass, in the same order: one for one.
    std::vector<bool> passing(size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < size(); ++i) {
        passing[i] = may_pass(rules, *(*this)[i]);
        count += passing[i] ? 1 : 0;
    }
    if (count != ruled->size()) return;
    std::size_t j = 0;
    for (std::size_t i = 0; i < size(); ++i) {
        if (!passing[i]) continue;
        (*this)[i]->Guitar_chord::~Guitar_chord();
        (*this)[i] = (*ruled)[j++];
    }
    borrowed = std::move(passing);
    lenders.push_back(ruled);
}

const std::size_t Guitar_chord_list::chord_size = sizeof(Guitar_chord);

void Guitar_chord_list::add_block() {
    // Blocks of one size, about what a common chord needs: a doubling block would leave the
    // last one up to half empty in every cached list, which is what bounds the peak memory.
    constexpr std::size_t block_size = 64;
    block_capacity = block_size;
    blocks.emplace_back(new std::byte[block_capacity * sizeof(Guitar_chord)]);
    block_used = 0;
    // Room for the block's fingerings in the list too, so that it does not grow by doubling
    // from one; past that it still doubles.
    if (capacity() < size() + block_capacity)
        reserve(std::max(2 * capacity(), size() + block_capacity));
}

}  // namespace Velmora
