// Finder lifecycle and the state every finder shares: construction, Terminate, rules that
// outlive their finder, and two finders whose fingering lists the shared cache evicts.
#include <memory>
#include <string>
#include <vector>

#include "facade_support.h"

namespace {

using namespace facade_test;

using LifecycleTest = FacadeTest;

TEST_F(LifecycleTest, ANewFinder) {
    ChordFinder finder;
    EXPECT_GT(finder.ChordTypes().size(), 100u);
    EXPECT_EQ(finder.ChordTypes()[0].Name(), u"major");
    EXPECT_EQ(finder.SearchResults().Count(), 0);
    EXPECT_EQ(finder.Rules().Count(), 0);
    EXPECT_TRUE(finder.ChordNoteDegrees().empty());
    EXPECT_TRUE(finder.ChordNoteClasses().empty());
    EXPECT_EQ(finder.ChordSpec(), std::nullopt);
    // ChordTypes is the host's to replace.
    finder.ChordTypes({});
    EXPECT_TRUE(finder.ChordTypes().empty());
    // A second finder still has the full catalogue, so the replacement above is held per finder,
    // not shared.
    EXPECT_GT(ChordFinder().ChordTypes().size(), 100u);
}

// Snapshots taken before Terminate are compared with what the finder reports afterwards; a later
// Search must then match a finder that never had saved rules or a Terminate.
TEST_F(LifecycleTest, TerminateKeepsTheResultsAndTheNextSearchStartsAfresh) {
    ChordFinder finder;
    search(finder, u"Am");
    // The single NoBarre rule differs from the two rules a plain search installs, so the check
    // after Search can tell kept rules from rebuilt ones.
    const ChordFinder::RuleList saved{std::make_shared<NoBarreChordRule>()};
    finder.ReplaceRules(&saved);
    const std::vector<GuitarChord> kept = results(finder);
    const std::vector<int> degrees = finder.ChordNoteDegrees();
    const std::vector<int> classes = note_classes(finder);
    finder.Terminate();
    finder.Terminate();  // twice is harmless
    EXPECT_EQ(results(finder), kept);
    EXPECT_EQ(describe_rules(finder), (std::vector<std::string>{"NoBarre"}));
    EXPECT_EQ(finder.ChordNoteDegrees(), degrees);
    EXPECT_EQ(note_classes(finder), classes);
    EXPECT_EQ(finder.ChordSpec(), u"Am");
    // Order changes only store the order now.
    ListRecorder published(finder.SearchResults());
    finder.SetChordOrder(ChordOrder::ByEaseOfPlay);
    // ByFret has to be the last order set: the fresh finder below sets none, and the two result
    // lists are compared element by element.
    finder.SetChordOrder(ChordOrder::ByFret);
    EXPECT_TRUE(published.changes.empty());

    // Search without an argument repeats the chord text that survived Terminate, here Am.
    finder.Search();
    EXPECT_EQ(describe_rules(finder), (std::vector<std::string>{"Inversion:1", "SilentStrings:0"}));
    ChordFinder fresh;
    search(fresh, u"Am");
    EXPECT_EQ(results(finder), results(fresh));
}

TEST_F(LifecycleTest, RulesKeptAfterTheirFinderIsGoneCanStillBeEdited) {
    // Declared outside the block, so these pointers keep the rules alive after the finder's
    // destructor has run.
    std::shared_ptr<ChordRule> in_list, removed, replaced, rebuilt_away;
    auto host_recorder = std::unique_ptr<PropertyRecorder>();
    {
        ChordFinder finder;
        search(finder, u"C");
        removed = finder.Rules()[0];
        finder.RemoveRule(0);
        finder.InsertEmptyRule(0);
        // The empty rule pushed the SilentStrings rule to index 1, where it is picked up below. It
        // is itself an Inversion rule, as the later cast requires.
        replaced = finder.Rules()[0];
        finder.ChangeRule(0, ChordRuleChoice::StartFret);
        rebuilt_away = finder.Rules()[1];
        search(finder, u"G");
        // Index 0 must still hold a StartFret rule after the second search, or the reference cast
        // below throws std::bad_cast.
        in_list = finder.Rules()[0];
        host_recorder = std::make_unique<PropertyRecorder>(in_list);
    }
    // The finder is gone; every rule it ever subscribed to must not reach it.
    dynamic_cast<StartFretChordRule&>(*in_list).Fret(3);
    dynamic_cast<InversionChordRule&>(*removed).Inversion(InversionChoice::First);
    dynamic_cast<InversionChordRule&>(*replaced).Inversion(InversionChoice::Second);
    dynamic_cast<SilentStringsChordRule&>(*rebuilt_away)
        .SilentStrings(SilentStringsChoice::NotBetweenFingers);
    EXPECT_EQ(host_recorder->names, (std::vector<std::string>{"Fret"}));  // the host's own stays
    EXPECT_EQ(describe(*in_list), "StartFret:4,3");
}

TEST_F(LifecycleTest, ARuleThatDiesBeforeItsFinder) {
    ChordFinder finder;
    search(finder, u"C");
    // Two replacements per round, a hundred in all, ending with an Inversion rule at index 0 for
    // the cast after the loop.
    for (int i = 0; i < 50; ++i) {
        finder.ChangeRule(0, ChordRuleChoice::NoBarre);  // the replaced rules die here
        finder.ChangeRule(0, ChordRuleChoice::Inversion);
    }
    dynamic_cast<InversionChordRule&>(*finder.Rules()[0]).Inversion(InversionChoice::Root);
    EXPECT_EQ(describe(*finder.GetRule(0)), "Inversion:1");
}

TEST_F(LifecycleTest, AListEvictedByAnotherFinderStillServesItsCollection) {
    ChordFinder first;
    search(first, u"C");
    const std::vector<GuitarChord> before = results(first);
    ChordFinder second;
    for (const char16_t* chord_text : {u"D", u"E", u"G"})
        search(second, chord_text);  // three other chords

    // Another order may move every element, so only the set of fingerings is compared here; going
    // back to ByFret must restore the exact sequence.
    first.SetChordOrder(ChordOrder::ByEaseOfPlay);
    EXPECT_TRUE(std::is_permutation(before.begin(), before.end(), first.SearchResults().begin(),
                                    first.SearchResults().end()));
    first.SetChordOrder(ChordOrder::ByFret);
    EXPECT_EQ(results(first), before);

    // Dropping the Inversion rule needs candidates that the shown results had filtered out, and
    // moves SilentStrings to index 0, where the casts below expect it.
    first.RemoveRule(0);
    ChordFinder reference;  // searches C afresh, evicting D
    search(reference, u"C");
    reference.RemoveRule(0);
    EXPECT_EQ(results(first), results(reference));
    dynamic_cast<SilentStringsChordRule&>(*first.Rules()[0])
        .SilentStrings(SilentStringsChoice::NotBetweenFingers);
    dynamic_cast<SilentStringsChordRule&>(*reference.Rules()[0])
        .SilentStrings(SilentStringsChoice::NotBetweenFingers);
    EXPECT_EQ(results(first), results(reference));

    // The second finder's G list was evicted too by now.
    const std::vector<GuitarChord> g = results(second);
    // With D gone, E, G and C remain cached: A pushes out E, then B pushes out G.
    search(reference, u"A");
    search(reference, u"B");
    // A newly made Inversion rule admits more than the root position a first search installs, so
    // the count can only grow if the candidates missing from g are still reachable.
    second.ChangeRule(0, ChordRuleChoice::Inversion);
    EXPECT_GT(second.SearchResults().Count(), static_cast<int>(g.size()));
}

TEST_F(LifecycleTest, ACollectionKeepsItsCandidatesAcrossAnInstrumentChange) {
    ChordFinder finder;
    search(finder, u"E");
    const std::vector<GuitarChord> before = results(finder);
    finder.SetGuitar(standard_tuning, 12, 2, 4);  // empties the cache
    finder.SetChordOrder(ChordOrder::ByFret);
    EXPECT_EQ(results(finder), before);
    finder.RemoveRule(0);
    // More results than before, all still at capo 0, show that the refiltering used the old
    // instrument's candidates and not just the visible list.
    ASSERT_GT(finder.SearchResults().Count(), static_cast<int>(before.size()));
    for (const GuitarChord& chord : finder.SearchResults()) EXPECT_EQ(chord.CapoFret(), 0);
    finder.Search();  // now the new instrument
    // Without this check an empty result would let the capo loop pass without testing anything.
    ASSERT_GT(finder.SearchResults().Count(), 0);
    for (const GuitarChord& chord : finder.SearchResults()) EXPECT_EQ(chord.CapoFret(), 2);
}

}  // namespace
