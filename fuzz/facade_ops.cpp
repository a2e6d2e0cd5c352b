// A host driving two finders: the input is read as a sequence of facade operations with
// any arguments (searches, instruments, rule edits at any index, rule property changes on
// rules in the list and on rules already removed, orders outside the enumeration,
// DoSavedSearch, Terminate, destroying and recreating a finder, observers that call back
// into the finders). After every operation the harness checks what the facade promises:
// the documented answer to each input, Rules standing for the filters position by
// position, and every published record consistent with the instrument it was made on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "fuzz/fuzz_support.h"

using namespace Velmora;
using namespace tavrilo_fuzz;

namespace {

// An input stops driving the finders after this many steps even if bytes remain, which bounds the
// time one run can take.
constexpr int max_ops = 48;
// The budget is shared by both finders and by searches started from observers. A refused chord
// text uses it up too, because the count is raised before the call.
constexpr int max_searches = 8;
// When the pool is full the oldest rule is dropped to make room, so the pool favours rules taken
// recently.
constexpr std::size_t max_pool = 12;

// No entry is marked as accepted or refused, because the search step allows both outcomes and
// checks each in its own way. Trailing spaces, the empty text, ASCII and Unicode accidentals and
// long runs of alterations are mixed in on purpose.
const char16_t* const listed_chords[] = {
    u"C",
    u"Am7",
    u"D\u266Fm7\u266D5",
    u"G7\u266D9",
    u"E/G\u266F",
    u"Cmaj7",
    u"F\u266F",
    u"B\u266D13",
    u"C7+5",
    u"Dm/F",
    u"Gsus4",
    u"A9",
    u"C7 \u266D9 \u266F11/B\u266D",
    u"Em  ",
    u"C\u266D",
    u"B\u266F7",
    u"Dm7-5",
    u"Eaug",
    u"Fdim7",
    u"A5",
    u"G6",
    u"C/E",
    u"",
    u"  ",
    u"am7",
    u"C#",
    u"C m",
    u"H",
    u"C/",
    u"C7/e",
    u"C+2",
    u"Cm\u266D 5",
    u"C9+9+9+9+9",
    u"C7-5-5-5-5-5-5-5",
};

// These go after a chord type symbol. The empty entry leaves the symbol bare, so the plain
// catalogue lookup is reached through the same path as the custom forms.
const char16_t* const suffixes[] = {u"",        u" ", u"\u266D5",        u"+9", u"/E", u"/B\u266D",
                                    u"-13 +11", u"x", u"\u266F9/C\u266F"};

const char16_t* const root_names[] = {u"C", u"C\u266F", u"D\u266D", u"D",       u"E\u266D",
                                      u"E", u"F",       u"F\u266F", u"G",       u"A\u266D",
                                      u"A", u"B\u266D", u"B",       u"C\u266D", u"B\u266F"};

// This is the harness's own model of which rules become a filter, used to predict Rules after
// ReplaceRules and to decide which rules can be compared with GetRule. It has to change together
// with the library's conversion from rules to filters.
bool installs_filter(const ChordRule& rule) {
    const std::type_info& t = typeid(rule);
    // Exact types are compared here, since a dynamic_cast to ChordRule would match every rule
    // derived from it and make the whole function return false.
    if (t == typeid(ChordRule) || t == typeid(NotePitchChordRule) ||
        t == typeid(NoteClassChordRule) || t == typeid(FretChordRule)) {
        return false;
    }
    if (auto* r = dynamic_cast<const InversionChordRule*>(&rule)) {
        // The enum is tested as an integer because a cast in change_property can store a number
        // with no enumerator. Such a value installs nothing.
        const int v = static_cast<int>(r->Inversion());
        return v >= 0 && v <= 4;
    }
    if (auto* r = dynamic_cast<const SilentStringsChordRule*>(&rule)) {
        const int v = static_cast<int>(r->SilentStrings());
        return v == 0 || v == 1;
    }
    if (auto* r = dynamic_cast<const NumberOfNotesChordRule*>(&rule)) {
        const int v = static_cast<int>(r->NumberOfNotes());
        return v == 0 || v == 1;
    }
    if (auto* r = dynamic_cast<const TopNoteDegreeChordRule*>(&rule)) {
        const int d = r->TopNoteDegree();
        // The accepted degrees are 1, 3, 5, 7, 9, 11 and 13. A degree of 4 fails the parity test
        // and 15 fails the range test.
        return d >= 1 && d <= 13 && d % 2 == 1;
    }
    // A rule of any other type has no property value that could stop it, so it counts as
    // installing a filter.
    return true;
}

// Sets one property of `rule` to a value from the input; false for a rule without one.
bool change_property(ChordRule& rule, Byte_reader& in) {
    // At most one branch runs, and it takes its bytes from the input as it goes. On a rule that
    // sits in a finder's list the setter can start a republication, so observers may run, and an
    // exception may leave, before this function returns.
    if (auto* r = dynamic_cast<InversionChordRule*>(&rule)) {
        r->Inversion(static_cast<InversionChoice>(in.any_int(0, 4)));
    } else if (auto* r = dynamic_cast<SilentStringsChordRule*>(&rule)) {
        r->SilentStrings(static_cast<SilentStringsChoice>(in.any_int(0, 1)));
    } else if (auto* r = dynamic_cast<NumberOfNotesChordRule*>(&rule)) {
        r->NumberOfNotes(static_cast<NumberOfNotesChoice>(in.any_int(0, 1)));
    } else if (auto* r = dynamic_cast<TopNoteDegreeChordRule*>(&rule)) {
        r->TopNoteDegree(in.any_int(1, 13));
    } else if (auto* r = dynamic_cast<NotePitchChordRule*>(&rule)) {
        // The first flag picks which of the two properties changes. One call leaves the other
        // property as it was, so the pair is reached in mixed states over several edits.
        if (in.flag()) {
            r->PitchComparison(static_cast<PitchComparisonChoice>(in.any_int(0, 6)));
        } else {
            r->Pitch(in.any_int(30, 90));
        }
    } else if (auto* r = dynamic_cast<NoteClassChordRule*>(&rule)) {
        r->Note(static_cast<NoteClassChoice>(in.any_int(-1, 11)));
    } else if (auto* r = dynamic_cast<FretChordRule*>(&rule)) {
        if (in.flag()) {
            r->FretComparison(static_cast<FretComparisonChoice>(in.any_int(0, 6)));
        } else {
            r->Fret(in.any_int(0, 14));
        }
    } else {
        // No property was touched, and edit_rule relies on this answer to expect no republication.
        return false;
    }
    return true;
}

// What an observer does when its notification comes: a call back into a finder.
enum class Callback {
    terminate_self,
    order_self,
    search_other,
    remove_first,
    edit_first,
    read_results,
    set_guitar,
    // Must stay last: observe uses it as the exclusive upper bound when it draws a callback.
    count
};

// One finder together with the harness's model of its state. The steps update the model next to
// each call, and the checks compare the two.
struct Slot {
    std::unique_ptr<ChordFinder> finder;
    // True from a search until Terminate. While it is false the rule operations are expected to do
    // nothing, GetRule is expected to give null, and the alignment checks are skipped.
    bool has_coln = false;
    // Rules and filters correspond position by position (no empty position, no stale list).
    bool aligned = true;
    // The instrument the collection's fingerings were made on.
    Instrument coln_instrument;
    // The span in force when the records being announced were built.
    int publish_span = 0;
    // The event counters only grow, and recreating the finder does not reset them. Checks
    // therefore compare a value saved before a call with the one after it.
    std::uint64_t result_events = 0;
    std::uint64_t rule_events = 0;
    int observers = 0;
    // Raised in both slots whenever an observer calls back. An operation saves it first, and if it
    // has moved afterwards, exact predictions about the rules no longer hold and are skipped.
    int touched_by_callback = 0;
};

// Holds both finders and the state they share. The instrument and the chord order belong to the
// library rather than to a finder, so a change made through one finder affects the other, which is
// why order_valid is not kept per slot.
struct Harness {
    Slot slots[2];
    // Shared ownership keeps these rules alive after they have left a list or their finder is
    // gone, which is what lets later steps edit them.
    std::vector<std::shared_ptr<ChordRule>> pool;
    // Stays false after an unknown order is set, even if setting it threw nothing, because the
    // next operation that sorts will then fail.
    bool order_valid = true;
    int steps_with_bad_order = 0;
    int searches = 0;
    bool in_callback = false;

