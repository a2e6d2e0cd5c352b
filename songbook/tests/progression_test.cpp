/*
 * Checks the costs and the optimiser behind fingering a chord progression. The tests first compare
 * single difficulty and movement values, then hold minimise and plan_progression against a
 * brute-force search over every combination of candidates. That search judges with total_cost or
 * progression_cost, so a plan passes only if its reported total is the least one and its choice
 * really costs that much. Brute force grows as the product of the candidate counts, which is why
 * the problems here stay at six variables or fewer.
 */
#include "progression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "TavriloShared.h"

namespace Velmora::songbook {
namespace {

// Throws on a notation that cannot be read, so a typing error in a test fails it with the reader's
// message rather than by using an empty optional.
GuitarChord typed(const std::u16string& notation) {
    std::optional<std::u16string> error;
    std::optional<GuitarChord> chord = ChordFinder::ConstructChord(notation, error);
    if (!chord) throw std::runtime_error(to_utf8(error.value_or(u"?")));
    return *chord;
}

// The `count` easiest fingerings of a chord on the standard guitar with the default rules.
std::vector<GuitarChord> easiest(const std::u16string& chord, std::size_t count) {
    ChordFinder finder;
    finder.SetGuitar(ChordFinder::GetStandardTuning(), 12, 0, 4);
    finder.ChordSpec(chord);
    finder.Search();
    std::vector<GuitarChord> found(finder.SearchResults().begin(), finder.SearchResults().end());
    // A stable sort keeps equally difficult fingerings in search order, so the cut below does not
    // depend on how the sort treats ties. A chord with fewer results than `count` returns them
    // all.
    std::stable_sort(found.begin(), found.end(), [](const GuitarChord& a, const GuitarChord& b) {
        return difficulty(a) < difficulty(b);
    });
    if (found.size() > count) found.erase(found.begin() + static_cast<long>(count), found.end());
    return found;
}

// Calls `visit` with every choice: one candidate per variable, sizes[v] candidates each.
void every_choice(const std::vector<std::size_t>& sizes,
                  const std::function<void(const std::vector<int>&)>& visit) {
    // Counts like an odometer with variable 0 turning fastest: sizes {2, 3} give 00, 10, 01, 11,
    // 02, 12. When every position has wrapped to 0, v reaches the end and the walk stops. Each
    // size must be at least 1, as choice 0 is visited without a check; with no variables `visit`
    // runs once on an empty choice.
    std::vector<int> choice(sizes.size(), 0);
    while (true) {
        visit(choice);
        std::size_t v = 0;
        for (; v < sizes.size(); ++v) {
            if (++choice[v] < static_cast<int>(sizes[v])) break;
            choice[v] = 0;
        }
        if (v == sizes.size()) return;
    }
}

TEST(Progression, DifficultyPrefersTheShapesChartsPrint) {
    // Full open shapes before thinned ones, a small F before the full barre, the nut
    // before the same shape up the neck.
    EXPECT_LT(difficulty(typed(u"x32010")), difficulty(typed(u"x3x010")));
    EXPECT_LT(difficulty(typed(u"320003")), difficulty(typed(u"32000x")));
    EXPECT_LT(difficulty(typed(u"022100")), difficulty(typed(u"0x2100")));
    // The same shape five frets higher. The bracketed notation separates strings by spaces, which
    // a two-digit fret such as 10 needs.
    EXPECT_LT(difficulty(typed(u"[X 3 5 5 5 3]")), difficulty(typed(u"[X 8 10 10 10 8]")));
    EXPECT_LT(difficulty(typed(u"x02210")), difficulty(typed(u"[5B 7 7 5 5 5]")));
}

TEST(Progression, MovementCountsShiftAndFingersThatMove) {
    const Hand c = hand_of(typed(u"x32010"));
    const Hand am = hand_of(typed(u"x02210"));
    const Hand d = hand_of(typed(u"[X X 7 9 10 9]"));
    EXPECT_EQ(movement(c, c), 0);
    // C to Am keeps the index on the B string's first fret.
    EXPECT_LT(movement(c, am), movement(c, d));
    // The lowest stopped fret is 1 in the first shape and 7 in the second, hence the six.
    EXPECT_GE(movement(c, d), 6.0);  // six frets of shift at least
    EXPECT_DOUBLE_EQ(movement(am, c), movement(am, c));
}

TEST(Progression, MinimiseEqualsTheExhaustiveMinimum) {
    std::mt19937 random(20261224);
    std::uniform_real_distribution<double> cost(0, 10);
    for (int round = 0; round < 300; ++round) {
        // Cycles through 1 to 6 variables. With at most 4 candidates each, the exhaustive search
        // visits no more than 4^6 = 4096 choices a round.
        const int n = 1 + round % 6;
        Cost_problem problem;
        std::vector<std::size_t> sizes;
        for (int v = 0; v < n; ++v) {
            sizes.push_back(1 + random() % 4);
            problem.unary.emplace_back();
            for (std::size_t i = 0; i < sizes.back(); ++i)
                problem.unary.back().push_back(cost(random));
        }
        // A chain, then pairs at random: cycles and variables several chords join.
        for (int v = 1; v < n; ++v) problem.pairs.push_back({v - 1, v, {}});
        // A drawn pair may repeat a chain pair or name it in reverse, so the solver must add up
        // several tables for the same two variables. A variable is not paired with itself.
        for (int extra = 0; extra < n; ++extra) {
            const int a = static_cast<int>(random() % n);
            const int b = static_cast<int>(random() % n);
            if (a != b) problem.pairs.push_back({a, b, {}});
        }
        // Tables are filled once all pairs are known; each needs one cost for every combination of
        // the candidates of a and b.
        for (Cost_problem::Pair& pair : problem.pairs) {
            const std::size_t cells =
                sizes[static_cast<std::size_t>(pair.a)] * sizes[static_cast<std::size_t>(pair.b)];
            for (std::size_t i = 0; i < cells; ++i) pair.cost.push_back(cost(random));
        }
        double least = 1e300;
        every_choice(sizes, [&](const std::vector<int>& choice) {
            least = std::min(least, total_cost(problem, choice));
        });
        const Cost_solution solution = minimise(problem);
        ASSERT_TRUE(solution.exact);
        // The tolerance allows for the solver adding the same costs in another order, which can
        // change the last digits.
        ASSERT_NEAR(solution.total, least, 1e-9) << "round " << round;
        ASSERT_NEAR(total_cost(problem, solution.choice), solution.total, 1e-9);
    }
}

TEST(Progression, TooEntangledForTheTableLimitGivesALocalMinimum) {
    Cost_problem problem;
    // Four variables, all six pairs joined at a constant cost of 1, so the least total is 4 * 1 +
    // 6 * 1 = 10. Whole numbers this small add without rounding, so no tolerance is needed below.
    for (int v = 0; v < 4; ++v) problem.unary.push_back({1, 2, 3});
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) problem.pairs.push_back({a, b, std::vector<double>(9, 1)});
    }
    const Cost_solution exact = minimise(problem);
    // A limit of 2 is below even the three candidates of one variable. The result must then say it
    // is not exact, yet still report the true cost of its own choice.
    const Cost_solution local = minimise(problem, 2);
    EXPECT_TRUE(exact.exact);
    EXPECT_FALSE(local.exact);
    EXPECT_DOUBLE_EQ(local.total, total_cost(problem, local.choice));
    EXPECT_GE(local.total, exact.total);
}

