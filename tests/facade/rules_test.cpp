// Search rules: the rule classes (defaults, property names, equality, copies), the mapping of
// every rule value to its filter and back, and the finder's rule-list operations.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "facade_support.h"

namespace {

using namespace facade_test;

using RuleListTest = FacadeTest;

// Returns the new rule as a pointer to ChordRule, so rules of different classes fit in one table
// column. The concrete type is lost on the way, so a test that needs a setter of the class has to
// cast back.
template <class Rule, class... Args>
std::shared_ptr<ChordRule> rule(Args... args) {
    return std::make_shared<Rule>(args...);
}

// Compares each default through the text of describe, which gives the class and then its values.
// TopNotePitch:4,12, for example, is the comparison NotLowerThan, shown as 4, with pitch 12.
TEST(RuleClasses, KindsAndDefaults) {
    struct Case {
        ChordRuleChoice kind;
        std::string rule;  // as made by the constructor without arguments
    };
    const Case cases[] = {
        {ChordRuleChoice::Inversion, "Inversion:0"},
        {ChordRuleChoice::TopNoteClass, "TopNoteClass:-1"},
        {ChordRuleChoice::BassNoteClass, "BassNoteClass:-1"},
        {ChordRuleChoice::CompleteChord, "CompleteChord"},
        {ChordRuleChoice::SilentStrings, "SilentStrings:0"},
        {ChordRuleChoice::NumberOfNotes, "NumberOfNotes:1"},
        {ChordRuleChoice::NoBarre, "NoBarre"},
        {ChordRuleChoice::TopNoteDegree, "TopNoteDegree:1"},
        {ChordRuleChoice::TopNotePitch, "TopNotePitch:4,12"},
        {ChordRuleChoice::BassNotePitch, "BassNotePitch:4,12"},
        {ChordRuleChoice::StartFret, "StartFret:4,0"},
        {ChordRuleChoice::EndFret, "EndFret:4,0"},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<ChordRule> made = MakeRule(c.kind);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Kind(), c.kind);
        EXPECT_EQ(describe(*made), c.rule);
    }
    // MakeRule answers a value that names no kind with null instead of raising, so its result has
    // to be checked before use.
    EXPECT_EQ(MakeRule(static_cast<ChordRuleChoice>(12)), nullptr);
    EXPECT_EQ(MakeRule(static_cast<ChordRuleChoice>(-1)), nullptr);
    // The four base classes can be constructed but report no kind. ReplaceRules installs no rule
    // for them, as ValuesOutsideTheirRangeInstallNothing shows.
    EXPECT_EQ(ChordRule().Kind(), std::nullopt);
    EXPECT_EQ(NotePitchChordRule().Kind(), std::nullopt);
    EXPECT_EQ(NoteClassChordRule().Kind(), std::nullopt);
    EXPECT_EQ(FretChordRule().Kind(), std::nullopt);
    EXPECT_EQ(describe(TopNoteClassChordRule(7)), "TopNoteClass:7");  // a plain integer class
}

// Sets each property twice to the value it already has and expects two announcements. A setter
// that returned early on an equal value would leave the recorder empty, and one that stored
// something else would change the description.
TEST(RuleClasses, EverySetterAnnouncesItsPropertyEvenWhenUnchanged) {
    struct Case {
        std::shared_ptr<ChordRule> rule;
        std::function<void(ChordRule&)> set;  // sets the value the rule already has
        std::string name;
    };
    // Builds a function that casts a ChordRule to the class named by the type of the pointer
    // argument. The pointer is a type tag and is not dereferenced, so null will do. The cast is to
    // a reference, so a table row that pairs a rule with the wrong setter throws std::bad_cast.
    auto as = [](auto* tag) {
        using Rule = std::remove_pointer_t<decltype(tag)>;
        return [](ChordRule& r) -> Rule& { return dynamic_cast<Rule&>(r); };
    };
    const auto inv = as(static_cast<InversionChordRule*>(nullptr));
    const auto silent = as(static_cast<SilentStringsChordRule*>(nullptr));
    const auto notes = as(static_cast<NumberOfNotesChordRule*>(nullptr));
    const auto degree = as(static_cast<TopNoteDegreeChordRule*>(nullptr));
    // These last three cast to the shared base classes, because the setters of pitch, note and
    // fret rules are reached there. One function so serves both the top and the bass rule, or both
    // the start and the end fret.
    const auto pitch = as(static_cast<NotePitchChordRule*>(nullptr));
    const auto note = as(static_cast<NoteClassChordRule*>(nullptr));
    const auto fret = as(static_cast<FretChordRule*>(nullptr));
    // The setters capture the cast functions above by reference, so those must stay in scope for
    // as long as the table is used.
    const Case cases[] = {
        {rule<InversionChordRule>(), [&](ChordRule& r) { inv(r).Inversion(InversionChoice::Any); },
         "Inversion"},
        {rule<SilentStringsChordRule>(),
         [&](ChordRule& r) {
             silent(r).SilentStrings(SilentStringsChoice::BetweenForefingerAndThumb);
         },
         "SilentStrings"},
        {rule<NumberOfNotesChordRule>(),
         [&](ChordRule& r) { notes(r).NumberOfNotes(NumberOfNotesChoice::Four); }, "NumberOfNotes"},
        {rule<TopNoteDegreeChordRule>(), [&](ChordRule& r) { degree(r).TopNoteDegree(1); },
         "TopNoteDegree"},
        {rule<TopNotePitchChordRule>(),
         [&](ChordRule& r) { pitch(r).PitchComparison(PitchComparisonChoice::NotLowerThan); },
         "PitchComparison"},
        {rule<BassNotePitchChordRule>(), [&](ChordRule& r) { pitch(r).Pitch(12); }, "Pitch"},
        {rule<TopNoteClassChordRule>(), [&](ChordRule& r) { note(r).Note(NoteClassChoice::Any); },
         "Note"},
        {rule<BassNoteClassChordRule>(), [&](ChordRule& r) { note(r).Note(NoteClassChoice::Any); },
         "Note"},
        {rule<StartFretChordRule>(),
         [&](ChordRule& r) { fret(r).FretComparison(FretComparisonChoice::NotLessThan); },
         "FretComparison"},
        {rule<EndFretChordRule>(), [&](ChordRule& r) { fret(r).Fret(0); }, "Fret"},
    };
    for (const Case& c : cases) {
        const std::string before = describe(*c.rule);
        // The recorder is attached after the rule is built, so it sees just the two calls below.
        PropertyRecorder recorder(c.rule);
        c.set(*c.rule);
        c.set(*c.rule);
        EXPECT_EQ(recorder.names, (std::vector<std::string>{c.name, c.name})) << before;
        EXPECT_EQ(describe(*c.rule), before);
    }
    // No setter checks its value.
    TopNoteDegreeChordRule any_degree;
    // The value is stored as given. Ranges matter later, when a rule is turned into a filter:
    // there a degree such as 2 installs nothing.
    any_degree.TopNoteDegree(-40);
    EXPECT_EQ(any_degree.TopNoteDegree(), -40);
}

