// Naming a chord from its sounding pitches: every catalogue chord type and root that
// explains them, ranked the way musicians name a chord, each with a chord text that the
// catalogue lookup reads back as that root and chord type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "theory/chord_shape.h"
#include "theory/chord_shape_mgr.h"

namespace Velmora {

// The name chord charts give a pitch class: C, C♯, D, E♭, E, F, F♯, G, A♭, A, B♭, B.
std::u16string get_chart_name(int pitch_class);
// The root of a chart chord: D♭ E♭ F♯ A♭ B♭ for a major chord, C♯ E♭ F♯ G♯ B♭ for a minor
// one, after the key with fewer accidentals.
std::u16string get_chart_root_name(int pitch_class, bool minor);

// The note that plays the written degree `degree` (1 to 13) `semitones` above `root` (a
// name such as "B♭", "F#" or "C"): its letter lies degree - 1 letters above the root's, and
// where that letter would need a double sharp or flat the simpler enharmonic is given. Empty
// when `root` is no note name or `degree` is out of range.
std::u16string spell_degree_name(std::u16string_view root, int degree, int semitones);
// A note that plays no degree, as the interval `semitones` above `root` is usually written:
// ♭2, 2, ♭3, 3, 4, ♯4 (♭5 above a flat or F root), 5, ♭6, 6, ♭7, 7.
std::u16string spell_interval_name(std::u16string_view root, int semitones);
// The number a degree's label writes ("4" of a suspended fourth, stored as a raised third).
int get_written_degree(const Chord_shape_note& note);

// One way of naming a set of pitches.
struct Chord_name {
    int root = 0;               // pitch class
    int bass = -1;              // pitch class written after "/", or -1 for a root in the bass
    bool bass_in_chord = true;  // the bass is one of the chord type's degrees on the root
    int shape_idx = 0;          // position of the chord type in the catalogue
    Counted_handle<Chord_shape> shape;
    // The optional degrees of the formula that do not sound, in formula order.
    std::vector<const Chord_shape_note*> missing;
    // The root and the bass as the text writes them (rule 5 of the ranking).
    std::u16string root_name;
    std::u16string bass_name;
    // Root name, symbol and "/" with the bass name: "Am7/C".
    std::u16string text;
};

// Names pitches against one catalogue. A name explains the pitches when, on its root:
// - every note is a degree of the chord type, except that the bass may be a note outside
//   the chord when no higher note shares its pitch class (a slash chord such as C/D);
// - every degree the formula does not mark optional sounds (a bass outside the chord does
//   not count);
// - the bass is written after "/" unless it is the root.
//
// Each type belongs to a family, worked out from its formula, so that a type the catalogue
// adds later ranks with its like. From the most common:
//   0 triads and power chords (C, Cm, Cdim, Caug, C5);
//   1 sevenths (C7, Cmaj7, Cm7, Cm7♭5, Cdim7, Cm(maj7));
//   2 sixths and added notes, no seventh (C6, Cm6, Cadd9, C6/9, Cadd4);
//   3 suspended (Csus4, C7sus4, C9sus4);
//   4 ninths (C9, Cmaj9, Cm9);
//   5 elevenths and thirteenths (C11, Cm11, C13, C7add6);
//   6 altered: a ♭9, ♯9, ♯11 or ♭13, or a fifth moved other than in the diminished and
//     augmented chords (C7♭9, C7♯9, C9♯11, C7♯5, C7♭5, Cm♯5);
//   7 the rest: a degree of no kind above, a ♭♭7 outside the diminished seventh, no third
//     outside the power and eleventh chords (Cquartal).
// A degree is implied when leaving it out keeps the name true: the unaltered fifth always,
// the unaltered ninth and eleventh under a higher unaltered eleventh or thirteenth (C13
// without its ninth is still C13; Cm9♭6 without its ninth is no ninth chord).
//
// Names rank, best first, by:
// 0. a type that is not the usual reading of an inverted triad: a minor third and a minor
//    sixth (♯5 or ♭13) without a major third over the root are how a major chord looks from
//    its third (E G C), so Em♯5 and Em♭6 rank after C/E, as chord charts write it;
// 1. the root in the bass before a slash name (C6 x32210 before Am/C);
// 2. among slash names: a triad or seventh chord over one of its own notes (Cm7/G 335343,
//    Dm7/A xx7768, C/E), then a triad over a foreign bass (C/F xx3010, C/D), then the rest:
//    an added-note chord over its added note (Cadd4/F), a sixth over its third or fifth
//    (E♭6/G, F6/A);
// 3. the family;
// 4. a type that is not another's twin short of implied degrees only, when that other
//    explains the notes too: C7 x32310 before C7no5, G13 3x3453 before G7add6, C7♭9 x3232x
//    before Calt7, C9♯11 before C9♭5, Cm11 before Cm7add11, D9 x5455x before D9no5;
// 5. a root and bass spelled as the first name spells the sounding notes, before one
//    spelled against them: B major x24442 is B D♯ F♯, so its minor augmented reading is
//    written D♯m♯5/B and ranks after the names whose spelling agrees. The first name's root
//    is the chart name (G♯ for a minor third, where a major chord has A♭) and its bass is
//    spelled from that root (E/G♯, not E/A♭). A later name's root takes the first name's
//    spelling of it when that has one sign at most and is no B♯, E♯, C♭ or F♭, and its
//    bass always does (Em7♯5/C under Cadd9 x32030, not Em7♯5/B♯);
// 6. a bass that belongs to the chord before one that does not;
// 7. fewer missing optional degrees;
// 8. fewer degrees in the formula (the simpler type);
// 9. catalogue order;
// 10. the root nearer above the bass (for the roots of one symmetric type: Bdim7 before
//    Ddim7/B, Fdim7/B, A♭dim7/B).
// A chord type that no chord text reads back as itself (every symbol of it taken by a
// longer or earlier one of another type) is never named. The text writes the type's
// printed symbol, except that a major type's "Madd" is written "add" when the type has that
// symbol too (F♯add9, not F♯Madd9).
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
        int family = 7;                       // see the families above
        bool minor = false;                   // a minor third: the root is named as a minor key's
        bool inverted_triad_reading = false;  // see rule 0 of the ranking
        std::uint16_t degrees = 0;            // pitch classes above the root, bit per class
        std::uint16_t required = 0;           // those of degrees not marked optional
        std::uint16_t implied = 0;            // those of degrees that are implied
        std::vector<int> symbol_order;        // the symbols in the order texts try them
    };

    // The chord text of a name, or "" when no symbol of the type reads back as it.
    std::u16string get_text(const Chord_name& name) const;
    static std::u16string make_text(const Chord_shape& shape, int symbol_idx, bool spaced,
                                    const Chord_name& name);
    bool reads_back(const std::u16string& text, int type_idx, int root, int bass) const;
    // Catalogue position of the type whose symbol the lookup matches in `descr`, or -1.
    int matched_type(std::u16string_view descr) const;
    // The bass of `name` spelled from `root_name`, or "" for a root in the bass.
    std::u16string spell_bass(const Chord_name& name, std::u16string_view root_name) const;

    const Chord_shape_mgr* catalogue;
    std::vector<Type> types;
    // Positions of the types whose root is optional.
    std::vector<std::size_t> rootless;
    // The form of each chord text, by type, root, bass + 1 and whether the root and the
    // bass are written as charts name their pitch classes, found on first use: reading a
    // text back walks every symbol of the catalogue, too slow to repeat for every name.
    // 2 x position in symbol_order, plus 1 for a space before "/"; unknown_form or no_form.
    static constexpr std::int16_t unknown_form = -1;
    static constexpr std::int16_t no_form = -2;
    mutable std::vector<std::int16_t> forms;
};

}  // namespace Velmora
