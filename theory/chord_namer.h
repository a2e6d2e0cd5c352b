// Naming a chord from its sounding pitches: every catalogue chord type and root that
// explains them, ranked best first, each with a chord text that the catalogue lookup reads
// back as that root and chord type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "theory/chord_shape.h"
#include "theory/chord_shape_mgr.h"

namespace Velmora {

// The name chord charts give a pitch class: C, C♯, D, E♭, E, F, F♯, G, A♭, A, B♭, B.
std::u16string get_chart_name(int pitch_class);

// One way of naming a set of pitches.
struct Chord_name {
    int root = 0;               // pitch class
    int bass = -1;              // pitch class written after "/", or -1 for a root in the bass
    bool bass_in_chord = true;  // the bass is one of the chord type's degrees on the root
    int shape_idx = 0;          // position of the chord type in the catalogue
    Counted_handle<Chord_shape> shape;
    // The optional degrees of the formula that do not sound, in formula order.
    std::vector<const Chord_shape_note*> missing;
    // Root name, symbol and "/" with the bass name: "Am7/C".
    std::u16string text;
};

// Names pitches against one catalogue. A name explains the pitches when, on its root:
// - every note is a degree of the chord type, except that the bass may be a note outside
//   the chord when no higher note shares its pitch class (a slash chord such as C/D);
// - every degree the formula does not mark optional sounds (a bass outside the chord does
//   not count);
// - the bass is written after "/" unless it is the root.
// Names rank, best first, by:
// 0. a type that is not the usual reading of an inverted triad: a minor third and a minor
//    sixth (♯5 or ♭13) without a major third over the root are how a major chord looks from
//    its third (E G C), so Em♯5 and Em♭6 rank after C/E, as chord charts write it;
// 1. the root in the bass before a slash name;
// 2. a bass that belongs to the chord before one that does not;
// 3. fewer missing optional degrees;
// 4. fewer degrees in the formula (the simpler type);
// 5. catalogue order;
// 6. the root nearer above the bass (for the roots of one symmetric type: Bdim7 before
//    Ddim7/B, Fdim7/B, A♭dim7/B).
// A chord type that no chord text reads back as itself (every symbol of it taken by a
// longer or earlier one of another type) is never named.
class Chord_namer {
  public:
    // The catalogue must outlive the namer and stay unchanged.
    explicit Chord_namer(const Chord_shape_mgr& catalogue_val);

    // Every name of the pitches (the lowest is the bass; order and repeats do not matter),
    // ranked; none for no pitches or pitches no chord type explains.
    std::vector<Chord_name> get_names(const std::vector<int>& pitches) const;

  private:
    struct Type {
        Counted_handle<Chord_shape> shape;
        int num_entries = 0;
        bool inverted_triad_reading = false;  // see rule 0 of the ranking
        std::uint16_t degrees = 0;            // pitch classes above the root, bit per class
        std::uint16_t required = 0;           // those of degrees not marked optional
    };

    // The chord text of a name, or "" when no symbol of the type reads back as it.
    std::u16string get_text(int type_idx, int root, int bass) const;
    static std::u16string make_text(const Chord_shape& shape, int symbol_idx, bool spaced, int root,
                                    int bass);
    bool reads_back(const std::u16string& text, int type_idx, int root, int bass) const;
    // Catalogue position of the type whose symbol the lookup matches in `descr`, or -1.
    int matched_type(std::u16string_view descr) const;

    const Chord_shape_mgr* catalogue;
    std::vector<Type> types;
    // Positions of the types whose root is optional.
    std::vector<std::size_t> rootless;
    // The form of each chord text, by type, root and bass + 1, found on first use: reading
    // a text back walks every symbol of the catalogue, too slow to repeat for every name.
    // 2 x symbol index, plus 1 for a space before "/"; unknown_form or no_form.
    static constexpr std::int16_t unknown_form = -1;
    static constexpr std::int16_t no_form = -2;
    mutable std::vector<std::int16_t> forms;
};

}  // namespace Velmora