// Equality needs the same class as well as the same values. Pairs of different classes with equal
// values, such as top and bass note class 4, must differ, and some stand in the table in both
// orders, so that a base compared with its derived class is tested from either side.
TEST(RuleClasses, Equality) {
    struct Case {
        std::shared_ptr<ChordRule> a;
        std::shared_ptr<ChordRule> b;
        bool equal;
    };
    // Kept in variables so that the very same object can stand on both sides of a row. Calling
    // rule twice would give two objects, which for these bases are unequal.
    const auto plain = rule<ChordRule>();
    const auto pitch_base = rule<NotePitchChordRule>();
    const auto fret_base = rule<FretChordRule>();
    const Case cases[] = {
        {rule<InversionChordRule>(), rule<InversionChordRule>(InversionChoice::Any), true},
        {rule<InversionChordRule>(InversionChoice::First),
         rule<InversionChordRule>(InversionChoice::Second), false},
        {rule<TopNoteClassChordRule>(4), rule<TopNoteClassChordRule>(4), true},
        {rule<TopNoteClassChordRule>(4), rule<TopNoteClassChordRule>(5), false},
        {rule<TopNoteClassChordRule>(4), rule<BassNoteClassChordRule>(4), false},
        {rule<BassNoteClassChordRule>(4), rule<TopNoteClassChordRule>(4), false},
        {rule<NoteClassChordRule>(4), rule<NoteClassChordRule>(4), true},
        {rule<NoteClassChordRule>(4), rule<TopNoteClassChordRule>(4), false},
        {rule<TopNoteClassChordRule>(4), rule<NoteClassChordRule>(4), false},
        {rule<SilentStringsChordRule>(),
         rule<SilentStringsChordRule>(SilentStringsChoice::NotBetweenFingers), false},
        {rule<NumberOfNotesChordRule>(NumberOfNotesChoice::Four), rule<NumberOfNotesChordRule>(),
         true},
        {rule<TopNoteDegreeChordRule>(3), rule<TopNoteDegreeChordRule>(3), true},
        {rule<TopNoteDegreeChordRule>(3), rule<TopNoteDegreeChordRule>(5), false},
        {rule<TopNotePitchChordRule>(PitchComparisonChoice::Is, 40),
         rule<TopNotePitchChordRule>(PitchComparisonChoice::Is, 40), true},
        {rule<TopNotePitchChordRule>(PitchComparisonChoice::Is, 40),
         rule<TopNotePitchChordRule>(PitchComparisonChoice::Is, 41), false},
        {rule<TopNotePitchChordRule>(PitchComparisonChoice::Is, 40),
         rule<TopNotePitchChordRule>(PitchComparisonChoice::LowerThan, 40), false},
        {rule<TopNotePitchChordRule>(PitchComparisonChoice::Is, 40),
         rule<BassNotePitchChordRule>(PitchComparisonChoice::Is, 40), false},
        {rule<BassNotePitchChordRule>(), rule<BassNotePitchChordRule>(), true},
        {rule<StartFretChordRule>(FretComparisonChoice::Is, 3),
         rule<StartFretChordRule>(FretComparisonChoice::Is, 3), true},
        {rule<StartFretChordRule>(FretComparisonChoice::Is, 3),
         rule<EndFretChordRule>(FretComparisonChoice::Is, 3), false},
        {rule<EndFretChordRule>(FretComparisonChoice::Is, 3),
         rule<EndFretChordRule>(FretComparisonChoice::GreaterThan, 3), false},
        {rule<CompleteChordRule>(), rule<CompleteChordRule>(), true},
        {rule<NoBarreChordRule>(), rule<NoBarreChordRule>(), true},
        {rule<NoBarreChordRule>(), rule<CompleteChordRule>(), false},
        {rule<InversionChordRule>(), rule<ChordRule>(), false},
        // The bases that install nothing equal only themselves.
        {plain, plain, true},
        {rule<ChordRule>(), rule<ChordRule>(), false},
        {pitch_base, pitch_base, true},
        {rule<NotePitchChordRule>(), rule<NotePitchChordRule>(), false},
        {fret_base, fret_base, true},
        {rule<FretChordRule>(), rule<FretChordRule>(), false},
    };
    for (const Case& c : cases) {
        // The method and the operator are checked separately, since callers may use either and
        // they must agree.
        EXPECT_EQ(c.a->Equals(*c.b), c.equal) << describe(*c.a) << " vs " << describe(*c.b);
        EXPECT_EQ(*c.a == *c.b, c.equal) << describe(*c.a) << " vs " << describe(*c.b);
    }
}