    // The subscriptions capture this harness and a raw finder pointer. That holds because the
    // slots are a fixed member array and the finder owns the collection that keeps the callback.
    void create(int k) {
        Slot& s = slots[k];
        s.finder = std::make_unique<ChordFinder>();
        s.has_coln = false;
        s.aligned = true;
        s.observers = 0;
        ChordFinder* f = s.finder.get();
        f->SearchResults().CollectionChanged(
            [this, k, f](const NotifyCollectionChangedEventArgs& a) {
                Slot& slot = slots[k];
                ++slot.result_events;
                if (a.Action() == NotifyCollectionChangedAction::Reset) {
                    // The span is saved at the Reset that opens a publication. An observer may
                    // change the guitar while the Adds are still arriving, and the remaining
                    // records must be judged by the span they were built with, not by the new one.
                    slot.publish_span = chord_generator.get_chord_max_num_frets();
                } else if (a.Action() == NotifyCollectionChangedAction::Add) {
                    // The new record must already be in the list when its Add is announced: after
                    // the third Add, Count is 3 and Index is 2.
                    TAVRILO_CHECK(a.Index() == f->SearchResults().Count() - 1,
                                  "results grow at the end");
                    // The saved instrument is used rather than the current one, since SetGuitar
                    // can change the current one without a new search while old fingerings are
                    // still being republished.
                    check_record(f->SearchResults()[a.Index()], slot.coln_instrument,
                                 Record_origin::search, slot.publish_span);
                } else {
                    fail("SearchResults is only reset and appended to");
                }
            });
        f->Rules().CollectionChanged(
            [this, k](const NotifyCollectionChangedEventArgs&) { ++slots[k].rule_events; });
    }

