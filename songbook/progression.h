// The cost of playing a song, and its exact minimum over the fingerings considered.
//
// The cost of a song played with chosen fingerings is
//
//   the sum, over every chord of the song in order, of its fingering's difficulty
//   + the sum, over every two consecutive chords, of the movement between their fingerings.
//
// Difficulty, of one fingering: the library's natural score (GuitarChord::NaturalScore,
// how familiar the shape is to a guitarist, lower being easier: strings sounding, the root
// in the bass, no string damped inside the chord, open chords, a low position, few fingers,
// little stretch, full barres), scaled so that one finger of the shape (5 points) weighs
// 1.25, a little more than one finger moved, as the shape's fingers are held for the whole
// chord. The score counts frets from the capo, so a shape costs the same at any capo.
// To it the planner adds 6.0 for each fret a shape spans beyond three (x5x552, the little
// finger three frets above the index): a reach players avoid whatever the chart prints, so
// it weighs more than the few fingers' movement it may save.
// A shell (root in the bass, third and seventh above it, the other strings damped) is judged
// as a jazz player counts it, not by the chart's order, which ranks three-note shapes last:
// 1.25 per finger, 0.75 per fret of position above the first, and 2.5 for the damping.
// Movement, from one fingering to the next:
//   1.0 for each fret the hand shifts along the neck (the lowest stopped frets compared;
//       a fingering of open strings only lets the hand stay where it is);
//   1.0 for each finger that moves to another string or fret, 0.5 for each finger put
//       down, 0.25 for each finger lifted; a finger that stays where it is costs nothing,
//       so shapes sharing fingers flow.
// So one fret of shift weighs as much as one finger moved, and an F barre instead of an
// open E (22 points) about as much as a jump of five frets. The candidates themselves are
// chosen so that movement never trades an open chord for a thinner shape (song_plan.h).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "TavriloShared.h"

namespace Velmora::songbook {

// What the movement needs of a fingering: where the hand is, and where each finger
// presses.
struct Hand {
    int position = 0;  // lowest stopped fret above the capo, 0 for open strings only
    // For the index (1) to the little finger (4): the (string, fret) places it presses,
    // empty when the finger is not used. Entry 0 is unused.
    std::array<std::vector<std::pair<int, int>>, 5> fingers;
};

Hand hand_of(const GuitarChord& chord);

// The finger the record gives each of its notes (in the order of Notes(), 0 for an open
// string), or none when a stopped note has none (a typed fingering the hand cannot play).
std::optional<std::vector<int>> record_fingers(const GuitarChord& chord);

// The instrument's number of strings, from the notation's entries.
int string_count(const GuitarChord& chord);

// Difficulty points per point of the natural score.
inline constexpr double natural_points = 0.25;
// Per fret of a shape's span beyond three frets.
inline constexpr double reach_points = 6.0;

double difficulty(const GuitarChord& chord);
// The difficulty of a shell (see above).
double shell_difficulty(const GuitarChord& chord);

// Stopped frets from the capo: the lowest and the highest, 0 and 0 for open strings only.
std::pair<int, int> stopped_range(const GuitarChord& chord);
double movement(const Hand& from, const Hand& to);

// A cost to minimise: variable v takes one of its candidates (unary[v].size() of them,
// at least one), paying unary[v][i], and each pair of variables pays its table.
struct Cost_problem {
    struct Pair {
        int a = 0;
        int b = 0;                 // a != b
        std::vector<double> cost;  // cost[i * unary[b].size() + j] for a = i, b = j
    };
    std::vector<std::vector<double>> unary;
    std::vector<Pair> pairs;
};

struct Cost_solution {
    std::vector<int> choice;  // per variable, the candidate taken
    double total = 0;
    // False when the variables are too entangled for the exact method within
    // `table_limit`; the choice is then a local minimum.
    bool exact = true;
};

// The exact minimum by dynamic programming (variables eliminated one by one, the one whose
// table is smallest first, each elimination tabulating the best cost of the rest). A chain
// of chords costs O(n K^2); a song whose chords return to one another costs K to the power
// of the largest set of chords an elimination joins. With K = 24 and the default limit of
// 4M entries (32 MB), a step may join four other chords: always enough for five distinct
// chords, and for the usual songs with more, whose chords follow one another in few ways.
// Beyond it, or with more than `exact_variables` variables (whose ordering alone would cost
// their square), the result is a local minimum, marked not exact.
inline constexpr std::size_t exact_variables = 64;
Cost_solution minimise(const Cost_problem& problem, std::size_t table_limit = std::size_t{1} << 22);

// The cost of one choice.
double total_cost(const Cost_problem& problem, const std::vector<int>& choice);

// A local minimum from `start`: each variable in turn takes its best candidate given the
// others, until none improves (at most 100 rounds, each costing the candidates times the
// pairs). Not exact.
Cost_solution improve(const Cost_problem& problem, std::vector<int> start);

// Per chord, every occurrence of a chord takes the same fingering; per occurrence, each
// takes its own.
enum class Fingering_scope { per_chord, per_occurrence };

// A progression to finger: each distinct chord's candidate fingerings (at least one), and
// the chords in the order they are played, as indexes into `chords`. `difficulties`, when
// not empty, gives each candidate's difficulty in place of difficulty() (shells).
struct Progression {
    std::vector<std::vector<GuitarChord>> chords;
    std::vector<std::size_t> sequence;
    std::vector<std::vector<double>> difficulties;
};

struct Progression_plan {
    std::vector<int> choice;  // per entry of the sequence, the candidate it plays
    double total = 0;
    double difficulty = 0;
    double movement = 0;
    bool exact = true;
};

// The fingerings of least song cost. Per chord, the work is over the distinct chords and
// the distinct transitions between them (each weighed by how often it is played), so a
// song costs its length once plus a term bounded by its distinct chords; per occurrence,
// a pass along the sequence, K^2 per chord.
Progression_plan plan_progression(const Progression& progression, Fingering_scope scope);

// The song cost of playing entry k of the sequence with candidate choice[k].
double progression_cost(const Progression& progression, const std::vector<int>& choice);

}  // namespace Velmora::songbook