// Covers both ways of copying, the copy constructor and Clone. The recorder watches the original
// throughout, so its empty list at the end shows that changing a copy does not reach the
// original's subscribers.
TEST(RuleClasses, CopiesHaveTheValuesAndNoSubscribers) {
    const auto original = std::make_shared<StartFretChordRule>(FretComparisonChoice::Is, 5);
    PropertyRecorder recorder(original);
    StartFretChordRule copy = *original;
    EXPECT_TRUE(copy.Equals(*original));
    copy.Fret(7);
    const std::shared_ptr<ChordRule> clone = original->Clone();
    // The 2 is the comparison Is and the 5 is the fret. The clone is taken after the copy moved to
    // fret 7, so it also shows that the copy does not share its values with the original.
    EXPECT_EQ(describe(*clone), "StartFret:2,5");
    EXPECT_NE(clone.get(), original.get());
    // Clone hands out a ChordRule pointer. The reference cast would throw if the clone had lost
    // its concrete class.
    dynamic_cast<StartFretChordRule&>(*clone).Fret(9);
    EXPECT_TRUE(recorder.names.empty());
    EXPECT_EQ(original->Fret(), 5);
}

// ---- Rule to filter and back ----

struct MappingCase {
    std::shared_ptr<ChordRule> rule;
    // What every fingering the rule's filter keeps must satisfy; C7 (C E G B♭) is searched.
    std::function<bool(const GuitarChord&)> keeps;
    // Whether the filter leaves at least one C7 fingering. Without this a filter that rejects
    // everything would pass, because the check of keeps runs over the fingerings that remain.
    bool some_kept;
};

// Pitch classes count from C as 0, so E is 4, G is 7 and B flat is 10. For example, pitch 40 is an
// E: 40 % 12 = 4.
bool has_class(const GuitarChord& chord, int pitch_class) {
    for (const GuitarChordNote& note : chord.Notes()) {
        if (note.Pitch() % 12 == pitch_class) return true;
    }
    return false;
}

// The highest fret among the sounding notes, or 0 if they are all open or there are none.
int end_fret(const GuitarChord& chord) {
    int end = 0;
    for (const GuitarChordNote& note : chord.Notes()) end = std::max(end, note.Fret());
    return end;
}