    // A search of `text` through the facade, with the bookkeeping of what it changes.
    void search(int k, const std::optional<std::u16string>& text,
                const ChordFinder::RuleList* rules, bool saved) {
        Slot& s = slots[k];
        // A finder that is gone, a used-up budget or an instrument too costly to enumerate makes
        // this a step without effect. All of these exits come before the count is raised.
        if (!s.finder || searches >= max_searches) return;
        const Instrument now = Instrument::current();
        if (!search_is_affordable(now)) return;
        ++searches;
        // These copies serve two purposes: they put the model back if the text is refused, and
        // they prove that a refusal left the counts of results, rules and events as they were.
        const bool had_coln = s.has_coln;
        const bool was_aligned = s.aligned;
        const Instrument before = s.coln_instrument;
        const int touched = s.touched_by_callback;
        const std::optional<std::u16string> typed = s.finder->ChordSpec();
        const std::size_t results = static_cast<std::size_t>(s.finder->SearchResults().Count());
        const std::size_t rule_count = static_cast<std::size_t>(s.finder->Rules().Count());
        const std::uint64_t events = s.result_events + s.rule_events;

        // The model is set before the call, because results are published during it. The
        // subscriber needs coln_instrument for the first Add, and an observer may terminate this
        // finder midway. Setting has_coln afterwards would overwrite that.
        s.has_coln = true;
        s.aligned = true;
        s.coln_instrument = now;
        try {
            if (saved) {
                s.finder->DoSavedSearch(text, rules);
            } else {
                s.finder->ChordSpec(text);
                s.finder->Search();
            }
        } catch (const InvalidChordSpecException& e) {
            // Raised before anything changes.
            s.has_coln = had_coln;
            s.aligned = was_aligned;
            s.coln_instrument = before;
            // A refusal may carry one of these three texts and no other, so a new message in the
            // library has to be added here as well.
            TAVRILO_CHECK(e.Message() == u"Missing chord name" ||
                              e.Message() == u"Invalid root note" ||
                              e.Message() == u"Invalid chord type",
                          narrow(e.Message()));
            TAVRILO_CHECK(static_cast<std::size_t>(s.finder->SearchResults().Count()) == results &&
                              static_cast<std::size_t>(s.finder->Rules().Count()) == rule_count &&
                              s.result_events + s.rule_events == events,
                          "a refused chord text changed the finder");
            return;
        } catch (const char* msg) {
            // A bare string is accepted only as the complaint about an unknown order. Unlike a
            // refused text it comes after the collection was made, so has_coln stays true.
            expect_bad_order(msg);
            s.aligned = false;  // the rules were not rebuilt
            return;
        }
        if (saved) {
            TAVRILO_CHECK(s.finder->ChordSpec() == typed, "DoSavedSearch stores no chord text");
            // has_coln is tested again because an observer may have terminated the finder during
            // the search, and then there is nothing to compare.
            if (rules != nullptr && s.has_coln) after_replace(k, *rules, touched);
        }
    }

