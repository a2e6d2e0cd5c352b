// The notifications a host's views rely on: which list operations and rule edits reset,
// insert into, replace in or remove from SearchResults and Rules, in what number and order,
// and handlers that call back into the finder while they are notified.
#include <memory>
#include <string>
#include <vector>

#include "facade_support.h"

namespace {

using namespace facade_test;

using NotificationTest = FacadeTest;
using Action = NotifyCollectionChangedAction;

// Both recorders subscribe before anything has been searched, so they catch the whole effect of a
// first search. Filling Rules is reported as a single reset with index -1, not as one insertion
// per rule, while the results arrive as a publication.
TEST_F(NotificationTest, FirstSearch) {
    ChordFinder finder;
    ListRecorder rules(finder.Rules());
    ListRecorder published(finder.SearchResults());
    search(finder, u"C");
    // Without this check an empty result list could still match its own publication, and the test
    // would say nothing about insertions.
    ASSERT_GT(finder.SearchResults().Count(), 0);
    // As the later tests use it, publication(n) is the record of one full rebuild of the list: one
    // reset and n insertions.
    EXPECT_EQ(published.changes, publication(finder.SearchResults().Count()));
    EXPECT_EQ(rules.changes, (std::vector<Change>{{Action::Reset, -1}}));
}

// The recorders attach after the search, and are cleared between steps, so each expectation covers
// exactly one operation. The list starts as the default Inversion and SilentStrings rules.
TEST_F(NotificationTest, RuleOperations) {
    ChordFinder finder;
    search(finder, u"C");
    ListRecorder rules(finder.Rules());
    ListRecorder published(finder.SearchResults());

    // The empty rule lands between the two default rules. It filters nothing, so the list of rules
    // changes but the results are not published again.
    finder.InsertEmptyRule(1);
    EXPECT_EQ(rules.changes, (std::vector<Change>{{Action::Add, 1}}));
    EXPECT_TRUE(published.changes.empty());

    rules.clear();
    finder.ChangeRule(1, ChordRuleChoice::NoBarre);
    EXPECT_EQ(rules.changes, (std::vector<Change>{{Action::Replace, 1}}));
    EXPECT_EQ(published.changes, publication(finder.SearchResults().Count()));

    rules.clear();
    published.clear();
    // This removes the Inversion rule in front, leaving NoBarre and SilentStrings. The reported
    // index is the position the rule had before it went.
    finder.RemoveRule(0);
    EXPECT_EQ(rules.changes, (std::vector<Change>{{Action::Remove, 0}}));
    EXPECT_EQ(published.changes, publication(finder.SearchResults().Count()));

    rules.clear();
    published.clear();
    const ChordFinder::RuleList given{std::make_shared<CompleteChordRule>(),
                                      std::make_shared<NoBarreChordRule>(),
                                      std::make_shared<InversionChordRule>(InversionChoice::First)};
    finder.ReplaceRules(&given);
    EXPECT_EQ(rules.changes, (std::vector<Change>{{Action::Reset, -1}}));  // however many rules
    EXPECT_EQ(published.changes, publication(finder.SearchResults().Count()));
}

// Setting a property notifies twice over: the rule raises its own property change, and the finder
// answers with a full publication. Neither step compares the new value with the old one.
TEST_F(NotificationTest, EveryPropertySetRepublishesEvenWithTheSameValue) {
    ChordFinder finder;
    search(finder, u"C");
    // The change of kind comes before the recorders, because it publishes too and would otherwise
    // be counted with the property sets.
    finder.ChangeRule(1, ChordRuleChoice::EndFret);
    const std::shared_ptr<ChordRule> end = finder.Rules()[1];
    ListRecorder rules(finder.Rules());
    ListRecorder published(finder.SearchResults());
    PropertyRecorder properties(end);
    // A cast to a reference throws if the rule is of another kind, so a wrong rule ends the test
    // here instead of being used.
    auto& fret = dynamic_cast<EndFretChordRule&>(*end);
    fret.Fret(0);  // the value it has
    // The count is taken between the two sets but serves for both publications. With the fret at 0
    // the second comparison excludes nothing, since no fret is less than 0, so n stays the same.
    const int n = finder.SearchResults().Count();
    fret.FretComparison(FretComparisonChoice::NotLessThan);
    EXPECT_EQ(properties.names, (std::vector<std::string>{"Fret", "FretComparison"}));
    EXPECT_EQ(published.changes, publication(n) + publication(n));
    // A property edit leaves the same rule object at the same position, so listeners to Rules hear
    // nothing and must subscribe to the rule itself.
    EXPECT_TRUE(rules.changes.empty());
}

// A note rule may name a note the next chord does not contain. The search then sets the rule back
// to Any, and that property change causes a second publication.
TEST_F(NotificationTest, NoteClassResetRepublishesOnceMore) {
    ChordFinder finder;
    search(finder, u"C");
    finder.ChangeRule(1, ChordRuleChoice::TopNoteClass);
    const std::shared_ptr<ChordRule> top = finder.Rules()[1];
    dynamic_cast<TopNoteClassChordRule&>(*top).Note(NoteClassChoice::E);

    {  // E stays in A minor: no reset.
        ListRecorder published(finder.SearchResults());
        ListRecorder rules(finder.Rules());
        search(finder, u"Am");
        EXPECT_EQ(published.resets(), 1);
        EXPECT_EQ(rules.changes, (std::vector<Change>{{Action::Reset, -1}}));
    }
    // E is 4 semitones above C, hence the 4. This confirms that the choice survived the search for
    // A minor, so the next step really starts from a rule set to E.
    ASSERT_EQ(describe(*finder.Rules()[1]), "TopNoteClass:4");
    ListRecorder published(finder.SearchResults());
    ListRecorder rules(finder.Rules());
    search(finder, u"D");  // D F♯ A
    // The reset acts on the rule the search just rebuilt, and on its filter.
    EXPECT_EQ(describe(*finder.Rules()[1]), "TopNoteClass:-1");
    // GetRule reads the rule on the filter's side, which is not the same lookup as Rules, so both
    // are checked for the reset value -1.
    EXPECT_EQ(describe(*finder.GetRule(1)), "TopNoteClass:-1");
    const int n = finder.SearchResults().Count();
    ASSERT_EQ(published.resets(), 2);
    // The search published with the filter still on E, then again with Any.
    const int first = published.count(Action::Add) - n;
    EXPECT_EQ(published.changes, publication(first) + publication(n));
    EXPECT_EQ(rules.changes, (std::vector<Change>{{Action::Reset, -1}}));
}

// None of these calls refreshes the results already shown. After SetGuitar a view keeps the chords
// of the former instrument until something else publishes.
TEST_F(NotificationTest, SetGuitarInsertEmptyRuleAndTerminatePublishNothing) {
    ChordFinder finder;
    search(finder, u"C");
    ListRecorder published(finder.SearchResults());
    finder.SetGuitar(standard_tuning, 12, 1, 4);
    finder.InsertEmptyRule(0);
    finder.GetRule(0);
    finder.Terminate();
    EXPECT_TRUE(published.changes.empty());
}

// Covers three ways for a rule to leave the list: removal, a change of kind, and the rebuilding
// done by a search. The shared pointers keep the old objects alive, so their setters can still be
// called, but the finder must no longer react to them.
TEST_F(NotificationTest, RulesThatLeftTheListChangeNothing) {
    ChordFinder finder;
    search(finder, u"C");
    const std::shared_ptr<ChordRule> removed = finder.Rules()[0];
    finder.RemoveRule(0);
    finder.InsertEmptyRule(0);
    // The rule that InsertEmptyRule puts in is an Inversion rule, which the cast further down
    // relies on.
    const std::shared_ptr<ChordRule> replaced = finder.Rules()[0];
    finder.ChangeRule(0, ChordRuleChoice::NoBarre);
    const std::shared_ptr<ChordRule> rebuilt_away = finder.Rules()[1];
    search(finder, u"G");  // rebuilds Rules from the filters
    // The snapshots are taken after the search and before the setters, so a difference found later
    // can only come from the old rules.
    const std::vector<std::string> rules_before = describe_rules(finder);
    const std::vector<GuitarChord> before = results(finder);
    ListRecorder published(finder.SearchResults());
    ListRecorder rules(finder.Rules());
    dynamic_cast<InversionChordRule&>(*removed).Inversion(InversionChoice::Any);
    dynamic_cast<InversionChordRule&>(*replaced).Inversion(InversionChoice::Second);
    dynamic_cast<SilentStringsChordRule&>(*rebuilt_away)
        .SilentStrings(SilentStringsChoice::NotBetweenFingers);
    EXPECT_TRUE(published.changes.empty());
    EXPECT_TRUE(rules.changes.empty());
    EXPECT_EQ(describe_rules(finder), rules_before);
    // The filters are compared as well as the list, because a late notification could alter a
    // filter while Rules still looked unchanged.
    for (int i = 0; i < finder.Rules().Count(); ++i)
        EXPECT_EQ(describe(*finder.GetRule(i)), rules_before[i]);
    EXPECT_EQ(results(finder), before);
}

// Builds a state where Rules has three entries but only one filter exists, then edits the rules at
// positions 1 and 2. Their positions have no filter, so the edits must neither publish nor reach
// the filter at position 0.
TEST_F(NotificationTest, ARuleWhosePositionHasNoFilterChangesNothing) {
    ChordFinder finder;
    search(finder, u"C7");
    // C7 has a seventh, so third inversion and degree 7 both make sense for it. A plain C has no
    // seventh, which is why the coming search drops these two filters.
    const ChordFinder::RuleList given{std::make_shared<InversionChordRule>(InversionChoice::Third),
                                      std::make_shared<TopNoteDegreeChordRule>(7),
                                      std::make_shared<TopNotePitchChordRule>()};
    finder.ReplaceRules(&given);
    // A search that fails while sorting leaves Rules as it was, longer than the filters the
    // reset kept for C (the pitch filter alone).
    EXPECT_EQ(thrown_text([&] { finder.SetChordOrder(static_cast<ChordOrder>(4)); }),
              "unknown comparator id");
    // The search throws as well, which shows that the unknown order was stored even though setting
    // it had already failed.
    EXPECT_EQ(thrown_text([&] { search(finder, u"C"); }), "unknown comparator id");
    // The order is shared by all finders, so a temporary one can put a valid order back without
    // touching the lists of the finder under test.
    ChordFinder().SetChordOrder(ChordOrder::ByFret);
    ASSERT_EQ(finder.Rules().Count(), 3);
    ListRecorder published(finder.SearchResults());
    dynamic_cast<TopNotePitchChordRule&>(*finder.Rules()[2]).Pitch(50);
    dynamic_cast<TopNoteDegreeChordRule&>(*finder.Rules()[1]).TopNoteDegree(3);
    EXPECT_TRUE(published.changes.empty());
    // The surviving filter moved from position 2 to position 0 and still has its own values, so
    // the pitch 50 set above did not reach it.
    EXPECT_EQ(describe(*finder.GetRule(0)), "TopNotePitch:4,12");
    // A position past the last filter gives a null pointer, so callers must check before they
    // dereference.
    EXPECT_EQ(finder.GetRule(1), nullptr);
}

TEST_F(NotificationTest, ASavedSearchResetsThePreviousNoteRulesWithoutTouchingFilters) {
    ChordFinder finder;
    search(finder, u"C");
    const ChordFinder::RuleList before{
        std::make_shared<InversionChordRule>(InversionChoice::Root),
        std::make_shared<SilentStringsChordRule>(),
        std::make_shared<TopNoteClassChordRule>(static_cast<int>(NoteClassChoice::E))};
    finder.ReplaceRules(&before);
    const std::shared_ptr<ChordRule> old_note_rule = finder.Rules()[2];
    ListRecorder published(finder.SearchResults());
    ListRecorder rules(finder.Rules());
    // D over A drops the root-position filter; the note rule, third in Rules, then stands at a
    // position the collection no longer has when E leaves the chord.
    const ChordFinder::RuleList saved{std::make_shared<NoBarreChordRule>()};
    finder.DoSavedSearch(u"D/A", &saved);
    // The old rule object is reset because D has no E, although the saved rules are about to take
    // its place.
    EXPECT_EQ(describe(*old_note_rule), "TopNoteClass:-1");
    EXPECT_EQ(describe_rules(finder), (std::vector<std::string>{"NoBarre"}));
    // Only one publication is expected: the reset of the old note rule finds no filter at its
    // position and adds none.
    EXPECT_EQ(published.changes, publication(finder.SearchResults().Count()));
    EXPECT_EQ(rules.changes, (std::vector<Change>{{Action::Reset, -1}}));
    ASSERT_GT(finder.SearchResults().Count(), 0);
    for (const GuitarChord& chord : finder.SearchResults()) {
        EXPECT_FALSE(chord.HasBarre());
        // Pitches count semitones with C at 0 in each octave, so A leaves 9: the open A string is
        // 45, and 45 % 12 is 9.
        EXPECT_EQ(bass_pitch(chord) % 12, 9);
    }
}

// A kind the finder does not know leaves the rule object in place, but the rest of the change
// still runs: the results are published and the finder subscribes to the same rule again.
TEST_F(NotificationTest, AnUnknownKindReplacesNothingAndSubscribesOnceMore) {
    ChordFinder finder;
    search(finder, u"C");
    const std::shared_ptr<ChordRule> first = finder.Rules()[0];
    ListRecorder rules(finder.Rules());
    ListRecorder published(finder.SearchResults());
    finder.ChangeRule(0, static_cast<ChordRuleChoice>(12));
    EXPECT_TRUE(rules.changes.empty());
    EXPECT_EQ(finder.Rules()[0], first);
    const int n = finder.SearchResults().Count();
    EXPECT_EQ(published.changes, publication(n));
    published.clear();
    // Root is the value the default rule already has, so the filter and the count n stay the same
    // and only the number of publications shows the double subscription.
    dynamic_cast<InversionChordRule&>(*first).Inversion(InversionChoice::Root);
    EXPECT_EQ(published.changes, publication(n) + publication(n));  // handled twice
}

// ---- Handlers that call back into the finder ----

TEST_F(NotificationTest, AHandlerSearchingFromInsideAPublication) {
    ChordFinder reference;
    search(reference, u"D");
    // The two triggers hit different moments of the rebuild: Reset when the old results have gone,
    // Add when the first new one is in.
    for (const Action trigger : {Action::Reset, Action::Add}) {
        ChordFinder finder;
        bool searched = false;
        const event_token token = finder.SearchResults().CollectionChanged(
            [&](const NotifyCollectionChangedEventArgs& args) {
                // A host reading the list while it is rebuilt sees it consistent.
                if (args.Action() == Action::Add) {
                    // Insertions append, and the count already includes the new item: the first
                    // one reports index 0 while the count is 1.
                    EXPECT_EQ(args.Index(), finder.SearchResults().Count() - 1);
                }
                if (args.Action() != trigger || searched) return;
                // The flag must be set before the search, because that search publishes on the
                // same list and enters this handler again. Set afterwards, the recursion would not
                // end.
                searched = true;
                search(finder, u"D");
            });
        search(finder, u"C");
        // The overload that takes a token unsubscribes, so the handler plays no part in the edits
        // below.
        finder.SearchResults().CollectionChanged(token);
        ASSERT_TRUE(searched);
        // The inner search is the last one asked for; nothing of the outer follows it.
        EXPECT_EQ(notations(finder), notations(reference)) << static_cast<int>(trigger);
        EXPECT_EQ(describe_rules(finder), describe_rules(reference));
        EXPECT_EQ(finder.ChordNoteDegrees(), reference.ChordNoteDegrees());
        EXPECT_EQ(note_classes(finder), note_classes(reference)) << static_cast<int>(trigger);
        // And the finder carries on normally.
        finder.RemoveRule(0);
        reference.RemoveRule(0);
        EXPECT_EQ(notations(finder), notations(reference));
        // The reference serves the second trigger as well, so the root-position rule removed above
        // is put back at position 0.
        reference.InsertEmptyRule(0);
        reference.ChangeRule(0, ChordRuleChoice::Inversion);
        dynamic_cast<InversionChordRule&>(*reference.Rules()[0]).Inversion(InversionChoice::Root);
    }
}

// A handler of the first insertion that releases the collection, or makes and drops other
// finders with results of their own: the publication under way still completes, whole.
TEST_F(NotificationTest, AHandlerReleasingOrMakingFindersDuringAPublication) {
    ChordFinder reference;
    search(reference, u"C");
    // Copied before the loop, because the last of the calls searches with the reference itself and
    // replaces its results.
    const std::vector<std::string> expected = notations(reference);
    const std::function<void(ChordFinder&)> calls[] = {
        [](ChordFinder& f) { f.Terminate(); },
        [](ChordFinder&) {
            // This finder is destroyed when the handler returns, while the outer publication is
            // still going on.
            ChordFinder other;
            search(other, u"C13");
        },
        [&](ChordFinder&) { search(reference, u"E5"); },
    };
    for (const auto& call : calls) {
        ChordFinder finder;
        bool called = false;
        const event_token token = finder.SearchResults().CollectionChanged(
            [&](const NotifyCollectionChangedEventArgs& args) {
                if (args.Action() != Action::Add || called) return;
                called = true;
                call(finder);
            });
        search(finder, u"C");
        finder.SearchResults().CollectionChanged(token);
        ASSERT_TRUE(called);
        EXPECT_EQ(notations(finder), expected);
    }
}

TEST_F(NotificationTest, AHandlerRemovingTheRuleThatIsNotifying) {
    ChordFinder finder;
    search(finder, u"C");
    // Only the list holds the rule; the handler drops it while its setter is running.
    auto* rule = dynamic_cast<InversionChordRule*>(finder.Rules()[0].get());
    ASSERT_NE(rule, nullptr);
    rule->PropertyChanged(
        [&](ChordRule&, const PropertyChangedEventArgs&) { finder.RemoveRule(0); });
    std::string seen_by_next_handler;
    // This handler runs after the one that removed the rule. It still gets a valid sender, so the
    // rule must stay alive until all its handlers have been told.
    rule->PropertyChanged([&](ChordRule& sender, const PropertyChangedEventArgs&) {
        seen_by_next_handler = describe(sender);
    });
    // Once this returns the rule may be gone, so the checks below use only the saved text and the
    // finder, not the pointer.
    rule->Inversion(InversionChoice::Any);
    EXPECT_EQ(seen_by_next_handler, "Inversion:0");
    EXPECT_EQ(describe_rules(finder), (std::vector<std::string>{"SilentStrings:0"}));
    EXPECT_EQ(describe(*finder.GetRule(0)), "SilentStrings:0");
}

// Sets the rule's first property to the value it has; false for a rule without properties.
bool touch(ChordRule& rule) {
    if (auto* r = dynamic_cast<InversionChordRule*>(&rule)) {
        r->Inversion(r->Inversion());
    } else if (auto* r = dynamic_cast<SilentStringsChordRule*>(&rule)) {
        r->SilentStrings(r->SilentStrings());
    } else if (auto* r = dynamic_cast<NumberOfNotesChordRule*>(&rule)) {
        r->NumberOfNotes(r->NumberOfNotes());
    } else if (auto* r = dynamic_cast<TopNoteDegreeChordRule*>(&rule)) {
        r->TopNoteDegree(r->TopNoteDegree());
    } else if (auto* r = dynamic_cast<NotePitchChordRule*>(&rule)) {
        r->Pitch(r->Pitch());
    } else if (auto* r = dynamic_cast<NoteClassChordRule*>(&rule)) {
        r->Note(r->Note());
    } else if (auto* r = dynamic_cast<FretChordRule*>(&rule)) {
        r->Fret(r->Fret());
    } else {
        return false;
    }
    return true;
}

// A handler of Rules runs in the middle of a rule edit, when list and filters may be only partly
// updated. Each case calls back at that point, and the test then checks that both sides match and
// that each rule is subscribed once.
TEST_F(NotificationTest, RuleListHandlersCallingBackIntoTheFinder) {
    struct Case {
        const char* name;
        std::function<void(ChordFinder&)> call;
    };
    const Case cases[] = {
        {"Terminate", [](ChordFinder& f) { f.Terminate(); }},
        {"Search", [](ChordFinder& f) { search(f, u"G"); }},
        {"RemoveRule", [](ChordFinder& f) { f.RemoveRule(0); }},
        {"SetChordOrder", [](ChordFinder& f) { f.SetChordOrder(ChordOrder::ByEaseOfPlay); }},
    };
    for (const Case& c : cases) {
        for (const ChordRuleChoice kind :
             {ChordRuleChoice::NoBarre, static_cast<ChordRuleChoice>(40)}) {
            ChordFinder finder;
            search(finder, u"C");
            bool called = false;
            const event_token token =
                finder.Rules().CollectionChanged([&](const NotifyCollectionChangedEventArgs&) {
                    if (called) return;
                    called = true;
                    c.call(finder);
                });
            EXPECT_NO_THROW(finder.ChangeRule(1, kind)) << c.name;
            // ChangeRule with the unknown kind raises nothing on Rules, so in that round the
            // handler first runs here, during the insertion.
            EXPECT_NO_THROW(finder.InsertEmptyRule(0)) << c.name;
            finder.Rules().CollectionChanged(token);
            // The comparison with the filters is skipped after Terminate, and touching a rule is
            // then expected to publish nothing.
            const bool terminated = std::string(c.name) == "Terminate";
            ListRecorder published(finder.SearchResults());
            for (int i = 0; i < finder.Rules().Count(); ++i) {
                // Rules and filters still correspond, position by position.
                if (!terminated) {
                    const std::shared_ptr<ChordRule> filter_rule = finder.GetRule(i);
                    // Stops the test before the next line would dereference a null filter rule.
                    ASSERT_NE(filter_rule, nullptr) << c.name << " " << i;
                    EXPECT_EQ(describe(*filter_rule), describe(*finder.Rules()[i]))
                        << c.name << " " << i;
                }
                // And each rule is handled once per change (an unknown kind subscribes the
                // rule in place once more, by design).
                published.clear();
                if (kind != ChordRuleChoice::NoBarre || !touch(*finder.Rules()[i])) continue;
                // Exactly one reset is wanted: none would mean the subscription was lost, two that
                // the rule was subscribed again.
                EXPECT_EQ(published.resets(), terminated ? 0 : 1) << c.name << " " << i;
            }
            // One case leaves the shared order at ByEaseOfPlay, so it is set back before the next
            // finder is made.
            finder.SetChordOrder(ChordOrder::ByFret);
        }
    }
}

}  // namespace