// Pairs each rule with a predicate worked out from the notes of a result, independently of the
// filter. The numbers fit C7 only: its classes 0, 4, 7 and 10 are the expected basses of root
// position and the three inversions, and the expected top notes for degrees 1, 3, 5 and 7. A
// different chord would need new numbers.
std::vector<MappingCase> mapping_cases() {
    using P = PitchComparisonChoice;
    using F = FretComparisonChoice;
    auto any = [](const GuitarChord&) { return true; };
    // The returned closure holds its own copy of c, because it is called after this function has
    // returned. A reference to the parameter would dangle.
    auto bass_class = [](int c) {
        return [c](const GuitarChord& g) { return bass_pitch(g) % 12 == c; };
    };
    auto top_class = [](int c) {
        return [c](const GuitarChord& g) { return top_pitch(g) % 12 == c; };
    };
    std::vector<MappingCase> cases = {
        {rule<InversionChordRule>(InversionChoice::Any), any, true},
        {rule<InversionChordRule>(InversionChoice::Root), bass_class(0), true},
        {rule<InversionChordRule>(InversionChoice::First), bass_class(4), true},
        {rule<InversionChordRule>(InversionChoice::Second), bass_class(7), true},
        {rule<InversionChordRule>(InversionChoice::Third), bass_class(10), true},
        {rule<CompleteChordRule>(),
         [](const GuitarChord& g) {
             // The fifth, class 7, is not asked for, so a C7 fingering without a G may still count
             // as complete.
             return has_class(g, 0) && has_class(g, 4) && has_class(g, 10);
         },
         true},
        {rule<SilentStringsChordRule>(SilentStringsChoice::BetweenForefingerAndThumb), any, true},
        {rule<SilentStringsChordRule>(SilentStringsChoice::NotBetweenFingers),
         [](const GuitarChord& g) {  // the sounding strings are adjacent
             // Start values beyond any string number, so that the first note replaces both.
             int low = 99;
             int high = -1;
             for (const GuitarChordNote& note : g.Notes()) {
                 low = std::min(low, note.GuitarString());
                 high = std::max(high, note.GuitarString());
             }
             // With one note per string, the strings are adjacent exactly when their range is as
             // long as the note count. Strings 1 to 4 give 4 - 1 + 1 = 4 for four notes; strings
             // 0, 2, 3 and 4 give 5 for four notes, a gap.
             return high - low + 1 == static_cast<int>(g.Notes().size());
         },
         true},
        {rule<NumberOfNotesChordRule>(NumberOfNotesChoice::NotLessThanFive),
         [](const GuitarChord& g) { return g.Notes().size() >= 5; }, true},
        {rule<NumberOfNotesChordRule>(NumberOfNotesChoice::Four),
         [](const GuitarChord& g) { return g.Notes().size() == 4; }, true},
        {rule<NoBarreChordRule>(), [](const GuitarChord& g) { return !g.HasBarre(); }, true},
        {rule<TopNoteDegreeChordRule>(1), top_class(0), true},
        {rule<TopNoteDegreeChordRule>(3), top_class(4), true},
        {rule<TopNoteDegreeChordRule>(5), top_class(7), true},
        {rule<TopNoteDegreeChordRule>(7), top_class(10), true},
        {rule<TopNoteDegreeChordRule>(9), any, false},  // C7 has no ninth
        {rule<TopNoteDegreeChordRule>(11), any, false},
        {rule<TopNoteDegreeChordRule>(13), any, false},
        {rule<TopNoteClassChordRule>(-1), any, true},
        {rule<TopNoteClassChordRule>(4), top_class(4), true},
        {rule<BassNoteClassChordRule>(-1), any, true},
        {rule<BassNoteClassChordRule>(7), bass_class(7), true},
    };
    // Pairs each comparison with the standard function object of the same meaning, called with the
    // chord's pitch on the left and the rule's pitch on the right. Swapping the arguments would
    // turn the four inequalities round.
    const std::pair<P, std::function<bool(int, int)>> pitch_modes[] = {
        {P::LowerThan, std::less<int>()},           {P::Is, std::equal_to<int>()},
        {P::NotHigherThan, std::less_equal<int>()}, {P::NotLowerThan, std::greater_equal<int>()},
        {P::HigherThan, std::greater<int>()},
    };
    for (const auto& mode_cmp : pitch_modes) {
        const auto mode = mode_cmp.first;
        const auto cmp = mode_cmp.second;  // a copy: clang 14 cannot capture a binding
        // The limits are an E for the top note and a C for the bass, both chord tones of C7, so
        // that Is can match. Each mode is expected to keep something, so a new limit needs
        // fingerings below, on and above it.
        cases.push_back({rule<TopNotePitchChordRule>(mode, 64),
                         [cmp](const GuitarChord& g) { return cmp(top_pitch(g), 64); }, true});
        cases.push_back({rule<BassNotePitchChordRule>(mode, 48),
                         [cmp](const GuitarChord& g) { return cmp(bass_pitch(g), 48); }, true});
    }
    const std::pair<F, std::function<bool(int, int)>> fret_modes[] = {
        {F::LessThan, std::less<int>()},
        {F::Is, std::equal_to<int>()},
        {F::NotGreaterThan, std::less_equal<int>()},
        {F::NotLessThan, std::greater_equal<int>()},
        {F::GreaterThan, std::greater<int>()},
    };
    for (const auto& mode_cmp : fret_modes) {
        const auto mode = mode_cmp.first;
        const auto cmp = mode_cmp.second;  // a copy: clang 14 cannot capture a binding
        // The start fret of a search result counts open strings: it is 0 as soon as one string
        // sounds open. The end fret is taken from the notes by end_fret.
        cases.push_back({rule<StartFretChordRule>(mode, 3),
                         [cmp](const GuitarChord& g) { return cmp(g.StartFret(), 3); }, true});
        cases.push_back({rule<EndFretChordRule>(mode, 3),
                         [cmp](const GuitarChord& g) { return cmp(end_fret(g), 3); }, true});
    }
    return cases;
}

