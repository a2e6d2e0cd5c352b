/*
 * Picks a fingering for each chord of a sequence so that the difficulty of the shapes plus the
 * movement between neighbours stays low. Each candidate shape is first turned into a difficulty
 * and a Hand, the places held by each finger. With every occurrence free, a dynamic programme
 * along the sequence finds the least cost. With one fingering per distinct chord, the sequence is
 * folded into a Cost_problem of weighted unary and pair costs, which minimise solves exactly while
 * its tables stay small and otherwise hands to improve, a local search. Candidates are named by
 * their index in the chord's list.
 */
#include "progression.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

namespace Velmora::songbook {

namespace {

// The finger on each note, in the order of Notes(): 0 for an open string. A typed
// fingering the library could not finger gets the chart's numbering: the index on the
// barre, the other fingers following the notes by fret, then string.
std::vector<int> fingers_of(const GuitarChord& chord) {
    // Recorded fingers are taken as a whole or not at all, so the numbering below never mixes with
    // them.
    if (std::optional<std::vector<int>> given = record_fingers(chord)) return *given;
    const std::vector<GuitarChordNote>& notes = chord.Notes();
    // Notes at or below the capo count as open strings, here and in the functions below; a
    // negative capo is read as none.
    const int capo = std::max(0, chord.CapoFret());
    std::vector<int> fingers(notes.size(), 0);
    std::vector<std::size_t> stopped;
    const bool barre = chord.HasBarre() && chord.BarreFret() > capo;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].Fret() <= capo) continue;
        // A note on the barre's fret but on a string numbered below its start is not under the
        // index, so it goes to the other fingers.
        if (barre && notes[i].Fret() == chord.BarreFret() &&
            notes[i].GuitarString() >= chord.BarreStartString()) {
            fingers[i] = 1;
        } else {
            stopped.push_back(i);
        }
    }
    std::sort(stopped.begin(), stopped.end(), [&](std::size_t a, std::size_t b) {
        if (notes[a].Fret() != notes[b].Fret()) return notes[a].Fret() < notes[b].Fret();
        return notes[a].GuitarString() < notes[b].GuitarString();
    });
    // With a barre at fret 1 and other notes at frets 3, 3 and 2, the note at 2 gets finger 2 and
    // the two at 3 get fingers 3 and 4 by string number. Further notes share finger 4, so the
    // result stays within 1 to 4.
    int next = barre ? 2 : 1;
    for (std::size_t i : stopped) fingers[i] = std::min(4, next++);
    return fingers;
}

// The lowest stopped fret above the capo, counted from it; 0 for open strings only.
int position_of(const GuitarChord& chord) {
    const int capo = std::max(0, chord.CapoFret());
    int lowest = 0;
    for (const GuitarChordNote& note : chord.Notes()) {
        if (note.Fret() <= capo) continue;
        // 0 marks "none found yet" and cannot clash with a real value, since a stopped note lies
        // at least one fret above the capo. With capo 2 and notes at 2, 4 and 5 the result is 2.
        lowest = lowest == 0 ? note.Fret() - capo : std::min(lowest, note.Fret() - capo);
    }
    return lowest;
}

}  // namespace

// Collects one finger per note in the order of Notes(). A single stopped note with finger 0 gives
// up the whole record, and fingers_of then numbers the notes itself.
std::optional<std::vector<int>> record_fingers(const GuitarChord& chord) {
    std::vector<int> fingers;
    for (const GuitarChordNote& note : chord.Notes()) {
        // A typed fingering the hand cannot play has no fingers at all.
        if (note.Fret() > std::max(0, chord.CapoFret()) && note.Finger() == 0) return std::nullopt;
        fingers.push_back(note.Finger());
    }
    return fingers;
}

// Counts the runs of characters between spaces and brackets, so a fret of two digits counts once:
// "[x 10 12]" would give 3.
int string_count(const GuitarChord& chord) {
    int strings = 0;
    bool in_entry = false;
    for (char16_t ch : chord.TextNotation()) {
        const bool part = ch != u' ' && ch != u'[' && ch != u']';
        if (part && !in_entry) ++strings;
        in_entry = part;
    }
    return strings;
}

