// The chord generator: its first-in first-out cache of three lists, the clearing rule of
// each setter, the guitar in force, and lists that outlive their place in the cache.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "guitar/chord_generator.h"
#include "guitar/guitar.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_shape.h"

namespace Velmora {
namespace {

// Open-string pitches as MIDI numbers, E2 to E4, lowest string first: index 0 is the string that
// get_open_pitch(0) reports.
constexpr int std_pitches[6] = {40, 45, 50, 55, 59, 64};

using Shape_handle = Counted_handle<Chord_shape>;
using List_ptr = Chord_generator::List_ptr;

// Each call allocates a new chord type, so two calls with one formula give two different cache
// keys. The returned handle takes ownership of the object.
Shape_handle make_shape(const char* formula) {
    return Shape_handle(new Tetra_chord_shape(u"test", {u""}, formula));
}

// Leaves the global generator and the four guitars as the library starts them, whatever a
// test did, so that other tests in the same program see the standard instrument.
void restore_standard_instrument() {
    // The fret count, the capo and the chord width act on the guitar in force only, so each guitar
    // has to be put in force in turn. Classical comes last because it then stays in force, and the
    // tests take it as the default.
    for (guitar_kind_t kind :
         {acoustic_guitar_kind, jazz_guitar_kind, electric_guitar_kind, classical_guitar_kind}) {
        chord_generator.set_guitar(kind);
        chord_generator.set_num_frets(12);
        chord_generator.set_capo(0);
        chord_generator.set_chord_max_num_frets(4);
    }
    // The tuning and the reach go to every guitar at once, so one call after the loop is enough.
    chord_generator.set_tuning(std_pitches, 6);
    chord_generator.set_reach(Reach_settings());
    // A setter that is given the value already in force may leave the lists in place, so the cache
    // is emptied explicitly. Without this a test could start with lists from an earlier one.
    chord_generator.clear_cache();
}

Reach_settings with_unisons() {
    Reach_settings reach;
    reach.allow_unisons = true;
    return reach;
}

// The generator and the guitars are global, so the state is restored on both sides of a test:
// before it, to start from known settings, and after it, to leave nothing behind for other suites.
class GeneratorTest : public ::testing::Test {
  protected:
    void SetUp() override { restore_standard_instrument(); }
    void TearDown() override { restore_standard_instrument(); }

    // Passes the same handle on every call, so within a test the keys differ by root alone.
    List_ptr get(int root) { return chord_generator.get_chords(root, major); }