    // Rules after ReplaceRules: new objects equal to the given rules that install a filter.
    void after_replace(int k, const ChordFinder::RuleList& given, int touched) {
        Slot& s = slots[k];
        // An observer may have removed or edited a rule while the results were published, so the
        // given list no longer predicts Rules. Giving up alignment keeps later steps from checking
        // positions on that basis.
        if (s.touched_by_callback != touched) {
            s.aligned = false;
            return;
        }
        std::vector<const ChordRule*> expected;
        for (const auto& r : given) {
            // Null entries and rules without a filter are dropped and the rest keep their order.
            // Given an any-inversion rule, a null and a top-degree rule of 4, one rule is
            // expected.
            if (r && installs_filter(*r)) expected.push_back(r.get());
        }
        const auto& list = s.finder->Rules();
        TAVRILO_CHECK(static_cast<std::size_t>(list.Count()) == expected.size(),
                      "Rules after ReplaceRules: " + std::to_string(list.Count()) + " for " +
                          std::to_string(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const ChordRule& now = *list[static_cast<int>(i)];
            // The two halves check different things. The addresses must differ, so that a caller's
            // later edit of its own rule cannot reach the finder, and the values must be equal.
            TAVRILO_CHECK(&now != expected[i] && now.Equals(*expected[i]),
                          "rule " + std::to_string(i));
        }
        // If three rules were given and two were expected, positions are not assumed to match and
        // the alignment checks stay off until a later search or replacement sets this again.
        s.aligned = expected.size() == given.size();
    }

    void expect_bad_order(const char* msg) {
        // With a valid order any thrown string is a failure. With an invalid one the exact text is
        // still compared, so an unrelated error cannot pass as this one.
        TAVRILO_CHECK(!order_valid, std::string("unexpected error: ") + msg);
        TAVRILO_CHECK(std::string(msg) == "unknown comparator id", msg);
    }

    // Runs a rule operation, accepting what its documentation allows it to throw.
    template <class Op>
    bool guarded(Op op, bool may_be_out_of_range) {
        // The result says whether the index was accepted, not whether everything completed. Only
        // an out_of_range gives false.
        try {
            op();
            return true;
        } catch (const std::out_of_range&) {
            TAVRILO_CHECK(may_be_out_of_range, "an index in range was refused");
            return false;
        } catch (const char* msg) {
            expect_bad_order(msg);
            // The complaint is about sorting, not about the index, so the operation counts as
            // having accepted its index.
            return true;
        }
    }

    void set_guitar(int k, const std::vector<int>& tuning, int frets, int capo, int span) {
        Slot& s = slots[k];
        if (!s.finder) return;
        const Instrument before = Instrument::current();
        const std::uint64_t events = s.result_events + s.rule_events;
        s.finder->SetGuitar(tuning, frets, capo, span);
        const Instrument now = Instrument::current();
        // The documented answers.
        const int strings =
            static_cast<int>(std::min<std::size_t>(tuning.size(), max_num_gstrings));
        const std::string where = now.describe();
        TAVRILO_CHECK(now.strings == strings, where);
        for (int i = 0; i < strings; ++i) {
            // Strings beyond max_num_gstrings are cut off, and each remaining pitch is clamped
            // rather than refused, so a pitch of 2000000 is stored as 1000000.
            TAVRILO_CHECK(now.tuning[i] == std::clamp(tuning[i], -1000000, 1000000), where);
        }
        // Zero and negative counts give the default of 12, and larger ones are capped, so 40
        // becomes 36.
        const int want_frets = frets <= 0 ? 12 : std::min(frets, 36);
        TAVRILO_CHECK(now.frets == want_frets, where);
        // A capo outside the fretboard is ignored and the previous one stays. With 12 frets, 11 is
        // taken, while 12 and -1 both leave the old capo.
        TAVRILO_CHECK(now.capo == (capo >= 0 && capo < want_frets ? capo : before.capo), where);
        // The span has an upper limit only: 10 becomes 8, while 0 and -1 are kept as given.
        TAVRILO_CHECK(now.span == std::min(span, 8), where);
        // The published fingerings stay on the old instrument until the next search, which is why
        // each slot remembers its own instrument.
        TAVRILO_CHECK(s.result_events + s.rule_events == events, "SetGuitar searched");
        const std::vector<int> standard = ChordFinder::GetStandardTuning();
        static constexpr int std_pitches[6] = {40, 45, 50, 55, 59, 64};
        // The standard tuning follows the number of strings set but stops at six: four strings
        // give 40, 45, 50, 55 and eight give all six pitches.
        TAVRILO_CHECK(static_cast<int>(standard.size()) == std::min(strings, 6), where);
        for (std::size_t i = 0; i < standard.size(); ++i)
            TAVRILO_CHECK(standard[i] == std_pitches[i], where);
    }

    void set_order(int k, int value) {
        Slot& s = slots[k];
        if (!s.finder) return;
        const bool valid = value >= 0 && value <= 3;
        // Stored before the call, because the handler below reads it through expect_bad_order and
        // observers may run while the sorted list is published.
        order_valid = valid;
        if (valid) steps_with_bad_order = 0;
        const std::uint64_t events = s.result_events;
        const bool had_coln = s.has_coln;
        try {
            s.finder->SetChordOrder(static_cast<ChordOrder>(value));
            // An unknown order can be set quietly when there is no collection, since nothing is
            // sorted then. With a collection it must throw.
            TAVRILO_CHECK(valid || !had_coln, "an unknown order sorted");
            if (had_coln) TAVRILO_CHECK(s.result_events > events, "SetChordOrder did not publish");
        } catch (const char* msg) {
            TAVRILO_CHECK(!valid && had_coln, msg);
            expect_bad_order(msg);
            // The sort has to fail before the first notification, so observers never see a
            // half-published list.
            TAVRILO_CHECK(s.result_events == events, "a failed sort published");
        }
    }

    // After every step: Rules stand for the filters, and the note lists for the chord.
    void check_slots() {
        for (Slot& s : slots) {
            if (!s.finder) continue;
            const ChordFinder& f = *s.finder;
            // The lists are empty until a search fills them. Afterwards the classes are Any
            // followed by one class per degree, so three degrees go with four classes.
            if (!f.ChordNoteClasses().empty()) {
                TAVRILO_CHECK(f.ChordNoteClasses()[0] == NoteClassChoice::Any, "ChordNoteClasses");
                TAVRILO_CHECK(f.ChordNoteClasses().size() == f.ChordNoteDegrees().size() + 1,
                              "ChordNoteClasses");
            }
            if (!s.has_coln || !s.aligned) continue;
            for (int i = 0; i < f.Rules().Count(); ++i) {
                // GetRule builds its answer from the filter, so comparing it with the listed rule
                // shows whether the two sides still agree at this position.
                const std::shared_ptr<ChordRule> back = s.finder->GetRule(i);
                TAVRILO_CHECK(back != nullptr, "rule " + std::to_string(i) + " has no filter");
                const ChordRule& rule = *f.Rules()[i];
                // A listed rule may have been edited to a value that installs nothing, such as top
                // degree 4. Its position must still have a filter, but that filter cannot equal
                // the rule, so it is not compared.
                if (installs_filter(rule)) {
                    TAVRILO_CHECK(back->Equals(rule),
                                  "rule " + std::to_string(i) + " and its filter differ");
                }
            }
        }
    }

    // Where a rule is in a finder's list, by identity.
    std::pair<int, int> find_rule(const ChordRule* rule) const {
        for (int k = 0; k < 2; ++k) {
            if (!slots[k].finder) continue;
            const auto& list = slots[k].finder->Rules();
            for (int i = 0; i < list.Count(); ++i) {
                if (list[i].get() == rule) return {k, i};
            }
        }
        return {-1, -1};
    }

    void edit_rule(const std::shared_ptr<ChordRule>& rule, Byte_reader& in) {
        if (!rule) return;
        // The rule is located before the edit, because a republication can run observers that
        // remove it from the list.
        const auto [k, i] = find_rule(rule.get());
        const std::uint64_t events[2] = {slots[0].result_events, slots[1].result_events};
        bool changed = false;
        guarded([&] { changed = change_property(*rule, in); }, false);
        // If the setter threw the order complaint, the assignment in the lambda did not happen and
        // changed is still false, so no republication is demanded.
        if (!changed) return;
        if (k < 0) {
            // A rule that left every list changes nothing.
            TAVRILO_CHECK(
                slots[0].result_events == events[0] && slots[1].result_events == events[1],
                "a rule outside Rules republished");
        } else if (slots[k].has_coln && slots[k].aligned && !in_callback) {
            TAVRILO_CHECK(slots[k].result_events > events[k], "a rule change did not republish");
        }
    }

    void run_callback(int k, Callback what, int arg) {
        // Only one level of callback runs. A search of the other finder publishes there too, and
        // its observers would otherwise call back in turn.
        if (in_callback) return;
        in_callback = true;
        Slot& s = slots[k];
        // A call back may reach either finder; checks of the outer operation then stand down.
        ++slots[0].touched_by_callback;
        // Both counters move whichever finder is reached, because a callback on one finder can
        // search the other or change the shared instrument and order.
        ++slots[1].touched_by_callback;
        ChordFinder& f = *s.finder;
        switch (what) {
            case Callback::terminate_self:
                f.Terminate();
                // The model follows at once, since the outer operation is still running and reads
                // has_coln when it returns.
                s.has_coln = false;
                break;
            case Callback::order_self:
                // The remainder keeps the value from 0 to 3, so a callback can repair an invalid
                // order but cannot set one.
                set_order(k, arg % 4);
                break;
            case Callback::search_other:
                search(1 - k, std::u16string(listed_chords[arg % std::size(listed_chords)]),
                       nullptr, false);
                break;
            case Callback::remove_first:
                // A refused index is allowed because the list may be empty at this moment.
                guarded([&] { f.RemoveRule(0); }, true);
                break;
            case Callback::edit_first:
                if (f.Rules().Count() > 0) {
                    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(arg), 2, 3};
                    Byte_reader in(bytes, sizeof bytes);
                    // A copy of the pointer is held, since the edit republishes and could let the
                    // list drop its own reference while the setter is still running.
                    const std::shared_ptr<ChordRule> rule = f.Rules()[0];
                    guarded([&] { change_property(*rule, in); }, false);
                }
                break;
            case Callback::read_results:
                for (const GuitarChord& r : f.SearchResults()) (void)r.TextNotation().size();
                break;
            case Callback::set_guitar:
                if (arg % 2 == 0) {
                    set_guitar(k, {40, 45, 50, 55, 59, 64}, 12, 0, 4);
                } else {
                    set_guitar(k, {43, 48, 52, 57}, 15, 2, 3);
                }
                break;
            case Callback::count:
                break;
        }
        in_callback = false;
    }