// Groups the notes by the finger that holds them, so that movement can compare two shapes finger
// by finger. fingers_of returns one entry per note, so one index serves both lists.
Hand hand_of(const GuitarChord& chord) {
    Hand hand;
    hand.position = position_of(chord);
    const std::vector<int> fingers = fingers_of(chord);
    for (std::size_t i = 0; i < fingers.size(); ++i) {
        // Skips open strings and any recorded finger outside 1 to 4; slot 0 is never filled here.
        if (fingers[i] < 1 || fingers[i] > 4) continue;
        const GuitarChordNote& note = chord.Notes()[i];
        hand.fingers[static_cast<std::size_t>(fingers[i])].emplace_back(note.GuitarString(),
                                                                        note.Fret());
    }
    // movement compares these lists as a whole, so the same places must come in the same order
    // whatever the order of the notes.
    for (auto& places : hand.fingers) std::sort(places.begin(), places.end());
    return hand;
}

// Lowest and highest stopped fret, counted from the capo: capo 2 with notes at 3 and 5 gives {1,
// 3}. Both are 0 when nothing is stopped, which makes the reach term of the ratings below 0.
std::pair<int, int> stopped_range(const GuitarChord& chord) {
    const int capo = std::max(0, chord.CapoFret());
    int low = 0;
    int high = 0;
    for (const GuitarChordNote& note : chord.Notes()) {
        if (note.Fret() <= capo) continue;
        const int fret = note.Fret() - capo;
        low = low == 0 ? fret : std::min(low, fret);
        high = std::max(high, fret);
    }
    return {low, high};
}

// A shape within three frets pays no reach: frets 1 to 3 give 3 - 1 - 2 = 0, while frets 1 to 4
// add reach_points once.
double difficulty(const GuitarChord& chord) {
    const auto [low, high] = stopped_range(chord);
    return natural_points * chord.NaturalScore() + reach_points * std::max(0, high - low - 2);
}

// Rates a shape by the fingers it uses, its height on the neck and its reach, without
// NaturalScore. Slots are counted, not notes, so a barre is one finger. Two fingers at frets 3 and
// 4 give 2.5 + 1.5 + 2.5 = 6.5, with no reach to add.
double shell_difficulty(const GuitarChord& chord) {
    const Hand hand = hand_of(chord);
    int fingers = 0;
    for (std::size_t f = 1; f <= 4; ++f) fingers += !hand.fingers[f].empty();
    const auto [low, high] = stopped_range(chord);
    return 1.25 * fingers + 0.75 * std::max(0, low - 1) + 2.5 +
           reach_points * std::max(0, high - low - 2);
}

// The cost depends on the direction: putting a finger down costs 0.5, lifting it 0.25, and
// changing any of its places 1. The shift in position counts only when both hands stop a string,
// as position 0 means open strings only. Finger 1 going from fret 2 to fret 5 costs 3 + 1 = 4. A
// hand against itself costs 0, which plan_progression relies on when it skips repeated chords.
double movement(const Hand& from, const Hand& to) {
    double cost = 0;
    if (from.position > 0 && to.position > 0) cost += std::abs(from.position - to.position);
    for (std::size_t f = 1; f <= 4; ++f) {
        const auto& a = from.fingers[f];
        const auto& b = to.fingers[f];
        if (a.empty() && b.empty()) continue;
        if (a.empty())
            cost += 0.5;
        else if (b.empty())
            cost += 0.25;
        else if (a != b)
            cost += 1.0;
    }
    return cost;
}

namespace {

// A cost table over some of the variables, stored flat. strides[k] is how far the index moves when
// vars[k] goes up by one; with no variables the table is a single constant.
struct Factor {
    std::vector<int> vars;  // ascending
    std::vector<std::size_t> strides;
    std::vector<double> table;