// Sends each rule through ReplaceRules and reads it back in two ways. Rules() holds the rule
// objects, while GetRule describes the filter in force, so an error in either direction of the
// mapping shows up as a difference from the given rule.
TEST_F(RuleListTest, EveryRuleValueMapsToItsFilterAndBack) {
    ChordFinder finder;
    search(finder, u"C7");
    const ChordFinder::RuleList none;
    // A search installs default rules of its own. The empty list removes them, so that the count
    // below is that of the unfiltered candidates and an upper bound for each rule alone.
    finder.ReplaceRules(&none);
    const int all = finder.SearchResults().Count();
    for (const MappingCase& c : mapping_cases()) {
        const std::string name = describe(*c.rule);
        const ChordFinder::RuleList given{c.rule};
        finder.ReplaceRules(&given);
        // Fatal on failure, because the lines below index the first rule.
        ASSERT_EQ(finder.Rules().Count(), 1) << name;
        EXPECT_TRUE(finder.Rules()[0]->Equals(*c.rule))
            << name << " became " << describe(*finder.Rules()[0]);
        EXPECT_NE(finder.Rules()[0], c.rule) << name << ": the given object is not kept";
        const std::shared_ptr<ChordRule> back = finder.GetRule(0);
        ASSERT_NE(back, nullptr) << name;
        EXPECT_EQ(describe(*back), name);
        // The rule read back is an object of its own, not the one in the list, which is why its
        // values are compared through the text.
        EXPECT_NE(back, finder.Rules()[0]);
        // Compared in both directions: a rule marked false, such as a top ninth on C7, must leave
        // nothing at all.
        EXPECT_EQ(c.some_kept, finder.SearchResults().Count() > 0) << name;
        EXPECT_LE(finder.SearchResults().Count(), all) << name;
        for (const GuitarChord& chord : finder.SearchResults()) {
            EXPECT_TRUE(c.keeps(chord)) << name << " kept " << to_utf8(chord.TextNotation());
        }
    }
}

// A rule that cannot be turned into a filter is dropped without an error. The cases are values
// outside an enumeration, degrees that are not offered such as 2 and 0, and the base classes
// without a kind.
TEST_F(RuleListTest, ValuesOutsideTheirRangeInstallNothing) {
    const std::shared_ptr<ChordRule> cases[] = {
        rule<InversionChordRule>(static_cast<InversionChoice>(5)),
        rule<SilentStringsChordRule>(static_cast<SilentStringsChoice>(2)),
        rule<NumberOfNotesChordRule>(static_cast<NumberOfNotesChoice>(-1)),
        rule<TopNoteDegreeChordRule>(2),
        rule<TopNoteDegreeChordRule>(0),
        rule<ChordRule>(),
        rule<NotePitchChordRule>(),
        rule<NoteClassChordRule>(4),
        rule<FretChordRule>(),
    };
    ChordFinder finder;
    search(finder, u"C");
    const ChordFinder::RuleList none;
    finder.ReplaceRules(&none);
    // A copy of the records, taken before the loop, since each ReplaceRules publishes into the
    // same list.
    const std::vector<GuitarChord> unfiltered = results(finder);
    for (const std::shared_ptr<ChordRule>& r : cases) {
        const ChordFinder::RuleList given{r};
        finder.ReplaceRules(&given);
        EXPECT_EQ(finder.Rules().Count(), 0) << describe(*r);
        EXPECT_EQ(results(finder), unfiltered) << describe(*r);
    }
}

// Shows what happens when an installed rule is set to a value that has no filter. The rule object
// takes the value, the filter stays at the last valid one, and the results are published again
// although they are the same.
TEST_F(RuleListTest, AnOutOfRangeValueKeepsTheFilterButRepublishes) {
    ChordFinder finder;
    search(finder, u"C");
    finder.ChangeRule(0, ChordRuleChoice::TopNoteDegree);
    const std::vector<GuitarChord> before = results(finder);
    ListRecorder published(finder.SearchResults());
    // The object has to come from Rules(), because those are the ones the finder listens to.
    auto& degree = dynamic_cast<TopNoteDegreeChordRule&>(*finder.Rules()[0]);
    degree.TopNoteDegree(2);
    EXPECT_EQ(published.changes, publication(static_cast<int>(before.size())));
    // The two views now disagree on purpose: the filter still asks for degree 1 while the rule
    // object says 2.
    EXPECT_EQ(describe(*finder.GetRule(0)), "TopNoteDegree:1");
    EXPECT_EQ(describe(*finder.Rules()[0]), "TopNoteDegree:2");
    EXPECT_EQ(results(finder), before);

    finder.ChangeRule(1, ChordRuleChoice::Inversion);
    dynamic_cast<InversionChordRule&>(*finder.Rules()[1]).Inversion(InversionChoice::First);
    const std::vector<GuitarChord> first_inversion = results(finder);
    dynamic_cast<InversionChordRule&>(*finder.Rules()[1])
        .Inversion(static_cast<InversionChoice>(9));
    // Inversion 2 is First, set just before. Unlike degree 1 above, it is not the default of its
    // kind, so this tells keeping the last valid value apart from falling back to the default.
    EXPECT_EQ(describe(*finder.GetRule(1)), "Inversion:2");
    EXPECT_EQ(results(finder), first_inversion);
}

