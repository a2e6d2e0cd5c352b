// The voicing test judged note by note, as the enumeration asks it: a choice it refuses
// must have no voicing under it that the whole test accepts, and what it lets through to a
// whole voicing, with the rules on degrees, must be exactly what the whole test accepts.
#include "filter/ok_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "theory/pitch.h"

namespace Velmora {
namespace {

using Shape_handle = Counted_handle<Chord_shape>;

Shape_handle make_shape(const char* formula, int altered_bass_pc = -1) {
    auto* shape = new Tetra_chord_shape(u"test", {u""}, formula);
    if (altered_bass_pc >= 0) shape->set_altered_bass(altered_bass_pc);
    return Shape_handle(shape);
}

bool in_voicing_order(const Guitar_note_handle& a, const Guitar_note_handle& b) {
    if (a->get_pitch() != b->get_pitch()) return a->get_pitch() < b->get_pitch();
    return a->get_gstring() < b->get_gstring();
}

// Chooses the notes from the highest string down, as the enumeration does; true when every
// choice passes may_pass.
bool every_choice_passes(const Voicing_degree_test& degree_test,
                         const std::vector<Guitar_note_handle>& by_gstr,
                         const Voicing_rules& rules) {
    const int k = static_cast<int>(by_gstr.size());
    std::vector<Guitar_note_handle> chosen;
    unsigned missing = degree_test.get_required_bits();
    for (int level = k - 1; level >= 0; --level) {
        const Guitar_note_handle& note = by_gstr[static_cast<std::size_t>(level)];
        const auto at = std::lower_bound(chosen.begin(), chosen.end(), note, in_voicing_order);
        const int added = static_cast<int>(at - chosen.begin());
        chosen.insert(at, note);
        missing &= ~Ok_shape::degree_bit(*note);
        int max_more_pitch = std::numeric_limits<int>::min();
        for (int s = 0; s < level; ++s) {
            max_more_pitch =
                std::max(max_more_pitch, by_gstr[static_cast<std::size_t>(s)]->get_pitch());
        }
        std::vector<const Guitar_chord_note*> notes;
        for (const Guitar_note_handle& n : chosen) notes.push_back(n.get());
        if (!ok_shape_p.may_pass(missing, notes.data(), static_cast<int>(notes.size()), added,
                                 level, max_more_pitch, rules)) {
            return false;
        }
    }
    return true;
}

// The notes of a voicing as the enumeration hands them to Voicing_degree_test.
const Voicing_note* const* voicing_notes(const std::vector<Guitar_note_handle>& voicing) {
    static std::vector<Voicing_note> notes;
    static std::vector<const Voicing_note*> pointers;
    notes.clear();
    pointers.clear();
    for (const Guitar_note_handle& note : voicing)
        notes.push_back(Ok_shape::get_voicing_note(*note));
    for (const Voicing_note& note : notes) pointers.push_back(&note);
    return pointers.data();
}

TEST(OkShapeChoicesTest, AgreeWithTheWholeTest) {
    struct Case {
        const char* name;
        const char* formula;
        int altered_bass;
    };
    const Case cases[] = {
        {"major", "1,3,5", -1},
        {"thirteenth", "1,3,(5),b7,(9),13", -1},
        {"half-diminished", "1,b3,b5,b7", -1},
        {"flat ninth", "1,3,5,b7,b9", -1},
        {"added ninth", "1,3,5,9", -1},
        {"over a bass that is no chord tone", "1,3,5", 2},
        {"over its third", "1,3,5", 4},
    };
    // Each voicing rule the reach may relax, alone and all together.
    Voicing_rules relaxed[5];
    relaxed[1].close = true;
    relaxed[2].seconds = true;
    relaxed[3].rootless = true;
    relaxed[4] = {true, true, true, true};
    const int root = 0;
    std::mt19937 random(20261224);
    for (const Voicing_rules& rules : relaxed)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (rules.close ? " close" : "") +
                         (rules.seconds ? " seconds" : "") + (rules.rootless ? " rootless" : "") +
                         (rules.unisons ? " unisons" : ""));
            const Shape_handle shape = make_shape(c.formula, c.altered_bass);
            const Chord_shape_note* const* entries;
            int count;
            shape->get_shape(entries, count);
            const Voicing_degree_test degree_test(root, shape.get(), rules);
            int accepted = 0;
            int refused_early = 0;
            // Fewer trials for the relaxed rules, which share most of their paths.
            const bool plain = !rules.close && !rules.seconds && !rules.rootless;
            for (int trial = 0; trial < (plain ? 40000 : 12000); ++trial) {
                const int k = 4 + static_cast<int>(random() % 4);
                // One note per string, each a degree (or the added bass) in a random octave
                // near the one before, so that many voicings are spread like real ones.
                std::vector<Guitar_note_handle> by_gstr;
                int pitch = 40 + static_cast<int>(random() % 12);
                for (int s = 0; s < k; ++s) {
                    const int choice = static_cast<int>(random() % (count + (c.altered_bass >= 0)));
                    const Chord_shape_note* info = choice < count ? entries[choice] : nullptr;
                    const int pc = info != nullptr
                                       ? pitch_class(root + static_cast<int>(info->get_root_dist()))
                                       : c.altered_bass;
                    int p = pitch - 6 + static_cast<int>(random() % 14);
                    while (pitch_class(p) != pc) ++p;
                    by_gstr.emplace_back(new Guitar_chord_note(info, p, 0, s));
                    pitch = p;
                }
                std::vector<Guitar_note_handle> voicing = by_gstr;
                std::stable_sort(voicing.begin(), voicing.end());
                const bool whole = ok_shape_p.eval(root, shape.get(), voicing.data(), k, rules);
                const bool choices = every_choice_passes(degree_test, by_gstr, rules);
                const bool degrees =
                    ok_shape_p.eval_degrees(root, shape.get(), voicing.data(), k, rules);
                ASSERT_EQ(whole, choices && degrees) << "trial " << trial;
                ASSERT_EQ(degree_test.passes(voicing_notes(voicing), k), degrees)
                    << "trial " << trial;
                accepted += whole;
                refused_early += !choices;
            }
            // Both outcomes occur often enough for the agreement to mean something.
            EXPECT_GT(accepted, 100);
            EXPECT_GT(refused_early, 1000);
        }
}

// A chord type derived from the catalogue's may judge voicings its own way: the test set up
// for a search asks it rather than assume the catalogue's rule.
TEST(VoicingDegreeTest, AsksADerivedChordTypeItsOwnTest) {
    struct Refusing_shape : Tetra_chord_shape {
        Refusing_shape() : Tetra_chord_shape(u"test", {u""}, "1,3,5") {}
        bool is_ok(const int*, const int*, int) const override { return false; }
    };
    const Shape_handle plain = make_shape("1,3,5");
    const Shape_handle refusing(new Refusing_shape);
    const Chord_shape_note* const* entries;
    int count;
    plain->get_shape(entries, count);
    std::vector<Guitar_note_handle> voicing;
    const int pitches[] = {48, 52, 55};
    for (int i = 0; i < 3; ++i) {
        voicing.emplace_back(new Guitar_chord_note(entries[i], pitches[i], 0, i));
    }
    EXPECT_TRUE(Voicing_degree_test(0, plain.get()).passes(voicing_notes(voicing), 3));
    EXPECT_FALSE(Voicing_degree_test(0, refusing.get()).passes(voicing_notes(voicing), 3));
}

}  // namespace
}  // namespace Velmora