    // The assignment is indexed by variable number over the whole problem. Only the entries named
    // in vars are read, so the others may be stale.
    double at(const std::vector<int>& assignment) const {
        std::size_t index = 0;
        for (std::size_t k = 0; k < vars.size(); ++k) {
            index += strides[k] *
                     static_cast<std::size_t>(assignment[static_cast<std::size_t>(vars[k])]);
        }
        return table[index];
    }
};

// The last variable runs fastest: sizes 3, 4 and 2 give strides 8, 2 and 1. minimise fills its
// joined tables in this same order.
std::vector<std::size_t> strides_for(const std::vector<int>& vars,
                                     const std::vector<std::size_t>& sizes) {
    std::vector<std::size_t> strides(vars.size(), 1);
    for (std::size_t k = vars.size(); k-- > 1;) {
        strides[k - 1] = strides[k] * sizes[static_cast<std::size_t>(vars[k])];
    }
    return strides;
}

}  // namespace

// The result is a choice that no change of a single variable betters, or the state after 100
// rounds. It need not be the minimum, hence exact is false. The start must hold valid candidate
// indexes; missing entries become candidate 0.
Cost_solution improve(const Cost_problem& problem, std::vector<int> start) {
    const std::size_t n = problem.unary.size();
    Cost_solution solution;
    solution.exact = false;
    solution.choice = std::move(start);
    solution.choice.resize(n, 0);
    // The pairs each variable takes part in, so that a variable's best candidate costs its
    // candidates times its pairs, not the whole problem.
    std::vector<std::vector<std::size_t>> pairs_of(n);
    for (std::size_t p = 0; p < problem.pairs.size(); ++p) {
        pairs_of[static_cast<std::size_t>(problem.pairs[p].a)].push_back(p);
        pairs_of[static_cast<std::size_t>(problem.pairs[p].b)].push_back(p);
    }
    // The part of the total that depends on v if it took this candidate. All other terms stay
    // equal, so a difference here is the difference in the total.
    const auto local = [&](std::size_t v, int candidate) {
        double cost = problem.unary[v][static_cast<std::size_t>(candidate)];
        for (std::size_t p : pairs_of[v]) {
            const Cost_problem::Pair& pair = problem.pairs[p];
            const auto a = static_cast<std::size_t>(pair.a);
            const auto b = static_cast<std::size_t>(pair.b);
            // Pair tables have a row per candidate of a and a column per candidate of b: with 4
            // candidates for b, candidates 2 and 1 meet at index 2 * 4 + 1 = 9.
            const std::size_t width = problem.unary[b].size();
            const auto i = static_cast<std::size_t>(a == v ? candidate : solution.choice[a]);
            const auto j = static_cast<std::size_t>(b == v ? candidate : solution.choice[b]);
            cost += pair.cost[i * width + j];
        }
        return cost;
    };
    // Each variable in turn takes its best candidate given the others, until none improves.
    for (int round = 0; round < 100; ++round) {
        bool improved = false;
        for (std::size_t v = 0; v < n; ++v) {
            int best_candidate = solution.choice[v];
            double best = local(v, best_candidate);
            for (int i = 0; i < static_cast<int>(problem.unary[v].size()); ++i) {
                const double cost = local(v, i);
                // The margin keeps ties and rounding noise from counting as progress, which could
                // otherwise keep the rounds going.
                if (cost < best - 1e-9) {
                    best = cost;
                    best_candidate = i;
                    improved = true;
                }
            }
            solution.choice[v] = best_candidate;
        }
        if (!improved) break;
    }
    solution.total = total_cost(problem, solution.choice);
    return solution;
}

// Adds up the costs from scratch for one candidate per variable. Both solvers end with it, so
// their totals can be compared.
double total_cost(const Cost_problem& problem, const std::vector<int>& choice) {
    double total = 0;
    for (std::size_t v = 0; v < problem.unary.size(); ++v) {
        total += problem.unary[v][static_cast<std::size_t>(choice[v])];
    }
    for (const Cost_problem::Pair& pair : problem.pairs) {
        const std::size_t width = problem.unary[static_cast<std::size_t>(pair.b)].size();
        total +=
            pair.cost[static_cast<std::size_t>(choice[static_cast<std::size_t>(pair.a)]) * width +
                      static_cast<std::size_t>(choice[static_cast<std::size_t>(pair.b)])];
    }
    return total;
}