// An empty rule is an inversion rule set to Any. It accepts every fingering, so inserting it
// changes the rule list but publishes no results.
TEST_F(RuleListTest, InsertEmptyRule) {
    ChordFinder finder;
    search(finder, u"C");
    // The rules a first search installs: root position, and the default for silent strings.
    // Several tests below rely on these two and on their order.
    ASSERT_EQ(describe_rules(finder), (std::vector<std::string>{"Inversion:1", "SilentStrings:0"}));
    const std::vector<GuitarChord> before = results(finder);
    ListRecorder published(finder.SearchResults());
    ListRecorder rules(finder.Rules());
    finder.InsertEmptyRule(0);
    EXPECT_EQ(describe_rules(finder),
              (std::vector<std::string>{"Inversion:0", "Inversion:1", "SilentStrings:0"}));
    // Inserting at the front moves the old rules from 0 and 1 to 1 and 2. Their filters have to
    // move along, or the two descriptions would differ at some index.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(describe(*finder.GetRule(i)), describe(*finder.Rules()[i]));
    EXPECT_EQ(rules.changes, (std::vector<Change>{{NotifyCollectionChangedAction::Add, 0}}));
    EXPECT_TRUE(published.changes.empty());
    EXPECT_EQ(results(finder), before);
    // At the end of the list too.
    finder.InsertEmptyRule(3);
    // An index equal to the count appends. The list had three rules, so 3 was valid here and 4
    // would not have been.
    EXPECT_EQ(describe(*finder.GetRule(3)), "Inversion:0");
    EXPECT_EQ(rules.changes.back(), (Change{NotifyCollectionChangedAction::Add, 3}));
}

// Changing the kind puts a new rule object with the defaults of that kind at the index, along with
// its filter. Values of the old rule are not carried over.
TEST_F(RuleListTest, ChangeRuleInstallsADefaultRuleOfTheKind) {
    ChordFinder finder;
    search(finder, u"C");
    // Holding the old rule keeps it alive, so the new one cannot be given the same address and the
    // comparison of the pointers below is meaningful.
    const std::shared_ptr<ChordRule> old = finder.Rules()[0];
    finder.ChangeRule(0, ChordRuleChoice::TopNotePitch);
    EXPECT_EQ(describe_rules(finder),
              (std::vector<std::string>{"TopNotePitch:4,12", "SilentStrings:0"}));
    EXPECT_NE(finder.Rules()[0], old);
    EXPECT_EQ(describe(*finder.GetRule(0)), "TopNotePitch:4,12");
    auto& top = dynamic_cast<TopNotePitchChordRule&>(*finder.Rules()[0]);
    // A setter on the installed rule goes straight through to the filter and the results, without
    // a new search.
    top.Pitch(64);
    EXPECT_EQ(describe(*finder.GetRule(0)), "TopNotePitch:4,64");
    ASSERT_GT(finder.SearchResults().Count(), 0);
    for (const GuitarChord& chord : finder.SearchResults()) EXPECT_GE(top_pitch(chord), 64);

    // A top-note-class rule starts at Any and accepts every fingering.
    finder.RemoveRule(0);
    // The reference list for the rule added next: the pitch rule is gone, but the silent-strings
    // rule still applies.
    const std::vector<GuitarChord> unfiltered = results(finder);
    finder.InsertEmptyRule(0);
    finder.ChangeRule(0, ChordRuleChoice::TopNoteClass);
    EXPECT_EQ(describe(*finder.GetRule(0)), "TopNoteClass:-1");
    EXPECT_EQ(results(finder), unfiltered);
}

// A change has to be matched to its filter by the rule object, not by its value. The second rule
// goes from NotHigherThan 67 to NotLowerThan 67 and then to NotLowerThan 60, at which point it
// equals the first.
TEST_F(RuleListTest, ChangingTheSecondOfTwoEqualKindRulesLeavesTheFirst) {
    ChordFinder finder;
    search(finder, u"C");
    const ChordFinder::RuleList given{
        rule<TopNotePitchChordRule>(PitchComparisonChoice::NotLowerThan, 60),
        rule<TopNotePitchChordRule>(PitchComparisonChoice::NotHigherThan, 67)};
    finder.ReplaceRules(&given);
    auto& second = dynamic_cast<TopNotePitchChordRule&>(*finder.Rules()[1]);
    second.PitchComparison(PitchComparisonChoice::NotLowerThan);
    second.Pitch(60);
    EXPECT_EQ(describe(*finder.GetRule(0)), "TopNotePitch:4,60");
    EXPECT_EQ(describe(*finder.GetRule(1)), "TopNotePitch:4,60");
    // The decisive step: both rules were equal until now, so a lookup by equality would find index
    // 0 and change the wrong filter.
    second.Pitch(62);
    EXPECT_EQ(describe(*finder.GetRule(0)), "TopNotePitch:4,60");
    EXPECT_EQ(describe(*finder.GetRule(1)), "TopNotePitch:4,62");
}

TEST_F(RuleListTest, RemoveRule) {
    ChordFinder finder;
    search(finder, u"C");
    const int root_position = finder.SearchResults().Count();
    finder.RemoveRule(0);
    EXPECT_EQ(describe_rules(finder), (std::vector<std::string>{"SilentStrings:0"}));
    // The filter has moved down to index 0 together with its rule.
    EXPECT_EQ(describe(*finder.GetRule(0)), "SilentStrings:0");
    EXPECT_GT(finder.SearchResults().Count(), root_position);  // inversions are back
    finder.RemoveRule(0);
    EXPECT_EQ(finder.Rules().Count(), 0);
}