    void observe(int k, Byte_reader& in) {
        Slot& s = slots[k];
        if (!s.finder || s.observers >= 2) return;
        ++s.observers;
        // What to do, its argument and the delay are all drawn now. The notification may come many
        // steps later, and by then it must not depend on the input reader.
        const auto what = static_cast<Callback>(in.below(static_cast<int>(Callback::count)));
        const int arg = in.u8();
        auto countdown = std::make_shared<int>(in.below(6));
        s.finder->SearchResults().CollectionChanged(
            [this, k, what, arg, countdown](const NotifyCollectionChangedEventArgs& a) {
                // Each Add takes one from the countdown and other actions leave it alone. Starting
                // from 2, the first two Adds return, the third finds 0 and runs the callback, and
                // after that the value is negative, so it runs once.
                if (a.Action() != NotifyCollectionChangedAction::Add || (*countdown)-- != 0) return;
                run_callback(k, what, arg);
            });
    }
};

std::shared_ptr<ChordRule> make_rule(Byte_reader& in, Harness& h) {
    // Kinds 0 to 11 are the default rules, 12 to 14 are base types that install no filter, 15
    // reuses a pooled rule and 16 gives null. With an empty pool, 15 gives null too.
    const int kind = in.below(17);
    std::shared_ptr<ChordRule> rule;
    if (kind < 12) {
        rule = MakeRule(static_cast<ChordRuleChoice>(kind));
    } else if (kind == 12) {
        rule = std::make_shared<ChordRule>();
    } else if (kind == 13) {
        rule = std::make_shared<NotePitchChordRule>();
    } else if (kind == 14) {
        rule = in.flag() ? std::shared_ptr<ChordRule>(std::make_shared<NoteClassChordRule>())
                         : std::shared_ptr<ChordRule>(std::make_shared<FretChordRule>());
    } else if (kind == 15 && !h.pool.empty()) {
        // The pooled rule may still be in a finder's list, so the same object can be passed back
        // to ReplaceRules, or appear twice in one list.
        return h.pool[static_cast<std::size_t>(in.below(static_cast<int>(h.pool.size())))];
    } else {
        return nullptr;
    }
    // A rule nobody subscribed to: its change notifies no one.
    if (in.flag()) change_property(*rule, in);
    return rule;
}

ChordFinder::RuleList make_rules(Byte_reader& in, Harness& h) {
    ChordFinder::RuleList rules;
    const int n = in.below(6);
    for (int i = 0; i < n; ++i) rules.push_back(make_rule(in, h));
    return rules;
}

std::u16string chord_text(Byte_reader& in, Harness& h) {
    switch (in.below(4)) {
        // Two of the four choices use the table, so about half of the texts come from it and the
        // rest are composed or raw.
        case 0:
        case 1:
            return listed_chords[in.below(static_cast<int>(std::size(listed_chords)))];
        case 2: {
            // Either finder can supply the chord types. If both slots are empty the pointer is
            // null and the text is just a root and a suffix.
            const ChordFinder* f =
                h.slots[0].finder ? h.slots[0].finder.get() : h.slots[1].finder.get();
            std::u16string text = root_names[in.below(static_cast<int>(std::size(root_names)))];
            if (f != nullptr && !f->ChordTypes().empty()) {
                text += f->ChordTypes()[static_cast<std::size_t>(in.u8()) % f->ChordTypes().size()]
                            .Symbol();
            }
            return text + suffixes[in.below(static_cast<int>(std::size(suffixes)))];
        }
        default:
            return wide_text(in.bytes(24));
    }
}

// Half of the choices aim inside the list and the others at its edges. The count itself is the
// telling value: it is a legal place to insert but out of range for changing, removing or reading.
int index_for(Byte_reader& in, const ChordFinder& f) {
    const int count = f.Rules().Count();
    switch (in.below(8)) {
        case 0:
            return count;
        case 1:
            return count + 1;
        case 2:
            return -1;
        case 3:
            return in.any_int(-3, 10);
        default:
            // With no rules this gives 0, which inserting accepts and the other operations refuse.
            return count == 0 ? 0 : in.below(count);
    }
}

// op_names is indexed by these values, so a new operation needs its name at the same position, and
// op_count must stay last because it bounds the draw.
enum Op {
    op_search_listed,
    op_search_text,
    op_set_guitar,
    op_insert,
    op_change,
    op_remove,
    op_get,
    op_replace,
    op_saved_search,
    op_order,
    op_terminate,
    op_recreate,
    op_edit_listed,
    op_edit_pooled,
    op_take_rule,
    op_observe,
    op_construct,
    op_pitch_name,
    op_count
};

const char* const op_names[] = {
    "search listed", "search text",    "SetGuitar",        "InsertEmptyRule",  "ChangeRule",
    "RemoveRule",    "GetRule",        "ReplaceRules",     "DoSavedSearch",    "SetChordOrder",
    "Terminate",     "recreate",       "edit listed rule", "edit pooled rule", "take rule",
    "observe",       "ConstructChord", "GetPitchName"};

// TAVRILO_FUZZ_TRACE=1 prints each step, to read what a crashing input does.
const bool trace = std::getenv("TAVRILO_FUZZ_TRACE") != nullptr;

// Runs one operation and checks what it promises. The order in which bytes are read is the input
// format, so moving or adding a read changes what a stored input does.
void step(Harness& h, Byte_reader& in) {
    const int op = in.below(op_count);
    const int k = in.below(2);
    if (trace) {
        const Slot& t = h.slots[k];
        std::fprintf(stderr, "op %-17s finder %d: %s, %d rules, %d results, %s%s\n", op_names[op],
                     k, t.finder ? (t.has_coln ? "searched" : "no collection") : "none",
                     t.finder ? t.finder->Rules().Count() : 0,
                     t.finder ? t.finder->SearchResults().Count() : 0,
                     t.aligned ? "aligned" : "not aligned", h.order_valid ? "" : ", order invalid");
    }
    Slot& s = h.slots[k];
    // An empty slot can only be refilled. The bytes for the operation and the finder are already
    // used by then, so the loop still moves on.
    if (!s.finder && op != op_recreate) return;
    ChordFinder* f = s.finder.get();
    const int touched = s.touched_by_callback;
    // Operations that publish can run observers before they return. Their exact checks ask this
    // first.
    auto untouched = [&] { return s.touched_by_callback == touched; };
    switch (op) {
        case op_search_listed: {
            std::optional<std::u16string> text =
                listed_chords[in.below(static_cast<int>(std::size(listed_chords)))];
            // Once in a while the text is absent altogether, which is a different input from the
            // empty string in the table.
            if (in.below(16) == 0) text.reset();
            h.search(k, text, nullptr, false);
            break;
        }
        case op_search_text:
            h.search(k, chord_text(in, h), nullptr, false);
            break;
        case op_set_guitar: {
            std::vector<int> tuning;
            // Mostly 0 to 8 strings, and now and then up to 39, to reach the limit on the number
            // of strings.
            const int n = in.below(16) == 0 ? in.below(40) : in.below(9);
            static constexpr int std_pitches[7] = {35, 40, 45, 50, 55, 59, 64};
            const bool standard = in.flag();
            // The standard pitches repeat after seven, so string 7 gets 35 again.
            for (int i = 0; i < n; ++i)
                tuning.push_back(standard ? std_pitches[i % 7] : in.any_int(20, 90));
            const int frets = in.any_int(0, 24);
            const int capo = in.any_int(-1, 12);
            const int span = in.any_int(-1, 6);
            h.set_guitar(k, tuning, frets, capo, span);
            break;
        }
        case op_insert: {
            const int idx = index_for(in, *f);
            const int before = f->Rules().Count();
            const std::uint64_t events = s.result_events;
            const bool done = h.guarded([&] { f->InsertEmptyRule(idx); }, true);
            // Without a collection any index is accepted, even -1, and nothing is inserted.
            if (!s.has_coln) {
                TAVRILO_CHECK(done && f->Rules().Count() == before,
                              "InsertEmptyRule without a search");
            } else if (s.aligned) {
                // Inserting at the end is allowed: with two rules, 0, 1 and 2 are in range and 3
                // is refused.
                TAVRILO_CHECK(done == (idx >= 0 && idx <= before), "InsertEmptyRule range");
                TAVRILO_CHECK(f->Rules().Count() == before + (done ? 1 : 0),
                              "InsertEmptyRule count");
                if (done) {
                    TAVRILO_CHECK(f->Rules()[idx]->Equals(InversionChordRule(InversionChoice::Any)),
                                  "InsertEmptyRule inserts an any-inversion rule");
                }
            }
            // Since inserting publishes no results, no results observer can run here, which is why
            // this case does not ask untouched().
            TAVRILO_CHECK(s.result_events == events, "InsertEmptyRule published");
            break;
        }
        case op_change: {
            const int idx = index_for(in, *f);
            const int kind = in.below(4) == 0 ? in.any_int(0, 11) : in.below(12);
            const int before = f->Rules().Count();
            const std::uint64_t events = s.result_events;
            const bool done =
                h.guarded([&] { f->ChangeRule(idx, static_cast<ChordRuleChoice>(kind)); }, true);
            if (s.has_coln && s.aligned && untouched()) {
                TAVRILO_CHECK(done == (idx >= 0 && idx < before), "ChangeRule range");
                TAVRILO_CHECK(f->Rules().Count() == before, "ChangeRule count");
                if (done) {
                    TAVRILO_CHECK(s.result_events > events, "ChangeRule did not publish");
                    // The default rule is compared only for a known kind and a valid order,
                    // because an order complaint may have cut the operation short.
                    if (kind >= 0 && kind < 12 && h.order_valid) {
                        TAVRILO_CHECK(
                            f->Rules()[idx]->Equals(*MakeRule(static_cast<ChordRuleChoice>(kind))),
                            "ChangeRule installs a default rule");
                    }
                }
            }
            break;
        }
        case op_remove: {
            const int idx = index_for(in, *f);
            const int before = f->Rules().Count();
            const bool done = h.guarded([&] { f->RemoveRule(idx); }, true);
            if (s.has_coln && s.aligned && untouched()) {
                // The last valid index is one below the count, so with three rules 2 removes one
                // and 3 must be refused with the count unchanged.
                TAVRILO_CHECK(done == (idx >= 0 && idx < before), "RemoveRule range");
                TAVRILO_CHECK(f->Rules().Count() == before - (done ? 1 : 0), "RemoveRule count");
            }
            break;
        }
        case op_get: {
            const int idx = index_for(in, *f);
            std::shared_ptr<ChordRule> rule;
            const bool done = h.guarded([&] { rule = f->GetRule(idx); }, true);
            if (!s.has_coln) TAVRILO_CHECK(done && !rule, "GetRule without a search");
            if (s.has_coln && s.aligned) {
                TAVRILO_CHECK(done == (idx >= 0 && idx < f->Rules().Count()), "GetRule range");
            }
            // A rule from GetRule is nobody's: changing it must change nothing.
            if (rule) h.edit_rule(rule, in);
            break;
        }
        case op_replace: {
            const bool none = in.below(8) == 0;
            // The rules are read even when null will be passed, so the bytes after them keep their
            // meaning either way.
            const ChordFinder::RuleList rules = make_rules(in, h);
            const int before = f->Rules().Count();
            const bool had_coln = s.has_coln;
            const bool done = h.guarded([&] { f->ReplaceRules(none ? nullptr : &rules); }, false);
            // A null list means leave the rules alone, which is different from an empty list,
            // where every rule goes.
            if (!had_coln || none) {
                TAVRILO_CHECK(f->Rules().Count() == before, "ReplaceRules that must do nothing");
            } else if (done) {
                h.after_replace(k, rules, touched);
            }
            break;
        }
        case op_saved_search: {
            const std::u16string text = chord_text(in, h);
            const bool none = in.below(4) == 0;
            const ChordFinder::RuleList rules = make_rules(in, h);
            h.search(k, text, none ? nullptr : &rules, true);
            break;
        }
        case op_order: {
            // Most draws give a known order. The rest reach past both ends of the range, where
            // sorting has to fail.
            const int value = in.below(16) < 13 ? in.below(4) : in.any_int(-2, 5);
            h.set_order(k, value);
            break;
        }
        case op_terminate: {
            const int results = f->SearchResults().Count();
            const int rules = f->Rules().Count();
            // Only the collection goes. The published lists stay readable, but from here on the
            // rule operations must do nothing until the next search.
            f->Terminate();
            s.has_coln = false;
            TAVRILO_CHECK(f->SearchResults().Count() == results && f->Rules().Count() == rules,
                          "Terminate keeps results and rules");
            break;
        }
        case op_recreate:
            s.finder.reset();
            // Otherwise the slot stays empty until a later recreate, so the other finder also gets
            // to run alone.
            if (in.flag()) h.create(k);
            break;
        case op_edit_listed: {
            if (f->Rules().Count() == 0) break;
            const std::shared_ptr<ChordRule> rule = f->Rules()[in.below(f->Rules().Count())];
            h.edit_rule(rule, in);
            break;
        }
        case op_edit_pooled:
            if (!h.pool.empty())
                h.edit_rule(
                    h.pool[static_cast<std::size_t>(in.below(static_cast<int>(h.pool.size())))],
                    in);
            break;
        case op_take_rule:
            if (f->Rules().Count() > 0) {
                if (h.pool.size() >= max_pool) h.pool.erase(h.pool.begin());
                // The pool shares the object in the list instead of copying it. Once the rule is
                // removed or replaced there, editing it tests that a detached rule republishes
                // nothing.
                h.pool.push_back(f->Rules()[in.below(f->Rules().Count())]);
            }
            break;
        case op_observe:
            h.observe(k, in);
            break;
        case op_construct: {
            const std::u16string text = wide_text(in.bytes(40));
            std::optional<std::u16string> error;
            const std::optional<GuitarChord> chord = ChordFinder::ConstructChord(text, error);
            TAVRILO_CHECK(chord.has_value() != error.has_value(),
                          "ConstructChord answers one of the two");
            if (chord) {
                // The record is checked against the current instrument, because ConstructChord is
                // static and has nothing to do with the collection of the chosen finder.
                check_record(*chord, Instrument::current(), Record_origin::typed,
                             chord_generator.get_chord_max_num_frets());
            }
            break;
        }
        case op_pitch_name: {
            const int pitch = in.any_int(-24, 130);
            const bool long_name = in.flag();
            const std::optional<std::u16string> name = ChordFinder::GetPitchName(pitch, long_name);
            // Negative pitches have no name, and long names end at 119. So 120 has a short name
            // but no long one.
            const bool defined = pitch >= 0 && !(long_name && pitch >= 120);
            TAVRILO_CHECK(name.has_value() == defined, "GetPitchName " + std::to_string(pitch));
            if (!name) break;
            // A long name is read back as a pitch only from 12 upwards. Below that only the
            // existence of the name is checked.
            if (long_name && pitch >= 12) {
                TAVRILO_CHECK(ChordFinder::GetPitch(*name) == pitch,
                              "GetPitch of " + narrow(*name));
            }
            // A short name carries no octave, so it is read back as a root note, and the whole
            // name must be taken as the root.
            if (!long_name) TAVRILO_CHECK(ChordFinder::GetRootNote(*name) == *name, narrow(*name));
            break;
        }
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    load_library();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    load_library();
    // Every input starts from the instrument and order of a freshly loaded library.
    ChordFinder reset;
    reset.SetGuitar({40, 45, 50, 55, 59, 64}, 12, 0, 4);
    // This finder has not searched, so setting the order sorts nothing and notifies nobody. It is
    // kept to the end to restore the order between steps.
    reset.SetChordOrder(ChordOrder::ByFret);

    Byte_reader in(data, size);
    {
        // The inner scope ends the harness, with its finders and pooled rules, before the cache is
        // cleared below, so nothing here still holds records at that point.
        Harness h;
        h.create(0);
        h.create(1);
        for (int n = 0; n < max_ops && !in.empty(); ++n) {
            // Two steps run with a bad order and the third restores it: the counter reaches 1,
            // then 2, and then 3, which is over the limit.
            if (!h.order_valid && ++h.steps_with_bad_order > 2) {
                // Keep the order valid most of the time.
                reset.SetChordOrder(ChordOrder::ByFret);
                // The order was restored through a finder outside the harness, so the model has to
                // be updated by hand.
                h.order_valid = true;
                h.steps_with_bad_order = 0;
            }
            step(h, in);
            h.check_slots();
        }
        // Rules may outlive their finders; a change then reaches nobody.
        for (int k = 0; k < 2; ++k) h.slots[k].finder.reset();
        // With both slots empty, find_rule finds no list, and edit_rule then demands that neither
        // event counter moves.
        for (const auto& rule : h.pool) {
            // Fixed bytes are used because the loop may have ended by using up the input.
            const std::uint8_t bytes[] = {1, 2, 3, 4};
            Byte_reader more(bytes, sizeof bytes);
            h.edit_rule(rule, more);
        }
    }
    // The order outlives the harness, so an unknown one left by the last steps must not stay
    // behind.
    reset.SetChordOrder(ChordOrder::ByFret);
    // Nothing of this input stays cached, so that the next one allocates from scratch and
    // a leak shows as one.
    chord_generator.clear_cache();
    return 0;
}