// Removes the variables one by one, each time replacing the tables that mention the variable by
// one table of least costs over its candidates, then recovers the choices in reverse order. It
// falls back to improve when there are too many variables or a table would pass table_limit
// entries. Every variable needs at least one candidate.
Cost_solution minimise(const Cost_problem& problem, std::size_t table_limit) {
    const std::size_t n = problem.unary.size();
    const auto easiest_start = [&]() {
        std::vector<int> easiest;
        for (const std::vector<double>& u : problem.unary) {
            easiest.push_back(static_cast<int>(std::min_element(u.begin(), u.end()) - u.begin()));
        }
        return easiest;
    };
    if (n > exact_variables) return improve(problem, easiest_start());
    std::vector<std::size_t> sizes(n);
    for (std::size_t v = 0; v < n; ++v) sizes[v] = problem.unary[v].size();

    std::vector<Factor> factors;
    for (std::size_t v = 0; v < n; ++v) {
        factors.push_back({{static_cast<int>(v)}, {1}, problem.unary[v]});
    }
    for (const Cost_problem::Pair& pair : problem.pairs) {
        Factor factor;
        const auto a = static_cast<std::size_t>(pair.a);
        const auto b = static_cast<std::size_t>(pair.b);
        factor.vars = {std::min(pair.a, pair.b), std::max(pair.a, pair.b)};
        factor.strides = strides_for(factor.vars, sizes);
        factor.table.assign(sizes[a] * sizes[b], 0);
        for (std::size_t i = 0; i < sizes[a]; ++i) {
            for (std::size_t j = 0; j < sizes[b]; ++j) {
                // Factor variables are ascending, so a pair given as a > b is transposed. With 3
                // candidates for a and 4 for b, the cost at i = 1, j = 2 moves from index 6 to 2 *
                // 3 + 1 = 7.
                const std::size_t index = pair.a < pair.b ? i * sizes[b] + j : j * sizes[a] + i;
                factor.table[index] = pair.cost[i * sizes[b] + j];
            }
        }
        factors.push_back(std::move(factor));
    }

    // Used factors are only marked dead, never erased, because the way back reads them again
    // through the indexes kept in each step's bucket.
    std::vector<bool> alive(factors.size(), true);
    // Per variable, the factors that hold it (dead ones included, skipped when read).
    std::vector<std::vector<std::size_t>> holding(n);
    for (std::size_t f = 0; f < factors.size(); ++f) {
        for (int v : factors[f].vars) holding[static_cast<std::size_t>(v)].push_back(f);
    }
    std::vector<bool> eliminated(n, false);
    struct Step {
        int var;
        std::vector<std::size_t> bucket;  // factors that held the variable
    };
    std::vector<Step> steps;
    std::vector<int> assignment(n, 0);

    for (std::size_t round = 0; round < n; ++round) {
        // The variable whose elimination makes the smallest table.
        int best_var = -1;
        std::size_t best_size = 0;
        std::set<int> best_scope;
        for (std::size_t v = 0; v < n; ++v) {
            if (eliminated[v]) continue;
            std::set<int> scope;
            for (std::size_t f : holding[v]) {
                if (alive[f]) scope.insert(factors[f].vars.begin(), factors[f].vars.end());
            }
            scope.erase(static_cast<int>(v));
            std::size_t size = 1;
            for (int w : scope) {
                // The product stops growing once it is past the limit, as its exact size no longer
                // matters. With a limit of 100 and three neighbours of 20 candidates it goes 20,
                // 400, 400.
                size = size > table_limit ? size : size * sizes[static_cast<std::size_t>(w)];
            }
            if (best_var < 0 || size < best_size) {
                best_var = static_cast<int>(v);
                best_size = size;
                best_scope = std::move(scope);
            }
        }
        // Even the smallest next table is too large, so the partial elimination is dropped and the
        // local search starts on the whole problem.
        if (best_size > table_limit) return improve(problem, easiest_start());

        const auto var = static_cast<std::size_t>(best_var);
        Step step{best_var, {}};
        for (std::size_t f : holding[var]) {
            if (!alive[f]) continue;
            step.bucket.push_back(f);
            alive[f] = false;
        }
        // The joined table holds, for each assignment of the neighbours, the least cost the
        // removed variable can reach. Say its own costs are {1, 4}, and against a neighbour's two
        // candidates its first costs {5, 0} and its second {0, 9}: the table is {min(6, 4), min(1,
        // 13)} = {4, 1}.
        Factor joined;
        joined.vars.assign(best_scope.begin(), best_scope.end());
        joined.strides = strides_for(joined.vars, sizes);
        joined.table.assign(best_size, 0);
        // Every assignment of the scope, odometer fashion, in table order.
        std::vector<std::size_t> digits(joined.vars.size(), 0);
        for (std::size_t index = 0; index < best_size; ++index) {
            for (std::size_t k = 0; k < joined.vars.size(); ++k) {
                assignment[static_cast<std::size_t>(joined.vars[k])] = static_cast<int>(digits[k]);
            }
            double least = std::numeric_limits<double>::infinity();
            for (std::size_t x = 0; x < sizes[var]; ++x) {
                assignment[var] = static_cast<int>(x);
                double sum = 0;
                for (std::size_t f : step.bucket) sum += factors[f].at(assignment);
                least = std::min(least, sum);
            }
            joined.table[index] = least;
            // The last digit turns fastest, matching strides_for; sizes 2 and 3 run 00, 01, 02,
            // 10, 11, 12.
            for (std::size_t k = digits.size(); k-- > 0;) {
                if (++digits[k] < sizes[static_cast<std::size_t>(joined.vars[k])]) break;
                digits[k] = 0;
            }
        }
        eliminated[var] = true;
        steps.push_back(std::move(step));
        // factors.size() is the index the joined table is about to get, so this must come before
        // the push. With an empty scope it is registered nowhere: a constant cannot sway a choice.
        for (int v : joined.vars) holding[static_cast<std::size_t>(v)].push_back(factors.size());
        factors.push_back(std::move(joined));
        alive.push_back(true);
    }

    // The last variable eliminated sees only constants; going back, each variable takes
    // its best candidate given those already chosen.
    Cost_solution solution;
    // A bucket mentions only its own variable and ones eliminated later, whose final choices are
    // already in the assignment when going backwards.
    for (std::size_t s = steps.size(); s-- > 0;) {
        const auto var = static_cast<std::size_t>(steps[s].var);
        double least = std::numeric_limits<double>::infinity();
        int chosen = 0;
        for (std::size_t x = 0; x < sizes[var]; ++x) {
            assignment[var] = static_cast<int>(x);
            double sum = 0;
            for (std::size_t f : steps[s].bucket) sum += factors[f].at(assignment);
            if (sum < least) {
                least = sum;
                chosen = static_cast<int>(x);
            }
        }
        assignment[var] = chosen;
    }
    solution.choice = assignment;
    // Computed anew from the problem, since the constants left by the elimination are not
    // collected.
    solution.total = total_cost(problem, solution.choice);
    return solution;
}