TEST_F(RuleListTest, ReplaceRulesWithAnEmptyListKeepsEveryCandidateInOrder) {
    ChordFinder finder;
    search(finder, u"C");
    const int filtered = finder.SearchResults().Count();
    const ChordFinder::RuleList none;
    finder.ReplaceRules(&none);
    EXPECT_EQ(finder.Rules().Count(), 0);
    EXPECT_GT(finder.SearchResults().Count(), filtered);
    const std::vector<GuitarChord> all = results(finder);
    // Without rules the candidates come in ascending start fret. Ties are allowed, since is_sorted
    // fails only where a later element is smaller than the one before it.
    EXPECT_TRUE(std::is_sorted(
        all.begin(), all.end(),
        [](const GuitarChord& a, const GuitarChord& b) { return a.StartFret() < b.StartFret(); }));
    // Nothing filters now: a new position filters nothing until it gets a rule.
    finder.InsertEmptyRule(0);
    EXPECT_EQ(results(finder), all);
}

// A rule without a kind is left out of Rules(), yet its filter position stays. Here rules 0 and 1
// stand beside filters 0, 1 and 2, with filter 1 empty, so indexes given to GetRule are off by one
// after the gap.
TEST_F(RuleListTest, ReplaceRulesWithAPlainRuleLeavesAnEmptyPosition) {
    ChordFinder finder;
    search(finder, u"C7");
    const ChordFinder::RuleList given{rule<NoBarreChordRule>(), rule<ChordRule>(),
                                      rule<CompleteChordRule>()};
    finder.ReplaceRules(&given);
    EXPECT_EQ(describe_rules(finder), (std::vector<std::string>{"NoBarre", "CompleteChord"}));
    EXPECT_EQ(describe(*finder.GetRule(0)), "NoBarre");
    EXPECT_EQ(finder.GetRule(1), nullptr);  // rule 1 stands for filter 2 until the next search
    ASSERT_GT(finder.SearchResults().Count(), 0);
    // Both real rules must still filter: the complete-chord one works from filter 2 although the
    // rule list shows it at index 1.
    for (const GuitarChord& chord : finder.SearchResults()) {
        EXPECT_FALSE(chord.HasBarre()) << to_utf8(chord.TextNotation());
        EXPECT_TRUE(has_class(chord, 0) && has_class(chord, 4) && has_class(chord, 10))
            << to_utf8(chord.TextNotation());
    }
    const std::vector<GuitarChord> filtered = results(finder);
    // The next search drops the empty position, and rules and filters correspond again.
    finder.Search();
    EXPECT_EQ(describe_rules(finder), (std::vector<std::string>{"NoBarre", "CompleteChord"}));
    EXPECT_EQ(describe(*finder.GetRule(1)), "CompleteChord");
    EXPECT_EQ(results(finder), filtered);
}

// Null and an empty list are different requests: null leaves rules and results alone, while an
// empty list removes all rules. Before the first search there is no collection to filter, so even
// a valid list has no effect.
TEST_F(RuleListTest, ReplaceRulesWithoutACollectionOrAListDoesNothing) {
    ChordFinder finder;
    ListRecorder rules(finder.Rules());
    ListRecorder published(finder.SearchResults());
    const ChordFinder::RuleList given{rule<NoBarreChordRule>()};
    finder.ReplaceRules(&given);  // before the first search
    EXPECT_EQ(finder.Rules().Count(), 0);
    search(finder, u"C");
    // The search has filled both lists and was recorded doing so. Clearing leaves just what the
    // null call might cause.
    rules.clear();
    published.clear();
    finder.ReplaceRules(nullptr);
    EXPECT_EQ(describe_rules(finder), (std::vector<std::string>{"Inversion:1", "SilentStrings:0"}));
    EXPECT_TRUE(rules.changes.empty());
    EXPECT_TRUE(published.changes.empty());
}

// ReplaceRules installs copies, so the caller may go on changing the rules it passed in without
// touching the search. Changes meant for the search have to be made on the objects in Rules().
TEST_F(RuleListTest, GivenRulesAreNeverSubscribed) {
    ChordFinder finder;
    search(finder, u"C");
    const auto given_rule = std::make_shared<StartFretChordRule>(FretComparisonChoice::Is, 0);
    const ChordFinder::RuleList given{given_rule};
    finder.ReplaceRules(&given);
    const std::vector<GuitarChord> before = results(finder);
    ListRecorder published(finder.SearchResults());
    given_rule->Fret(5);
    EXPECT_TRUE(published.changes.empty());
    // Still the comparison Is, shown as 2, with the original fret 0 and not the 5 set on the
    // caller's object.
    EXPECT_EQ(describe(*finder.GetRule(0)), "StartFret:2,0");
}

