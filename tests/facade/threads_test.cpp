// Finders on several threads at once. Each thread drives its own finder through random
// searches, rule edits, instrument and order changes; what it searches while holding the
// library's lock must match what one thread alone finds, and every notification must reach
// it on its own thread. Run under ThreadSanitizer and AddressSanitizer as well.
#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "facade_support.h"

namespace {

using namespace facade_test;

// The arguments of SetGuitar, in its order.
struct Setup {
    std::vector<int> tuning;
    int frets;
    int capo;
    int span;
};

// The two instruments differ in every field, so a search that ran on another thread's instrument
// is likely to give other chords.
const Setup setups[] = {{standard_tuning, 12, 0, 4}, {{38, 45, 50, 55, 59, 64}, 15, 2, 3}};
const std::u16string chords[] = {u"C", u"Am7", u"D/F\u266F"};
const ChordOrder orders[] = {ChordOrder::ByFret, ChordOrder::ByEaseOfPlay, ChordOrder::Natural};
// All threads read these same rule objects. That works because a saved search copies the rules it
// is given, so later edits through a finder's own rules do not reach them.
const ChordFinder::RuleList rule_sets[] = {
    {},
    {std::make_shared<NoBarreChordRule>(), std::make_shared<InversionChordRule>()},
};

using Key = std::tuple<int, int, int, int>;  // setup, chord, order, rule set

// One search whose every input is given, made as one step under the lock.
std::vector<std::string> exact_search(ChordFinder& finder, const Key& key) {
    // Instrument and order are shared by all finders. Without holding the lock across the whole
    // function, another thread could change them between these calls and the search.
    const auto lock = library_lock();
    const auto& [setup, chord, order, rules] = key;
    const Setup& s = setups[setup];
    finder.SetGuitar(s.tuning, s.frets, s.capo, s.span);
    finder.SetChordOrder(orders[order]);
    // Puts back the four options that the random steps may have changed; otherwise the result
    // would depend on more than the key.
    finder.SecondBarre(false);
    finder.MinSoundingStrings(4);
    finder.Unisons(false);
    finder.OpenStringsOutsideSpan(false);
    // Passing a rule list, even an empty one, replaces whatever rules the random steps left in the
    // finder.
    finder.DoSavedSearch(chords[chord], &rule_sets[rules]);
    return notations(finder);
}

// Fills the table for every combination, 2 setups by 3 chords by 3 orders by 2 rule sets, or 36
// searches, all on the calling thread.
std::map<Key, std::vector<std::string>> expected_results() {
    std::map<Key, std::vector<std::string>> expected;
    ChordFinder finder;
    for (int s = 0; s < std::ssize(setups); ++s)
        for (int c = 0; c < std::ssize(chords); ++c)
            for (int o = 0; o < std::ssize(orders); ++o)
                for (int r = 0; r < std::ssize(rule_sets); ++r) {
                    const Key key{s, c, o, r};
                    expected[key] = exact_search(finder, key);
                }
    return expected;
}

// Each thread writes only its own report, and the main thread reads it after joining, so plain
// integers are enough.
struct Thread_report {
    int mismatches = 0;
    std::string first_mismatch;
    int foreign_notifications = 0;
    int exact_searches = 0;
};

void drive(int seed, const std::map<Key, std::vector<std::string>>& expected,
           Thread_report& report) {
    // A fixed seed gives the thread the same random numbers on each run; how the threads
    // interleave still varies.
    std::mt19937 random(static_cast<unsigned>(seed));
    // Returns 0 to n - 1 and needs n to be at least 1, hence the checks for an empty rule list
    // below.
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const std::thread::id me = std::this_thread::get_id();

    ChordFinder finder;
    // A handler that calls back into the library on its own thread, with the lock held.
    const event_token token =
        finder.SearchResults().CollectionChanged([&](const NotifyCollectionChangedEventArgs&) {
            if (std::this_thread::get_id() != me) ++report.foreign_notifications;
            (void)ChordFinder::GetStandardTuning();
        });
    // The last three cannot be read as chords and make the search throw, so failed searches are
    // part of the mix.
    const std::u16string texts[] = {u"G7", u"Em", u"C9", u"Bm7\u266D5", u"", u"H", u"Cxyz"};
    for (int step = 0; step < 60; ++step) {
        // Counted afresh at each step, since the step before may have added, removed or replaced
        // rules.
        const int rules = finder.Rules().Count();
        try {
            switch (pick(10)) {
                case 0: {
                    const Key key{pick(std::ssize(setups)), pick(std::ssize(chords)),
                                  pick(std::ssize(orders)), pick(std::ssize(rule_sets))};
                    ++report.exact_searches;
                    // The counter is touched only on a mismatch, and its old value is 0 only the
                    // first time, so the chord of the first mismatch is the one kept. Using at()
                    // never inserts, so the threads can read the shared map together.
                    if (exact_search(finder, key) != expected.at(key) && report.mismatches++ == 0) {
                        report.first_mismatch = to_utf8(chords[std::get<1>(key)]);
                    }
                    break;
                }
                case 1:
                    // Caught here because the outer handler takes only out_of_range; a refused
                    // text is an expected outcome.
                    try {
                        search(finder, texts[pick(std::ssize(texts))]);
                    } catch (const InvalidChordSpecException&) {
                    }
                    break;
                case 2:
                    if (rules > 0)
                        finder.ChangeRule(pick(rules), static_cast<ChordRuleChoice>(pick(12)));
                    break;
                case 3:
                    if (rules > 0) {
                        // Edits through the rule objects reach the finder through its handler.
                        const std::shared_ptr<ChordRule> rule = finder.Rules()[pick(rules)];
                        // At most one branch runs, and a rule of another kind is left alone.
                        // Pitches run from 40 to 69 and frets from 0 to 5.
                        if (auto* pitch = dynamic_cast<NotePitchChordRule*>(rule.get()))
                            pitch->Pitch(40 + pick(30));
                        else if (auto* fret = dynamic_cast<FretChordRule*>(rule.get()))
                            fret->Fret(pick(6));
                        else if (auto* inversion = dynamic_cast<InversionChordRule*>(rule.get()))
                            inversion->Inversion(static_cast<InversionChoice>(pick(5)));
                    }
                    break;
                case 4:
                    // An empty list always gets an insertion. Inserting allows one position more
                    // than removing, as a rule may also go at the end.
                    if (rules > 0 && pick(2) == 0)
                        finder.RemoveRule(pick(rules));
                    else
                        finder.InsertEmptyRule(pick(rules + 1));
                    break;
                case 5: {
                    const Setup& s = setups[pick(std::ssize(setups))];
                    // Changes the instrument under the other threads too, while this finder keeps
                    // its results until it searches again.
                    finder.SetGuitar(s.tuning, s.frets, s.capo, s.span);
                    break;
                }
                case 6:
                    finder.SetChordOrder(orders[pick(std::ssize(orders))]);
                    break;
                case 7:
                    // The loop goes on using the finder after this call.
                    finder.Terminate();
                    break;
                case 9:
                    // Shapes beyond the default model, which the exact searches undo.
                    finder.SecondBarre(pick(2) == 0);
                    finder.MinSoundingStrings(3 + pick(2));
                    finder.Unisons(pick(2) == 0);
                    finder.OpenStringsOutsideSpan(pick(2) == 0);
                    break;
                case 8: {
                    std::optional<std::u16string> error;
                    (void)ChordFinder::ConstructChord(u"[X 3R 2 0 1 0]", error);
                    // Builds and destroys a second finder while other threads are busy with
                    // theirs.
                    ChordFinder passer_by;
                    (void)passer_by.ChordTypes().size();
                    break;
                }
            }
        } catch (const std::out_of_range&) {
            // A rule list whose positions and filters differ; nothing changed.
        }
    }
    // The handler refers to locals of this function, so it is removed before they go out of scope.
    finder.SearchResults().CollectionChanged(token);
}

TEST(Threads, EightFindersOnEightThreads) {
    // Must be complete before the first thread starts; from then on the map is only read, so it
    // needs no lock.
    const std::map<Key, std::vector<std::string>> expected = expected_results();
    constexpr int thread_count = 8;
    // Sized once and not resized, so the references handed to the threads stay valid.
    std::vector<Thread_report> reports(thread_count);
    std::vector<std::thread> threads;
    for (int i = 0; i < thread_count; ++i)
        threads.emplace_back(drive, 1000 + i, std::cref(expected), std::ref(reports[i]));
    // Joining comes first: only then are the reports final and free to read.
    for (std::thread& t : threads) t.join();

    int exact = 0;
    for (const Thread_report& report : reports) {
        EXPECT_EQ(report.mismatches, 0) << "first for " << report.first_mismatch;
        EXPECT_EQ(report.foreign_notifications, 0);
        exact += report.exact_searches;
    }
    // Guards against passing without a single comparison. Of 480 steps in all, about one in ten is
    // an exact search.
    EXPECT_GT(exact, 0);
    // The threads leave a random instrument and order behind in the state that all finders share.
    restore_shared_state();
}

// A finder's own list, read without the lock as the contract allows, while another thread
// makes, drives and drops finders of its own: what one finder publishes or releases never
// touches another's records.
TEST(Threads, FindersOnTwoThreadsShareNothing) {
    ChordFinder mine;
    search(mine, u"C13");
    const std::vector<GuitarChord> expected = results(mine);
    ASSERT_FALSE(expected.empty());
    std::atomic<bool> done{false};
    std::thread other([&] {
        ChordFinder kept;
        for (int i = 0; i < 30; ++i) {
            ChordFinder passer_by;
            search(passer_by, i % 2 == 0 ? u"C13" : u"E5");
            search(kept, i % 3 == 0 ? u"C13" : u"Am7");
        }
        done = true;
    });
    int reads = 0;
    int differences = 0;
    while (!done || reads == 0) {
        differences += !std::equal(expected.begin(), expected.end(), mine.SearchResults().begin(),
                                   mine.SearchResults().end());
        ++reads;
    }
    other.join();
    EXPECT_EQ(differences, 0) << "of " << reads << " reads";
}

// The lock nests on its own thread, and a held lock (even after an inner one is released)
// keeps another thread out until the outer one ends: the other thread sees only what was
// written under it.
TEST(Threads, LibraryLockNestsAndExcludes) {
    int guarded = 0;
    int seen = -1;
    std::atomic<bool> waiting{false};
    std::thread other;
    {
        const auto outer = library_lock();
        { const LibraryLock inner; }
        other = std::thread([&] {
            waiting = true;
            const auto lock = library_lock();
            seen = guarded;
        });
        while (!waiting) std::this_thread::yield();
        // Give the other thread every chance to get in if the lock let it.
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
        guarded = 1;
    }
    other.join();
    EXPECT_EQ(seen, 1);
}

}  // namespace