namespace {

// Per distinct chord, each candidate's difficulty and hand.
struct Prepared {
    std::vector<std::vector<double>> difficulties;
    std::vector<std::vector<Hand>> hands;
};

// Works out the ratings and hands once, so the planners do not repeat it for every occurrence. A
// difficulty given in the progression wins; a missing row or entry falls back to difficulty().
Prepared prepare(const Progression& progression) {
    Prepared out;
    for (std::size_t c = 0; c < progression.chords.size(); ++c) {
        const std::vector<GuitarChord>& candidates = progression.chords[c];
        out.difficulties.emplace_back();
        out.hands.emplace_back();
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const bool given =
                c < progression.difficulties.size() && i < progression.difficulties[c].size();
            out.difficulties.back().push_back(given ? progression.difficulties[c][i]
                                                    : difficulty(candidates[i]));
            out.hands.back().push_back(hand_of(candidates[i]));
        }
    }
    return out;
}

// Each candidate of every entry free: the least cost along the chain, K^2 per entry, the
// movement tables of each distinct transition worked out once.
Progression_plan plan_chain(const Progression& progression, const Prepared& prepared) {
    const std::vector<std::size_t>& sequence = progression.sequence;
    Progression_plan plan;
    if (sequence.empty()) return plan;
    // Keyed by ordered pair because movement differs by direction. References into the map stay
    // valid while further tables are added.
    std::map<std::pair<std::size_t, std::size_t>, std::vector<double>> tables;
    const auto table = [&](std::size_t from, std::size_t to) -> const std::vector<double>& {
        auto [it, added] = tables.try_emplace({from, to});
        if (added) {
            const std::vector<Hand>& a = prepared.hands[from];
            const std::vector<Hand>& b = prepared.hands[to];
            it->second.resize(a.size() * b.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                for (std::size_t j = 0; j < b.size(); ++j) {
                    it->second[i * b.size() + j] = movement(a[i], b[j]);
                }
            }
        }
        return it->second;
    };
    // From here on, best[j] is the least cost of the sequence so far with the current entry
    // playing candidate j.
    std::vector<double> best = prepared.difficulties[sequence[0]];
    // The candidate of the entry before that leads to each candidate, entry by entry.
    std::vector<std::vector<std::uint8_t>> back(sequence.size());
    for (std::size_t k = 1; k < sequence.size(); ++k) {
        const std::size_t from = sequence[k - 1];
        const std::size_t to = sequence[k];
        const std::vector<double>& moves = table(from, to);
        const std::vector<double>& unary = prepared.difficulties[to];
        std::vector<double> next(unary.size(), std::numeric_limits<double>::infinity());
        back[k].assign(unary.size(), 0);
        for (std::size_t i = 0; i < best.size(); ++i) {
            for (std::size_t j = 0; j < unary.size(); ++j) {
                // If best is {2, 5} and the moves to j cost 4 and 0, the sums are 6 and 5, so
                // next[j] is 5 and the link points to candidate 1.
                const double cost = best[i] + moves[i * unary.size() + j];
                if (cost < next[j]) {
                    next[j] = cost;
                    back[k][j] = static_cast<std::uint8_t>(i);
                }
            }
        }
        // The entry's own difficulty is the same whichever candidate came before, so it is added
        // once the minimum is taken.
        for (std::size_t j = 0; j < unary.size(); ++j) next[j] += unary[j];
        best = std::move(next);
    }
    plan.choice.assign(sequence.size(), 0);
    std::size_t last =
        static_cast<std::size_t>(std::min_element(best.begin(), best.end()) - best.begin());
    plan.total = best[last];
    // Follows the links back from the cheapest end; the first entry has none.
    for (std::size_t k = sequence.size(); k-- > 0;) {
        plan.choice[k] = static_cast<int>(last);
        if (k > 0) last = back[k][last];
    }
    return plan;
}

}  // namespace

