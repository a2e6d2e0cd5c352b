// Chord search: reading the chord text, what a search leaves in the finder, saved searches,
// the shared result order and the shared instrument.
#include <optional>
#include <string>
#include <vector>

#include "facade_support.h"

namespace {

using namespace facade_test;

using SearchTest = FacadeTest;

// Everything a failed search must leave as it was.
struct Snapshot {
    // Everything is copied by value, so the snapshot stays put while the finder moves on. The
    // copied shared pointers also keep the rule objects alive, so a new rule cannot turn up at an
    // old address and pass for the same one.
    explicit Snapshot(const ChordFinder& f)
        : results(facade_test::results(f)),
          rules(f.Rules().begin(), f.Rules().end()),
          rule_values(describe_rules(f)),
          degrees(f.ChordNoteDegrees()),
          classes(note_classes(f)),
          chord_text(f.ChordSpec()) {}
    // Shared pointers compare by address, so a rule rebuilt with equal values counts as a change.
    bool operator==(const Snapshot&) const = default;

    std::vector<GuitarChord> results;
    std::vector<std::shared_ptr<ChordRule>> rules;  // the same objects
    // Catches a rule edited in place, which the pointers above would miss.
    std::vector<std::string> rule_values;
    std::vector<int> degrees;
    std::vector<int> classes;
    std::optional<std::u16string> chord_text;
};

// Each text is tried through all three entries: a plain search, a saved search without rules and a
// saved search with rules. One comparison after the three then covers them together.
TEST_F(SearchTest, BadChordTextsRaiseBeforeAnyStateChanges) {
    struct Case {
        std::optional<std::u16string> chord_text;
        std::u16string message;
    };
    // The message tells how far the reading got. "am7" fails at the root because roots are capital
    // letters, while "C7x" has a good root and fails in what follows it. A bad bass note, as in
    // "C/H", is reported as a chord type error and not as a root error.
    const Case cases[] = {
        {std::nullopt, u"Missing chord name"}, {u"", u"Missing chord name"},
        {u"  ", u"Invalid root note"},         {u"am7", u"Invalid root note"},
        {u"H7", u"Invalid root note"},         {u"#C", u"Invalid root note"},
        {u"C#", u"Invalid chord type"},    // the ASCII sign is not a chord symbol
        {u"C m7", u"Invalid chord type"},  // no space between root and symbol
        {u"C7x", u"Invalid chord type"},   // text left over
        {u"C7-9", u"Invalid chord type"},  // an alteration the chord type cannot take
        {u"C/H", u"Invalid chord type"},
    };
    ChordFinder finder;
    search(finder, u"G7");
    // Replaces the default rule in slot 1, so a failed search that fell back to the default rules
    // would show. B is a note of G7 (G B D F), so the results do not run empty.
    finder.ChangeRule(1, ChordRuleChoice::TopNoteClass);
    dynamic_cast<TopNoteClassChordRule&>(*finder.Rules()[1]).Note(NoteClassChoice::B);
    finder.ChordSpec(u"G7");
    const Snapshot before(finder);
    ASSERT_FALSE(before.results.empty());
    // The recorders are attached after the setup, so they hold only what the failing searches
    // announce.
    ListRecorder rules(finder.Rules());
    ListRecorder published(finder.SearchResults());
    const ChordFinder::RuleList saved{std::make_shared<NoBarreChordRule>()};
    for (const Case& c : cases) {
        const std::string text = c.chord_text ? to_utf8(*c.chord_text) : "(none)";
        // Setting the text is the caller's own change and not part of the search, which is why it
        // is put back before the snapshots are compared.
        finder.ChordSpec(c.chord_text);
        try {
            finder.Search();
            ADD_FAILURE() << text << " was accepted";
        } catch (const InvalidChordSpecException& e) {
            // The exception carries one message in two encodings, UTF-16 here and UTF-8 in what().
            EXPECT_EQ(e.Message(), c.message) << text;
            EXPECT_EQ(e.what(), to_utf8(c.message)) << text;
        }
        EXPECT_THROW(finder.DoSavedSearch(c.chord_text, nullptr), InvalidChordSpecException)
            << text;
        // With a rule list at hand the text must still be read first; otherwise the saved rule
        // would replace the two in force before the throw.
        EXPECT_THROW(finder.DoSavedSearch(c.chord_text, &saved), InvalidChordSpecException) << text;
        finder.ChordSpec(before.chord_text);
        EXPECT_TRUE(Snapshot(finder) == before) << text;
    }
    // Must be checked before the republishing below, which announces changes of its own.
    EXPECT_TRUE(rules.changes.empty());
    EXPECT_TRUE(published.changes.empty());
    // The collection is the one of G7 with its rules: republishing shows the same results.
    finder.SetChordOrder(ChordOrder::ByFret);
    EXPECT_EQ(results(finder), before.results);
}

TEST_F(SearchTest, TheLongestMatchingSymbolWins) {
    // Degrees leave alterations out: Am7 and Am7♭5 both give 1 3 5 7. The note classes tell them
    // apart, with E (4) in the first and E♭ (3) in the second.
    struct Case {
        std::u16string chord_text;
        std::vector<int> degrees;
        std::vector<int> classes;
    };
    // Each class list starts with -1, the value a note class rule has when no note is chosen. The
    // chord's notes follow in degree order, counted from C as 0, and are not sorted: C7♭9 ends in
    // 10, 1. Accidentals wrap around the octave, so C♭ is 11 and B♯ is 0.
    const Case cases[] = {
        {u"A", {1, 3, 5}, {-1, 9, 1, 4}},  // the empty symbol
        {u"Am", {1, 3, 5}, {-1, 9, 0, 4}},
        {u"Am7", {1, 3, 5, 7}, {-1, 9, 0, 4, 7}},         // m7, not m followed by 7
        {u"Am7\u266D5", {1, 3, 5, 7}, {-1, 9, 0, 3, 7}},  // m7♭5, not m7 altered
        {u"C7", {1, 3, 5, 7}, {-1, 0, 4, 7, 10}},
        {u"C7no5", {1, 3, 7}, {-1, 0, 4, 10}},
        {u"C7\u266D9", {1, 3, 5, 7, 9}, {-1, 0, 4, 7, 10, 1}},
        {u"Csus24", {1, 3, 5, 9}, {-1, 0, 5, 7, 2}},
        {u"C7  ", {1, 3, 5, 7}, {-1, 0, 4, 7, 10}},  // trailing spaces
        {u"  D", {1, 3, 5}, {-1, 2, 6, 9}},          // leading spaces
        {u"C\u266D", {1, 3, 5}, {-1, 11, 3, 6}},
        {u"B\u266F", {1, 3, 5}, {-1, 0, 4, 7}},
        {u"C7+5", {1, 3, 5, 7}, {-1, 0, 4, 8, 10}},  // a custom chord type
        {u"C7 \u266F5 /E", {1, 3, 5, 7}, {-1, 0, 4, 8, 10}},
    };
    // One finder serves all rows, so each search also starts from the rules that the row before
    // left behind.
    ChordFinder finder;
    for (const Case& c : cases) {
        search(finder, c.chord_text);
        EXPECT_EQ(finder.ChordNoteDegrees(), c.degrees) << to_utf8(c.chord_text);
        EXPECT_EQ(note_classes(finder), c.classes) << to_utf8(c.chord_text);
        EXPECT_GT(finder.SearchResults().Count(), 0) << to_utf8(c.chord_text);
        // The text stays as it was typed, outer spaces included, although reading skips them.
        EXPECT_EQ(finder.ChordSpec(), c.chord_text);
    }
}

// A finder without rules gets defaults that depend on the chord. C gets an inversion rule set to
// root position (1) and the silent strings rule; C/G gets only the latter, as its bass note is
// already fixed.
TEST_F(SearchTest, FirstSearchInstallsTheDefaultRules) {
    ChordFinder finder;
    search(finder, u"C");
    EXPECT_EQ(describe_rules(finder), (std::vector<std::string>{"Inversion:1", "SilentStrings:0"}));
    ChordFinder over_bass;
    search(over_bass, u"C/G");
    EXPECT_EQ(describe_rules(over_bass), (std::vector<std::string>{"SilentStrings:0"}));
    // G is class 7: a bass pitch of 43, for example, leaves 7 when divided by 12.
    for (const GuitarChord& chord : over_bass.SearchResults()) EXPECT_EQ(bass_pitch(chord) % 12, 7);
}

// The rules are set while C7 is the chord, and the second search decides which of them survive. A
// rule goes when the new chord lacks its degree or, for inversions, when the chord names its own
// bass.
TEST_F(SearchTest, LaterSearchesKeepTheRulesThatStillApply) {
    struct Case {
        std::vector<std::shared_ptr<ChordRule>> rules;  // set on C7
        std::u16string next;                            // then searched
        std::vector<std::string> after;
    };
    // An inversion rule prints its choice as a number: 0 any, 1 root, 2 first. "Any" filters
    // nothing, so it is dropped while another rule remains and kept when it stands alone. If no
    // rule survives, as with the third inversion on C, an "any" rule takes the empty place.
    const Case cases[] = {
        {{std::make_shared<InversionChordRule>(InversionChoice::Third),
          std::make_shared<NoBarreChordRule>()},
         u"C",
         {"NoBarre"}},  // C has no seventh
        {{std::make_shared<InversionChordRule>(InversionChoice::Any),
          std::make_shared<NoBarreChordRule>()},
         u"C",
         {"NoBarre"}},
        {{std::make_shared<InversionChordRule>(InversionChoice::Any)}, u"C", {"Inversion:0"}},
        {{std::make_shared<InversionChordRule>(InversionChoice::Third)}, u"C", {"Inversion:0"}},
        {{std::make_shared<TopNoteDegreeChordRule>(7), std::make_shared<TopNotePitchChordRule>()},
         u"D",
         {"TopNotePitch:4,12"}},
        {{std::make_shared<TopNoteDegreeChordRule>(7),
          std::make_shared<InversionChordRule>(InversionChoice::First)},
         u"D7",
         {"TopNoteDegree:7", "Inversion:2"}},
        {{std::make_shared<InversionChordRule>(InversionChoice::Root),
          std::make_shared<CompleteChordRule>()},
         u"C7/E",
         {"CompleteChord"}},  // no inversion over a bass note
    };
    for (const Case& c : cases) {
        // A fresh finder for each case keeps the survivors of one row out of the next.
        ChordFinder finder;
        search(finder, u"C7");
        finder.ReplaceRules(&c.rules);
        search(finder, c.next);
        EXPECT_EQ(describe_rules(finder), c.after) << to_utf8(c.next);
    }
}

TEST_F(SearchTest, NoteClassesOfTheChord) {
    ChordFinder finder;
    search(finder, u"D");
    EXPECT_EQ(note_classes(finder), (std::vector<int>{-1, 2, 6, 9}));
    EXPECT_EQ(finder.ChordNoteDegrees(), (std::vector<int>{1, 3, 5}));
}

TEST_F(SearchTest, ANoteClassRuleWhoseNoteLeftTheChordIsReset) {
    ChordFinder finder;
    search(finder, u"C");
    // Takes the slot of the silent strings rule and leaves the inversion rule at 0 alone.
    finder.ChangeRule(1, ChordRuleChoice::BassNoteClass);
    // This pointer keeps the old rule object reachable after the search has put another in its
    // slot.
    const std::shared_ptr<ChordRule> bass = finder.Rules()[1];
    dynamic_cast<BassNoteClassChordRule&>(*bass).Note(NoteClassChoice::E);
    // E is class 4 and Am holds 9, 0, 4, so the rule passes through unchanged.
    search(finder, u"Am");  // A C E: E stays
    EXPECT_EQ(describe_rules(finder), (std::vector<std::string>{"Inversion:1", "BassNoteClass:4"}));
    // D holds 2, 6, 9 and no 4. The rule keeps its slot but loses its note, unlike a degree rule,
    // which is removed when its degree is missing.
    search(finder, u"D");  // D F♯ A: E is gone
    EXPECT_EQ(describe_rules(finder),
              (std::vector<std::string>{"Inversion:1", "BassNoteClass:-1"}));
    EXPECT_EQ(describe(*finder.GetRule(1)), "BassNoteClass:-1");  // the filter follows
    // If the filter still asked for E in the bass, no D chord could pass.
    EXPECT_GT(finder.SearchResults().Count(), 0);
    EXPECT_EQ(describe(*bass), "BassNoteClass:4") << "a rule the search replaced is left alone";
}

TEST_F(SearchTest, DoSavedSearchWithRules) {
    ChordFinder finder;
    finder.ChordSpec(u"stays");
    search(finder, u"C");
    // This text is no chord name. The saved search must read its own argument, and neither parse
    // this one nor overwrite it.
    finder.ChordSpec(u"stays");
    // E belongs to Am (A C E), so the top note rule can be met and the result checks below have
    // chords to run on.
    const ChordFinder::RuleList saved{
        std::make_shared<NoBarreChordRule>(),
        std::make_shared<StartFretChordRule>(FretComparisonChoice::NotGreaterThan, 3),
        std::make_shared<TopNoteClassChordRule>(static_cast<int>(NoteClassChoice::E)),
    };
    ListRecorder rules(finder.Rules());
    ListRecorder published(finder.SearchResults());
    finder.DoSavedSearch(u"Am", &saved);
    EXPECT_EQ(finder.ChordSpec(), u"stays");
    ASSERT_EQ(finder.Rules().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Equal in value but not the same object: the finder works on copies, so the caller's list
        // can be used again for other searches.
        EXPECT_TRUE(finder.Rules()[i]->Equals(*saved[static_cast<std::size_t>(i)])) << i;
        EXPECT_NE(finder.Rules()[i], saved[static_cast<std::size_t>(i)]) << i;
    }
    // The whole list is swapped in one step, announced by a single reset and not by one change for
    // each rule.
    EXPECT_EQ(rules.changes, (std::vector<Change>{{NotifyCollectionChangedAction::Reset, -1}}));
    EXPECT_EQ(published.changes, publication(finder.SearchResults().Count()));
    ASSERT_GT(finder.SearchResults().Count(), 0);
    for (const GuitarChord& chord : finder.SearchResults()) {
        EXPECT_FALSE(chord.HasBarre());
        EXPECT_LE(chord.StartFret(), 3);
        EXPECT_EQ(top_pitch(chord) % 12, 4);
    }
    EXPECT_EQ(note_classes(finder), (std::vector<int>{-1, 9, 0, 4}));
    // The given rules are not subscribed.
    published.clear();
    // Raising the limit from 3 to 10 would call for new filtering if the finder listened to this
    // object.
    dynamic_cast<StartFretChordRule&>(*saved[1]).Fret(10);
    EXPECT_TRUE(published.changes.empty());
}

// A null rule list means "keep the rules in force", which differs from an empty list, which
// installs none.
TEST_F(SearchTest, DoSavedSearchWithoutRulesIsASearch) {
    ChordFinder reference;
    search(reference, u"Em7");
    ChordFinder finder;
    search(finder, u"C");
    // Takes out the default inversion rule, so the finder enters the saved search with only the
    // silent strings rule.
    finder.RemoveRule(0);
    ListRecorder rules(finder.Rules());
    ListRecorder published(finder.SearchResults());
    finder.DoSavedSearch(u"Em7", nullptr);
    EXPECT_EQ(finder.ChordSpec(), u"C");
    // The rule list is reset even though the rule in it reads the same afterwards.
    EXPECT_EQ(rules.resets(), 1);
    EXPECT_EQ(published.changes, publication(finder.SearchResults().Count()));
    // The collection kept its silent-strings filter; the inversion filter is not restored.
    EXPECT_EQ(describe_rules(finder), (std::vector<std::string>{"SilentStrings:0"}));
    // Removing the rule filters again at once, so the reference needs no further search to be
    // comparable.
    reference.RemoveRule(0);
    EXPECT_EQ(results(finder), results(reference));
    EXPECT_EQ(finder.ChordNoteDegrees(), reference.ChordNoteDegrees());
    EXPECT_EQ(note_classes(finder), note_classes(reference));
}

TEST_F(SearchTest, ChordOrderBeforeAnySearchOnlyStoresIt) {
    ChordFinder finder;
    ListRecorder published(finder.SearchResults());
    finder.SetChordOrder(ChordOrder::ByEaseOfPlay);
    // There is no chord yet, so there is nothing to sort or publish.
    EXPECT_TRUE(published.changes.empty());
    search(finder, u"G");
    // The first search picks up the order stored earlier.
    const std::vector<GuitarChord> by_ease = results(finder);
    finder.SetChordOrder(ChordOrder::ByFret);
    const std::vector<GuitarChord> by_fret = results(finder);
    EXPECT_NE(by_ease, by_fret);
    // Reordering must neither lose nor repeat a chord.
    EXPECT_TRUE(
        std::is_permutation(by_ease.begin(), by_ease.end(), by_fret.begin(), by_fret.end()));
    // Only the start fret is compared, so chords at the same fret may stand in any order here.
    EXPECT_TRUE(std::is_sorted(
        by_fret.begin(), by_fret.end(),
        [](const GuitarChord& a, const GuitarChord& b) { return a.StartFret() < b.StartFret(); }));
    // Coming back gives the identical list, so the order of chords must not depend on where they
    // stood before.
    finder.SetChordOrder(ChordOrder::ByEaseOfPlay);
    EXPECT_EQ(results(finder), by_ease);
    finder.SetChordOrder(ChordOrder::ByMusicalQuality);
    EXPECT_TRUE(std::is_permutation(by_ease.begin(), by_ease.end(), finder.SearchResults().begin(),
                                    finder.SearchResults().end()));
}

TEST_F(SearchTest, AnInvalidOrderFailsEverySortUntilAValidOneIsSet) {
    // The cast yields an order that names no comparator; the type system does not stop it.
    const ChordOrder invalid = static_cast<ChordOrder>(4);
    ChordFinder finder;
    search(finder, u"C");
    const std::vector<GuitarChord> before = results(finder);
    {
        ListRecorder published(finder.SearchResults());
        // The sort is refused before a chord moves or anything is published, yet the invalid order
        // stays stored, and the next search fails on it.
        EXPECT_EQ(thrown_text([&] { finder.SetChordOrder(invalid); }), "unknown comparator id");
        EXPECT_TRUE(published.changes.empty());
        EXPECT_EQ(results(finder), before);
    }
    EXPECT_EQ(thrown_text([&] { search(finder, u"D"); }), "unknown comparator id");
    ChordFinder fresh;
    // An empty text means that nothing was thrown: this finder has not searched, so there is
    // nothing to sort.
    EXPECT_EQ(thrown_text([&] { fresh.SetChordOrder(invalid); }), "");  // only stores it
    EXPECT_EQ(thrown_text([&] { search(fresh, u"E"); }), "unknown comparator id");

    // The order is shared by all finders, so setting it through one also lets the other search
    // again.
    finder.SetChordOrder(ChordOrder::ByFret);
    search(finder, u"C");
    EXPECT_EQ(results(finder), before);
    search(fresh, u"E");
    EXPECT_GT(fresh.SearchResults().Count(), 0);
}

TEST_F(SearchTest, SetGuitarDoesNotSearch) {
    ChordFinder finder;
    search(finder, u"C");
    // A copy, as the finder's own list is republished by the search below.
    const std::vector<GuitarChord> before = results(finder);
    ListRecorder published(finder.SearchResults());
    ListRecorder rules(finder.Rules());
    // Lowers the sixth string from 40 to 38 and sets 0 frets, capo 2 and a span of 5. The chords
    // on show keep the old instrument until the next search.
    finder.SetGuitar({38, 45, 50, 55, 59, 64}, 0, 2, 5);
    EXPECT_TRUE(published.changes.empty());
    EXPECT_TRUE(rules.changes.empty());
    EXPECT_EQ(results(finder), before);
    search(finder, u"C");
    ASSERT_GT(finder.SearchResults().Count(), 0);
    for (const GuitarChord& chord : finder.SearchResults()) {
        EXPECT_EQ(chord.CapoFret(), 2);
        EXPECT_EQ(chord.NumberOfFrets(), 5);
    }
}

// Reads the text against the shared instrument and returns only the complaint, or nothing if the
// chord was accepted.
std::optional<std::u16string> construct_error(const std::u16string& text) {
    std::optional<std::u16string> error;
    ChordFinder::ConstructChord(text, error);
    return error;
}

// Reads the shared capo back through a chord. With every string muted the text names no fret, so
// the number of frets cannot cause a refusal; -1 means there was no chord.
int capo() {
    std::optional<std::u16string> error;
    const std::optional<GuitarChord> chord = ChordFinder::ConstructChord(u"x x x x x x", error);
    return chord ? chord->CapoFret() : -1;
}

TEST_F(SearchTest, SetGuitarClampsAndRefuses) {
    ChordFinder finder;
    // A pair of probes for the fret count: both pass on 15 frets, and only the first on 12.
    const std::u16string fret12 = u"[12 X X X X X]";
    const std::u16string fret13 = u"[13 X X X X X]";
    const std::u16string out_of_range = u"One of the frets is out of range.";

    finder.SetGuitar(standard_tuning, 15, 0, 4);
    EXPECT_EQ(construct_error(fret13), std::nullopt);
    finder.SetGuitar(standard_tuning, 0, 0, 4);  // 0 frets stand for 12
    EXPECT_EQ(construct_error(fret12), std::nullopt);
    EXPECT_EQ(construct_error(fret13), out_of_range);
    // Back to 15 frets, so that the refusal after -3 comes from that call and is not left over
    // from the one before.
    finder.SetGuitar(standard_tuning, 15, 0, 4);
    finder.SetGuitar(standard_tuning, -3, 0, 4);
    EXPECT_EQ(construct_error(fret13), out_of_range);

    struct CapoCase {
        int frets;
        int capo;
        int in_force;  // the capo after the call; 3 was set before
    };
    // A capo is taken when it is at least 0 and below the number of frets; otherwise the old one
    // stays. With 12 frets, 11 is taken and 12 is not. With 5 frets, 5 is refused although it
    // would fit the 12 set before.
    const CapoCase capos[] = {
        {12, 5, 5},  {12, 11, 11}, {12, 12, 3},  // at the last fret
        {12, 20, 3}, {12, -1, 3},  {5, 5, 3},    // checked against the number of frets just set
        {0, 11, 11},                             // 12 frets
        {12, 0, 0},
    };
    for (const CapoCase& c : capos) {
        // Puts the capo at 3 before each case, so a refused value shows up as 3 and not as the
        // previous row's capo.
        finder.SetGuitar(standard_tuning, 12, 3, 4);
        finder.SetGuitar(standard_tuning, c.frets, c.capo, 4);
        EXPECT_EQ(capo(), c.in_force) << c.frets << " frets, capo " << c.capo;
    }
}

TEST_F(SearchTest, ALongerTuningKeepsItsFirstSevenStrings) {
    std::vector<int> thousand;
    // Runs from 30 to 5025, but only the first seven, 30 to 60, may reach the instrument.
    for (int i = 0; i < 1000; ++i) thousand.push_back(30 + 5 * i);
    const std::vector<int> eight = {35, 40, 45, 50, 55, 59, 64, 69};
    for (const std::vector<int>& tuning : {eight, thousand}) {
        ChordFinder finder;
        finder.SetGuitar(tuning, 12, 0, 4);
        std::optional<std::u16string> error;
        // With the capo at 0, seven open strings sound the tuning itself, which shows which
        // pitches were kept.
        const std::optional<GuitarChord> open =
            ChordFinder::ConstructChord(u"0 0 0 0 0 0 0", error);
        ASSERT_TRUE(open.has_value()) << tuning.size() << ": " << to_utf8(error.value_or(u""));
        ASSERT_EQ(open->Notes().size(), 7u);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(open->Notes()[static_cast<std::size_t>(i)].Pitch(),
                      tuning[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(construct_error(u"0 0 0 0 0 0 0 0"), u"The chord spans too many strings.");
        // The standard tuning has six pitches, also for a seven-string guitar.
        EXPECT_EQ(ChordFinder::GetStandardTuning(), standard_tuning);
        search(finder, u"E");
        EXPECT_GT(finder.SearchResults().Count(), 0);
        for (const GuitarChord& chord : finder.SearchResults()) {
            const std::u16string& text = chord.TextNotation();
            // Seven strings written with a space between neighbours make six spaces, so every
            // chord found covers the whole instrument.
            EXPECT_EQ(std::count(text.begin(), text.end(), u' '), 6) << to_utf8(text);
        }
    }
}

TEST_F(SearchTest, GetStandardTuning) {
    EXPECT_EQ(ChordFinder::GetStandardTuning(), standard_tuning);
    ChordFinder finder;
    // The result has as many pitches as the instrument has strings, up to six. They come from the
    // guitar's tuning, not from the bass pitches just set.
    finder.SetGuitar({28, 33, 38, 43}, 12, 0, 4);  // a bass: the standard tuning's first four
    EXPECT_EQ(ChordFinder::GetStandardTuning(), (std::vector<int>{40, 45, 50, 55}));
    finder.SetGuitar(standard_tuning, 12, 0, 4);
    EXPECT_EQ(ChordFinder::GetStandardTuning(), standard_tuning);
}

}  // namespace

namespace {

// A limit publishes the head of the same list, announced as any publication is, and the
// count of what was found stays whole; later publications follow the limit of their time.
TEST_F(SearchTest, AResultLimitPublishesTheFirstResultsAndCountsThemAll) {
    // The reference, searched without a limit being set.
    ChordFinder whole;
    // The order is shared, so the limited finder below sorts the same way without setting it.
    whole.SetChordOrder(ChordOrder::Natural);
    search(whole, u"Am7");
    const int found = whole.SearchResults().Count();
    // With three chords or fewer the limit would cut nothing and the checks below would prove
    // little.
    ASSERT_GT(found, 3);
    EXPECT_EQ(whole.ResultsFound(), found);

    ChordFinder limited;
    limited.ResultLimit(3);
    ListRecorder published(limited.SearchResults());
    search(limited, u"Am7");
    EXPECT_EQ(published.changes, publication(3));
    EXPECT_EQ(limited.ResultsFound(), found);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(limited.SearchResults()[i], whole.SearchResults()[i]);

    limited.ResultLimit(found + 10);  // beyond the list: every result
    // The order is already the natural one; setting it again publishes, and that is when the new
    // limit takes effect.
    limited.SetChordOrder(ChordOrder::Natural);
    EXPECT_EQ(limited.SearchResults().Count(), found);
    // A negative limit is stored as 0.
    limited.ResultLimit(-2);
    EXPECT_EQ(limited.ResultLimit(), 0);
    limited.ReplaceRules(nullptr);  // publishes nothing: the limit waits for a publication
    EXPECT_EQ(limited.SearchResults().Count(), found);
    limited.ResultLimit(1);
    const ChordFinder::RuleList none;
    // An empty list, unlike null, removes the default filters. More chords are therefore found
    // than before, while the limit still shows one.
    limited.DoSavedSearch(u"Am7", &none);
    EXPECT_EQ(limited.SearchResults().Count(), 1);
    EXPECT_GT(limited.ResultsFound(), found);
}

}  // namespace