    const Shape_handle major = make_shape("1,3,5");
    // Four keys of one chord type.
    static constexpr int a = 48, b = 50, c = 52, d = 53;
};

TEST_F(GeneratorTest, SameKeyHits) {
    const List_ptr first = get(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(chord_generator.get_num_cached(), 1u);
    // Equal addresses prove a hit, where equal contents could come from a second enumeration. The
    // comparison is sound because `first` is still held: while it lives, no new list can take its
    // address.
    EXPECT_EQ(get(a).get(), first.get());
    EXPECT_EQ(chord_generator.get_num_cached(), 1u);
    // A copy of the handle names the same chord type object: still the same key.
    const Shape_handle same = major;
    EXPECT_EQ(chord_generator.get_chords(a, same).get(), first.get());

    // Enumerates without the cache on the classical guitar, which the set-up left in force. The
    // check that the list is not empty keeps the size comparison from passing as 0 against 0.
    Guitar_chord_list direct;
    get_all_chords(classical_guitar, a, major, direct);
    EXPECT_EQ(first->size(), direct.size());
    EXPECT_FALSE(first->empty());
}

TEST_F(GeneratorTest, RootIsComparedAsGiven) {
    const List_ptr low = get(a);
    // Roots 48 and 60 give lists of equal size but take two places in the cache: the root is not
    // reduced to its pitch class before the lookup.
    const List_ptr high = get(a + 12);  // same pitch class, another key
    EXPECT_NE(low.get(), high.get());
    EXPECT_EQ(chord_generator.get_num_cached(), 2u);
    EXPECT_EQ(low->size(), high->size());
}

TEST_F(GeneratorTest, FourthKeyEvictsTheOldest) {
    // Declarators are initialised from left to right, so the keys enter as a, b, c, and a is the
    // oldest. Holding all three lists also keeps their addresses from being reused, which the
    // pointer comparisons below need.
    const List_ptr la = get(a), lb = get(b), lc = get(c);
    EXPECT_EQ(chord_generator.get_num_cached(), 3u);
    const List_ptr ld = get(d);
    EXPECT_EQ(chord_generator.get_num_cached(), 3u);
    // A went: asking again enumerates anew, and evicts B.
    const List_ptr la2 = get(a);
    EXPECT_NE(la2.get(), la.get());
    EXPECT_EQ(la2->size(), la->size());
    // The three hits are checked before the miss on b, because a miss changes the cache: asking
    // for b first would have evicted c.
    EXPECT_EQ(get(c).get(), lc.get());
    EXPECT_EQ(get(d).get(), ld.get());
    EXPECT_EQ(get(a).get(), la2.get());
    EXPECT_NE(get(b).get(), lb.get());
    EXPECT_EQ(chord_generator.get_num_cached(), 3u);
}

// Shared ownership keeps no list alive that nobody holds.
TEST_F(GeneratorTest, DiscardedListIsFreedWhenNotHeld) {
    // The temporary List_ptr dies at the end of the statement, so the cache is left as the only
    // owner and the weak pointer shows when the list is freed.
    const std::weak_ptr<Guitar_chord_list> evicted = get(a);
    get(b);
    get(c);
    // With b and c added the cache is full but nothing has been evicted yet; the next new key, d,
    // pushes a out and frees its list.
    EXPECT_FALSE(evicted.expired());
    get(d);
    EXPECT_TRUE(evicted.expired());
    // The cache holds b, c, d at this point, so this is a hit and only clear_cache() can end the
    // list's life.
    const std::weak_ptr<Guitar_chord_list> cleared = get(b);
    chord_generator.clear_cache();
    EXPECT_TRUE(cleared.expired());
}

TEST_F(GeneratorTest, HitDoesNotRenewAKey) {
    const List_ptr la = get(a), lb = get(b), lc = get(c);
    // A hit on the oldest key must leave the order as it is. If it renewed a, the request for d
    // would evict b, and the check on b below would fail.
    EXPECT_EQ(get(a).get(), la.get());
    get(d);
    EXPECT_EQ(get(b).get(), lb.get());
    EXPECT_EQ(get(c).get(), lc.get());
    // Checked last, since this miss evicts b.
    EXPECT_NE(get(a).get(), la.get());
}

TEST_F(GeneratorTest, ChordTypesBuiltAnewNeverHit) {
    // Both chord types spell the same formula but are separate objects, and the key compares the
    // object. The first list is still held and keeps its chord type alive, so the second cannot be
    // created at the same address and hit by accident.
    const List_ptr first = chord_generator.get_chords(a, make_shape("1,3,5"));
    const List_ptr second = chord_generator.get_chords(a, make_shape("1,3,5"));
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->size(), second->size());
    EXPECT_EQ(chord_generator.get_num_cached(), 2u);
}

TEST_F(GeneratorTest, EachSetterClearsByItsOwnRule) {
    // One row per setter call. `before` prepares the state, `action` is the call under test, and
    // `clears` tells whether the cached list must be gone afterwards.
    struct Case {
        const char* name;
        std::function<void()> before;  // run before the list is cached
        std::function<void()> action;
        bool clears;
    };
    auto nothing = [] {};
    // The rules differ on an unchanged value: set_num_frets(12) at 12 keeps the lists, while
    // set_capo(0) at 0 drops them. Asking for 40 frets clears from 12 but not from 36. Refused
    // capos and unknown guitar kinds keep the lists.
    const Case cases[] = {
        {"set_num_frets(0) at 12", nothing, [] { chord_generator.set_num_frets(0); }, false},
        {"set_num_frets(-3) at 12", nothing, [] { chord_generator.set_num_frets(-3); }, false},
        {"set_num_frets(12) at 12", nothing, [] { chord_generator.set_num_frets(12); }, false},
        {"set_num_frets(15) at 12", nothing, [] { chord_generator.set_num_frets(15); }, true},
        {"set_num_frets(40) at 12", nothing, [] { chord_generator.set_num_frets(40); }, true},
        {"set_num_frets(40) at 36", [] { chord_generator.set_num_frets(36); },
         [] { chord_generator.set_num_frets(40); }, false},
        {"set_capo(0) at 0", nothing, [] { EXPECT_TRUE(chord_generator.set_capo(0)); }, true},
        {"set_capo(2) at 0", nothing, [] { EXPECT_TRUE(chord_generator.set_capo(2)); }, true},
        {"set_capo(12), refused", nothing, [] { EXPECT_FALSE(chord_generator.set_capo(12)); },
         false},
        {"set_capo(-1), refused", nothing, [] { EXPECT_FALSE(chord_generator.set_capo(-1)); },
         false},
        {"set_chord_max_num_frets(4) at 4", nothing,
         [] { chord_generator.set_chord_max_num_frets(4); }, false},
        {"set_chord_max_num_frets(5) at 4", nothing,
         [] { chord_generator.set_chord_max_num_frets(5); }, true},
        {"set_tuning, same tuning", nothing, [] { chord_generator.set_tuning(std_pitches, 6); },
         true},
        {"set_guitar, same guitar", nothing, [] { chord_generator.set_guitar(&classical_guitar); },
         true},
        {"set_guitar(25), same guitar", nothing,
         [] { chord_generator.set_guitar(classical_guitar_kind); }, true},
        {"set_guitar(29)", nothing, [] { chord_generator.set_guitar(electric_guitar_kind); }, true},
        {"set_guitar(28)", nothing,
         [] { chord_generator.set_guitar(static_cast<guitar_kind_t>(28)); }, false},
        {"set_guitar(0)", nothing,
         [] { chord_generator.set_guitar(static_cast<guitar_kind_t>(0)); }, false},
        {"set_reach, same reach", nothing, [] { chord_generator.set_reach(Reach_settings()); },
         false},
        {"set_reach, unisons", nothing, [] { chord_generator.set_reach(with_unisons()); }, true},
        {"set_reach, unisons again", [] { chord_generator.set_reach(with_unisons()); },
         [] { chord_generator.set_reach(with_unisons()); }, false},
        {"clear_cache", nothing, [] { chord_generator.clear_cache(); }, true},
    };
    for (const Case& k : cases) {
        // The rows share one test body, so the settings of the previous row have to be undone
        // here; SetUp runs only once for all of them.
        restore_standard_instrument();
        k.before();
        // Held across the action so that a list made later cannot get the same address and pass
        // for a hit.
        const List_ptr held = get(a);
        ASSERT_EQ(chord_generator.get_num_cached(), 1u) << k.name;
        k.action();
        // The count has to be read before the next get(a), which would put a list back and bring
        // it to 1 in either case.
        EXPECT_EQ(chord_generator.get_num_cached(), k.clears ? 0u : 1u) << k.name;
        EXPECT_EQ(get(a).get() == held.get(), !k.clears) << k.name;
    }
}

TEST_F(GeneratorTest, SetGuitarByKind) {
    struct Case {
        int kind;
        Guitar* guitar;
    };
    // 25, 26, 27 and 29 each select a guitar. The null rows, among them the gap at 28, expect the
    // guitar in force to stay.
    const Case cases[] = {
        {25, &classical_guitar}, {26, &acoustic_guitar}, {27, &jazz_guitar}, {29, &electric_guitar},
        {28, nullptr},           {24, nullptr},          {30, nullptr},      {-1, nullptr},
    };
    for (const Case& k : cases) {
        // Were the default in force, an unknown kind that fell back to the classical guitar would
        // look the same as one that was ignored.
        chord_generator.set_guitar(&jazz_guitar);  // a guitar other than the default
        chord_generator.set_guitar(static_cast<guitar_kind_t>(k.kind));
        EXPECT_EQ(chord_generator.get_guitar(), k.guitar != nullptr ? k.guitar : &jazz_guitar)
            << "kind " << k.kind;
    }
}

TEST_F(GeneratorTest, TuningAndReachGoToEveryGuitarOtherSettingsToTheOneInForce) {
    // Only the lowest string differs from the standard tuning, 38 instead of 40, so reading string
    // 0 is enough to see whether a guitar received it.
    const int drop_d[] = {38, 45, 50, 55, 59, 64};
    chord_generator.set_guitar(&jazz_guitar);
    chord_generator.set_tuning(drop_d, 6);
    // The casts give the braced list a single element type, which the range-based loop needs to
    // deduce it.
    for (const Guitar* g :
         {static_cast<const Guitar*>(&classical_guitar),
          static_cast<const Guitar*>(&acoustic_guitar), static_cast<const Guitar*>(&jazz_guitar),
          static_cast<const Guitar*>(&electric_guitar)}) {
        EXPECT_EQ(g->get_open_pitch(0), 38);
    }
    // The reach is the player's too.
    chord_generator.set_reach(with_unisons());
    for (const Guitar* g :
         {static_cast<const Guitar*>(&classical_guitar),
          static_cast<const Guitar*>(&acoustic_guitar), static_cast<const Guitar*>(&jazz_guitar),
          static_cast<const Guitar*>(&electric_guitar)}) {
        EXPECT_TRUE(g->get_reach().allow_unisons);
    }
    // From here on the settings belong to the guitar in force: jazz takes 15 frets, capo 1 and
    // width 3, while classical must still show 12, 0 and 4.
    chord_generator.set_num_frets(15);
    EXPECT_TRUE(chord_generator.set_capo(1));
    chord_generator.set_chord_max_num_frets(3);
    EXPECT_EQ(chord_generator.get_chord_max_num_frets(), 3);
    EXPECT_EQ(jazz_guitar.get_num_frets(), 15);
    EXPECT_EQ(jazz_guitar.get_capo_idx(), 1);
    EXPECT_EQ(classical_guitar.get_num_frets(), 12);
    EXPECT_EQ(classical_guitar.get_capo_idx(), 0);
    EXPECT_EQ(classical_guitar.get_chord_max_num_frets(), 4);

    // The list is made on the guitar in force.
    const List_ptr list = get(a);
    // The direct enumeration uses the jazz guitar with its changed settings, so the sizes agree
    // only if the generator worked with those too.
    Guitar_chord_list direct;
    get_all_chords(jazz_guitar, a, major, direct);
    EXPECT_EQ(list->size(), direct.size());
}

TEST_F(GeneratorTest, EmptyListIsCachedToo) {
    const int three[] = {50, 55, 59};
    chord_generator.set_tuning(three, 3);
    // No chord is found on this three-string tuning. The result is an empty list and not null, and
    // it takes a place in the cache, so the second request does not enumerate again.
    const List_ptr list = get(a);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(chord_generator.get_num_cached(), 1u);
    EXPECT_EQ(get(a).get(), list.get());
}

// Reads every fingering of a list the way a chord collection does.
std::u16string read_all(const Guitar_chord_list& list) {
    // Follows the pointers from the list to its fingerings, their notes and the chord type, so a
    // comparison of two readings shows that all of these are still intact.
    std::u16string seen;
    for (const Guitar_chord* chord : list) {
        seen += chord->get_shape()->get_formula();
        for (int i = 0; i < chord->get_num_notes(); ++i) {
            const Guitar_chord_note& note = *chord->get_note(i);
            // Gives each fret its own character without aiming at readable digits: fret 10 becomes
            // ':', the character after '9'.
            seen += static_cast<char16_t>(u'0' + note.get_fret());
            // A note can lack a chord degree, in which case the pointer is null and only its fret
            // is recorded.
            if (note.get_chord_info() != nullptr) seen += note.get_chord_info()->get_mus_notation();
        }
        // The playability score is reduced to whether it is above zero, so its exact value does
        // not enter the comparison.
        seen += static_cast<char16_t>(chord->get_pl_score() > 0 ? u'+' : u'0');
    }
    return seen;
}

TEST_F(GeneratorTest, HeldListOutlivesEviction) {
    const List_ptr held = get(a);
    // Taken while the list is still cached, as the reference for the readings after eviction. An
    // empty string would make those comparisons meaningless, hence the assertion that follows.
    const std::u16string before = read_all(*held);
    ASSERT_FALSE(before.empty());
    get(b);
    get(c);
    get(d);
    EXPECT_EQ(chord_generator.get_num_cached(), 3u);
    EXPECT_EQ(read_all(*held), before);
    const List_ptr fresh = get(a);
    EXPECT_NE(fresh.get(), held.get());
    // A new enumeration of the same key yields the same fingerings in the same order.
    EXPECT_EQ(read_all(*fresh), before);
}

// The list keeps its chord type alive too: here the list is the last holder of both.
TEST_F(GeneratorTest, HeldListOutlivesClearingAndItsChordType) {
    struct Case {
        const char* name;
        std::function<void()> clear;
    };
    // Each of these clears the cache even when it sets the value already in force, so the rows
    // need no change of settings between them.
    const Case cases[] = {
        {"clear_cache", [] { chord_generator.clear_cache(); }},
        {"set_tuning", [] { chord_generator.set_tuning(std_pitches, 6); }},
        {"set_capo", [] { EXPECT_TRUE(chord_generator.set_capo(0)); }},
        {"set_guitar", [] { chord_generator.set_guitar(&classical_guitar); }},
    };
    for (const Case& k : cases) {
        List_ptr held;
        std::u16string before;
        {
            // The local handle ends with the inner block, which leaves the chord type to the cache
            // and the list.
            const Shape_handle shape = make_shape("1,3,(5),b7,(9),13");
            held = chord_generator.get_chords(a, shape);
            before = read_all(*held);
        }
        ASSERT_FALSE(before.empty()) << k.name;
        ASSERT_EQ(chord_generator.get_num_cached(), 1u) << k.name;
        k.clear();
        EXPECT_EQ(chord_generator.get_num_cached(), 0u) << k.name;
        // A count of 1 is the list's own handle: clearing must also have dropped any handle that
        // the cache kept as part of its key.
        EXPECT_EQ(held->shape.use_count(), 1) << k.name;
        EXPECT_EQ(read_all(*held), before) << k.name;
        held.reset();  // the last holder frees the list, its fingerings and the chord type
    }
}

}  // namespace
}  // namespace Velmora