Progression_plan plan_progression(const Progression& progression, Fingering_scope scope) {
    const std::vector<std::size_t>& sequence = progression.sequence;
    const Prepared prepared = prepare(progression);
    // Splits the total into its two parts. The difficulty is summed over the sequence and the
    // movement is what remains, so plan.total must be set before this runs.
    const auto finish = [&](Progression_plan plan) {
        plan.difficulty = 0;
        for (std::size_t k = 0; k < sequence.size(); ++k) {
            plan.difficulty +=
                prepared.difficulties[sequence[k]][static_cast<std::size_t>(plan.choice[k])];
        }
        plan.movement = plan.total - plan.difficulty;
        return plan;
    };
    if (scope == Fingering_scope::per_occurrence) return finish(plan_chain(progression, prepared));

    // One variable per distinct chord played, weighed by its occurrences; one table per
    // pair of chords that follow each other, weighed by how often they do, either way.
    std::vector<int> variable_of_chord(progression.chords.size(), -1);
    std::vector<std::size_t> chord_of_variable;
    std::vector<double> occurrences;
    // Variables are numbered by first appearance: the sequence C G C F gives variables 0 1 0 2
    // with occurrences 2, 1 and 1. Chords never played keep -1 and stay out of the problem.
    for (std::size_t c : sequence) {
        int& variable = variable_of_chord[c];
        if (variable < 0) {
            variable = static_cast<int>(chord_of_variable.size());
            chord_of_variable.push_back(c);
            occurrences.push_back(0);
        }
        ++occurrences[static_cast<std::size_t>(variable)];
    }
    std::map<std::pair<int, int>, double> transitions;
    for (std::size_t k = 1; k < sequence.size(); ++k) {
        const int from = variable_of_chord[sequence[k - 1]];
        const int to = variable_of_chord[sequence[k]];
        // A repeated chord keeps its one fingering here, so its movement is 0 and needs no pair.
        if (from != to) ++transitions[{from, to}];
    }
    Cost_problem problem;
    problem.unary.resize(chord_of_variable.size());
    for (std::size_t v = 0; v < chord_of_variable.size(); ++v) {
        for (double d : prepared.difficulties[chord_of_variable[v]]) {
            problem.unary[v].push_back(d * occurrences[v]);
        }
    }
    std::map<std::pair<int, int>, std::size_t> pair_index;
    for (const auto& [move, count] : transitions) {
        const auto [from, to] = move;
        const int a = std::min(from, to);
        const int b = std::max(from, to);
        const std::vector<Hand>& ha =
            prepared.hands[chord_of_variable[static_cast<std::size_t>(a)]];
        const std::vector<Hand>& hb =
            prepared.hands[chord_of_variable[static_cast<std::size_t>(b)]];
        // Both directions between two chords share one table with a < b. It starts at zero and
        // each direction adds its part.
        auto [it, added] = pair_index.emplace(std::make_pair(a, b), problem.pairs.size());
        if (added) problem.pairs.push_back({a, b, std::vector<double>(ha.size() * hb.size())});
        std::vector<double>& cost = problem.pairs[it->second].cost;
        for (std::size_t i = 0; i < ha.size(); ++i) {
            for (std::size_t j = 0; j < hb.size(); ++j) {
                // The hands are passed in the order they are played, since lifting and placing a
                // finger cost differently; the index stays that of (a, b) either way.
                cost[i * hb.size() + j] +=
                    count * (from == a ? movement(ha[i], hb[j]) : movement(hb[j], ha[i]));
            }
        }
    }

    Cost_solution solution = minimise(problem);
    if (!solution.exact && sequence.size() <= 20000) {
        // Too entangled for the exact minimum: start again from what each chord plays most
        // often when every occurrence is free, which the chain solves exactly.
        const Progression_plan free = plan_chain(progression, prepared);
        std::vector<std::map<int, int>> votes(chord_of_variable.size());
        for (std::size_t k = 0; k < sequence.size(); ++k) {
            ++votes[static_cast<std::size_t>(variable_of_chord[sequence[k]])][free.choice[k]];
        }
        std::vector<int> start;
        // Each variable comes from the sequence and so has at least one vote. On a tie the lowest
        // candidate index wins, as max_element keeps the first of equals in map order.
        for (const std::map<int, int>& vote : votes) {
            start.push_back(
                std::max_element(vote.begin(), vote.end(), [](const auto& a, const auto& b) {
                    return a.second < b.second;
                })->first);
        }
        Cost_solution again = improve(problem, std::move(start));
        // The second search replaces the first only when strictly cheaper, so it can never make
        // the plan worse.
        if (again.total < solution.total) solution = std::move(again);
    }
    Progression_plan plan;
    plan.exact = solution.exact;
    // Every occurrence of a chord gets its variable's candidate. The weights in the problem
    // already counted the occurrences, so solution.total is the cost of the whole sequence.
    for (std::size_t c : sequence) {
        plan.choice.push_back(solution.choice[static_cast<std::size_t>(variable_of_chord[c])]);
    }
    plan.total = solution.total;
    return finish(std::move(plan));
}

// Prices a given choice directly, with one candidate index per entry of the sequence. It uses the
// same fallback for missing difficulties as prepare and the same movement between neighbours, so a
// plan's own choice gives its total up to rounding.
double progression_cost(const Progression& progression, const std::vector<int>& choice) {
    double total = 0;
    for (std::size_t k = 0; k < progression.sequence.size(); ++k) {
        const std::size_t c = progression.sequence[k];
        const auto i = static_cast<std::size_t>(choice[k]);
        const GuitarChord& chord = progression.chords[c][i];
        total += c < progression.difficulties.size() && i < progression.difficulties[c].size()
                     ? progression.difficulties[c][i]
                     : difficulty(chord);
        if (k > 0) {
            const GuitarChord& before =
                progression
                    .chords[progression.sequence[k - 1]][static_cast<std::size_t>(choice[k - 1])];
            total += movement(hand_of(before), hand_of(chord));
        }
    }
    return total;
}

}  // namespace Velmora::songbook