// With a collection present, a bad index throws std::out_of_range before anything is altered.
// Rules, filters, notifications and results are checked separately, so a partial change would be
// noticed.
TEST_F(RuleListTest, IndexesOutsideTheListRaiseAndChangeNothing) {
    ChordFinder finder;
    search(finder, u"C");
    const std::vector<GuitarChord> before = results(finder);
    ListRecorder rules(finder.Rules());
    ListRecorder published(finder.SearchResults());
    // This is 2 after the search. For the other calls n is the first index too high, but
    // InsertEmptyRule accepts n as the end of the list, so its first bad index is n + 1.
    const int n = finder.Rules().Count();
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"GetRule(-1)", [&] { finder.GetRule(-1); }},
        {"GetRule(n)", [&] { finder.GetRule(n); }},
        {"ChangeRule(-1)", [&] { finder.ChangeRule(-1, ChordRuleChoice::NoBarre); }},
        {"ChangeRule(n)", [&] { finder.ChangeRule(n, ChordRuleChoice::NoBarre); }},
        {"RemoveRule(-1)", [&] { finder.RemoveRule(-1); }},
        {"RemoveRule(n)", [&] { finder.RemoveRule(n); }},
        {"InsertEmptyRule(-1)", [&] { finder.InsertEmptyRule(-1); }},
        {"InsertEmptyRule(n + 1)", [&] { finder.InsertEmptyRule(n + 1); }},
    };
    for (const auto& [name, call] : cases) {
        EXPECT_THROW(call(), std::out_of_range) << name;
        EXPECT_EQ(describe_rules(finder),
                  (std::vector<std::string>{"Inversion:1", "SilentStrings:0"}))
            << name;
        // Rules() alone could hide a filter that was changed before the throw, so the filters are
        // read back as well.
        EXPECT_EQ(describe(*finder.GetRule(0)), "Inversion:1") << name;
        EXPECT_EQ(describe(*finder.GetRule(1)), "SilentStrings:0") << name;
    }
    EXPECT_TRUE(rules.changes.empty());
    EXPECT_TRUE(published.changes.empty());
    EXPECT_EQ(results(finder), before);
}

// Without a collection, before the first search or after Terminate, the rule operations do nothing
// and GetRule gives null. This takes precedence over the index check: index 0 does not raise even
// while the rule list is empty.
TEST_F(RuleListTest, RuleOperationsNeedACollection) {
    ChordFinder finder;
    ListRecorder rules(finder.Rules());
    ListRecorder published(finder.SearchResults());
    auto all_ops = [&] {
        EXPECT_EQ(finder.GetRule(0), nullptr);
        finder.InsertEmptyRule(0);
        finder.ChangeRule(0, ChordRuleChoice::NoBarre);
        finder.RemoveRule(0);
    };
    all_ops();  // fresh
    EXPECT_EQ(finder.Rules().Count(), 0);
    EXPECT_TRUE(rules.changes.empty());

    search(finder, u"C");
    const std::vector<GuitarChord> before = results(finder);
    finder.Terminate();
    // Drops what the search and Terminate announced, so that the checks at the end cover just the
    // calls below.
    rules.clear();
    published.clear();
    all_ops();  // terminated
    // The rule objects stay in the list after Terminate and can still be set, but no longer lead
    // to a new publication.
    dynamic_cast<InversionChordRule&>(*finder.Rules()[0]).Inversion(InversionChoice::Any);
    EXPECT_TRUE(rules.changes.empty());
    EXPECT_TRUE(published.changes.empty());
    EXPECT_EQ(results(finder), before);
}

}  // namespace

namespace {

using NoBarreTest = facade_test::FacadeTest;

// No barre as the diagram shows the hand: neither the model's main barre nor a finger laid
// across two strings, such as the index of the small F, xx3211.
TEST_F(NoBarreTest, LeavesNoFingerAcrossStrings) {
    using namespace facade_test;
    // Rules are replaced as a whole for each chord, so the default root-position rule is gone too
    // and inversions are checked as well.
    ChordFinder finder;
    for (const char16_t* chord : {u"F", u"C", u"B\u266Dm7"}) {
        finder.ChordSpec(chord);
        finder.Search();
        const ChordFinder::RuleList rules{std::make_shared<NoBarreChordRule>()};
        finder.ReplaceRules(&rules);
        // The chord must keep some fingerings without a barre, otherwise the loop below would
        // check nothing.
        ASSERT_GT(finder.SearchResults().Count(), 0) << to_utf8(chord);
        for (const GuitarChord& result : finder.SearchResults()) {
            // Both checks are needed: the main barre fields can be empty while Barres() still
            // lists a finger laid over several strings, as for the typed fingering xx0211, where
            // the index holds strings 4 and 5 at fret 1.
            EXPECT_EQ(result.BarreFret(), 0) << to_utf8(result.TextNotation());
            EXPECT_TRUE(result.Barres().empty()) << to_utf8(result.TextNotation());
            // The small F named above, in the notation of the records. Strings 4 and 5 are both at
            // fret 1 under the index, and the text marks no barre.
            EXPECT_NE(result.TextNotation(), u"[X X 3R 2 1 1]");
        }
    }
}

}  // namespace