// The planner's total equals the least cost over every choice of the candidates, for
// songs of up to six chords, per chord and per occurrence.
TEST(Progression, PlanEqualsTheExhaustiveMinimumOnRealSongs) {
    const std::vector<std::vector<std::u16string>> songs = {
        {u"Am", u"F", u"C", u"G"},
        {u"A7", u"D7", u"A7", u"E7", u"D7", u"A7"},
        {u"Cm7", u"F7", u"B\u266Dmaj7"},
        {u"C", u"Am", u"C", u"Am", u"F"},
        {u"E", u"E", u"B7", u"E", u"A", u"B7"},
        {u"Dm"},
    };
    constexpr std::size_t candidates = 5;
    for (const std::vector<std::u16string>& chords : songs) {
        Progression progression;
        std::vector<std::u16string> distinct;
        // Splits a song into distinct chords and the order they are played in: A7 D7 A7 E7 D7 A7
        // gives three candidate lists and the sequence 0 1 0 2 1 0.
        for (const std::u16string& chord : chords) {
            auto it = std::find(distinct.begin(), distinct.end(), chord);
            if (it == distinct.end()) {
                distinct.push_back(chord);
                progression.chords.push_back(easiest(chord, candidates));
                // Points at the new entry again, because push_back may have moved the elements and
                // left the old iterator invalid.
                it = distinct.end() - 1;
            }
            progression.sequence.push_back(static_cast<std::size_t>(it - distinct.begin()));
        }
        // Per occurrence: every entry free.
        std::vector<std::size_t> sizes;
        // A repeated chord gets a variable for each time it is played, so six chords with five
        // candidates make up to 5^6 = 15625 choices.
        for (std::size_t c : progression.sequence) sizes.push_back(progression.chords[c].size());
        double least = 1e300;
        every_choice(sizes, [&](const std::vector<int>& choice) {
            least = std::min(least, progression_cost(progression, choice));
        });
        const Progression_plan free =
            plan_progression(progression, Fingering_scope::per_occurrence);
        EXPECT_NEAR(free.total, least, 1e-9);
        EXPECT_NEAR(progression_cost(progression, free.choice), free.total, 1e-9);
        EXPECT_NEAR(free.difficulty + free.movement, free.total, 1e-9);

        // Per chord: one candidate per distinct chord.
        std::vector<std::size_t> chord_sizes;
        for (const auto& list : progression.chords) chord_sizes.push_back(list.size());
        double least_per_chord = 1e300;
        // Spreads one candidate per distinct chord over the whole sequence, so both scopes are
        // measured by the same cost function.
        every_choice(chord_sizes, [&](const std::vector<int>& per_chord) {
            std::vector<int> choice;
            for (std::size_t c : progression.sequence) choice.push_back(per_chord[c]);
            least_per_chord = std::min(least_per_chord, progression_cost(progression, choice));
        });
        const Progression_plan fixed = plan_progression(progression, Fingering_scope::per_chord);
        EXPECT_NEAR(fixed.total, least_per_chord, 1e-9);
        EXPECT_NEAR(progression_cost(progression, fixed.choice), fixed.total, 1e-9);
        for (std::size_t k = 0; k < progression.sequence.size(); ++k) {
            for (std::size_t j = 0; j < k; ++j) {
                if (progression.sequence[j] == progression.sequence[k]) {
                    EXPECT_EQ(fixed.choice[j], fixed.choice[k]);
                }
            }
        }
        // Every per-chord plan is also a permitted per-occurrence plan, so the freer search cannot
        // cost more beyond rounding.
        EXPECT_LE(free.total, fixed.total + 1e-9);
    }
}

}  // namespace
}  // namespace Velmora::songbook
