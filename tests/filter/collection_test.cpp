// The chord collection: default rules, moving to another chord, when the filtered list is
// stale, the orders, copying, and a source list that the generator's cache has discarded.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filter/chord_predicate.h"
#include "filter/guitar_chord_coln.h"
#include "guitar/chord_generator.h"
#include "guitar/guitar_chord.h"
#include "guitar/natural_order.h"
#include "theory/chord_shape_mgr.h"

namespace {

using namespace Velmora;

using Shape = Counted_handle<Chord_shape>;
using Slots = std::vector<Chord_predicate*>;

constexpr int c3 = 48;

Shape make_shape(const char* formula, int altered_bass_pc = -1) {
    auto* shape = new Tetra_chord_shape(u"test", {u""}, formula);
    if (altered_bass_pc >= 0) shape->set_altered_bass(altered_bass_pc);
    return Shape(shape);
}

Slots slots_of(Guitar_chord_coln& coln) {
    Slots slots;
    for (int i = 0; i < coln.get_num_predicates(); ++i) slots.push_back(coln.get_predicate(i));
    return slots;
}

// Replaces the rules the way the facade does: clear, then insert and fill each slot.
void set_slots(Guitar_chord_coln& coln, const Slots& slots) {
    coln.clear();
    for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
        coln.add_predicate(i);
        coln.set_predicate(i, slots[i]);
    }
}

std::vector<Guitar_chord*> sorted(std::vector<Guitar_chord*> chords) {
    std::sort(chords.begin(), chords.end());
    return chords;
}

// The order each comparator id promises, checked on its keys rather than through the
// comparator itself.
bool in_order(Chord_comparator_id id, const Guitar_chord& a, const Guitar_chord& b) {
    struct Keys {
        float k1, k2, k3;
    };
    auto keys = [id](const Guitar_chord& c) -> Keys {
        // Higher musical score first: negate it so that every key sorts ascending.
        switch (id) {
            case by_mus_score_id:
                return {-c.get_mus_score(), c.get_pl_score(), float(c.get_start_fret())};
            case by_pl_score_id:
                return {c.get_pl_score(), -c.get_mus_score(), float(c.get_start_fret())};
            default:
                return {float(c.get_start_fret()), -c.get_mus_score(), c.get_pl_score()};
        }
    };
    const Keys ka = keys(a), kb = keys(b);
    if (ka.k1 != kb.k1) return ka.k1 < kb.k1;
    if (ka.k2 != kb.k2) return ka.k2 < kb.k2;
    return ka.k3 <= kb.k3;
}

void expect_ordered(Chord_comparator_id id, const std::vector<Guitar_chord*>& chords) {
    for (std::size_t i = 1; i < chords.size(); ++i) {
        EXPECT_TRUE(in_order(id, *chords[i - 1], *chords[i]))
            << "id " << id << " at " << i << ": " << chords[i - 1]->to_string(true) << " before "
            << chords[i]->to_string(true);
    }
}

// Counts its calls; passes everything.
class Counting_predicate : public Mutable_chord_predicate {
  public:
    explicit Counting_predicate(int* calls_val) : calls(calls_val) {}
    bool eval(const Guitar_chord&) const override {
        ++*calls;
        return true;
    }
    Chord_predicate* get_new_copy() override { return new Counting_predicate(calls); }

  private:
    int* calls;
};

class Guitar_chord_coln_test : public ::testing::Test {
  protected:
    void TearDown() override {
        chord_comparator_id = by_fret_id;
        const int std_tuning[6] = {40, 45, 50, 55, 59, 64};
        chord_generator.set_tuning(std_tuning, 6);
        chord_generator.set_num_frets(12);
        chord_generator.set_capo(0);
        chord_generator.set_chord_max_num_frets(4);
    }

    Shape major = make_shape("1,3,5");
    Shape seventh = make_shape("1,3,5,b7");
    Shape major_over_g = make_shape("1,3,5", 7);
};

TEST_F(Guitar_chord_coln_test, default_slots) {
    Guitar_chord_coln plain(c3, major);
    EXPECT_EQ(slots_of(plain), (Slots{&root_pos_chord_p, &silent_gstrings_btw_index_n_thumb_p}));
    Guitar_chord_coln over_bass(c3, major_over_g);
    EXPECT_EQ(slots_of(over_bass), (Slots{&silent_gstrings_btw_index_n_thumb_p}));

    // The source is the generator's list for the key, shared rather than copied.
    EXPECT_EQ(plain.get_all_chords(), chord_generator.get_chords(c3, major));
    EXPECT_EQ(plain.get_root_note(), c3);
    EXPECT_EQ(plain.get_chord_shape().get(), major.get());

    plain.set_default_predicates();
    EXPECT_EQ(slots_of(plain), (Slots{&root_pos_chord_p, &silent_gstrings_btw_index_n_thumb_p}));

    // The defaults filter: every result is in root position with no silent string inside.
    for (Guitar_chord* chord : *plain.get_chords()) {
        EXPECT_TRUE(root_pos_chord_p.eval(*chord));
        EXPECT_TRUE(silent_gstrings_btw_index_n_thumb_p.eval(*chord));
    }
    EXPECT_FALSE(plain.get_chords()->empty());
    EXPECT_LT(plain.get_chords()->size(), plain.get_all_chords()->size());
}

TEST_F(Guitar_chord_coln_test, reset_keeps_the_predicates_that_still_apply) {
    Shape minor = make_shape("1,b3,5");
    struct Row {
        const char* name;
        Shape from, to;
        Slots before;
        bool make_root_pos;
        Slots after;
    };
    const Row rows[] = {
        {"seventh to triad",
         seventh,
         major,
         {&first_inv_chord_p, &third_inv_chord_p, &no_barre_p, &top_note_is_7th_p,
          &top_note_is_3rd_p, &ignore_gstring0_p},
         false,
         {&first_inv_chord_p, &no_barre_p, &top_note_is_3rd_p, &ignore_gstring0_p}},
        {"triad to seventh",
         major,
         seventh,
         {&third_inv_chord_p, &top_note_is_5th_p},
         false,
         {&third_inv_chord_p, &top_note_is_5th_p}},
        {"any inversion alone", major, minor, {&any_inv_chord_p}, false, {&any_inv_chord_p}},
        {"any inversion and no barre",
         major,
         minor,
         {&any_inv_chord_p, &no_barre_p},
         false,
         {&no_barre_p}},
        {"nothing left",
         seventh,
         major,
         {&third_inv_chord_p, &top_note_is_7th_p},
         false,
         {&any_inv_chord_p}},
        {"empty slots go", major, minor, {nullptr, &no_barre_p, nullptr}, false, {&no_barre_p}},
        {"to a chord over a bass",
         major,
         major_over_g,
         {&root_pos_chord_p, &no_barre_p, &top_note_is_5th_p},
         false,
         {&no_barre_p, &top_note_is_5th_p}},
        {"root position made, triad",
         major,
         minor,
         {&first_inv_chord_p, &no_barre_p},
         true,
         {&root_pos_chord_p, &no_barre_p}},
        {"root position made, over a bass",
         major,
         major_over_g,
         {&first_inv_chord_p, &no_barre_p},
         true,
         {&no_barre_p}},
        {"root position kept in place",
         major,
         minor,
         {&no_barre_p, &root_pos_chord_p, &second_inv_chord_p},
         true,
         {&no_barre_p, &root_pos_chord_p}},
        {"root position not asked",
         major,
         minor,
         {&first_inv_chord_p, &no_barre_p},
         false,
         {&first_inv_chord_p, &no_barre_p}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Guitar_chord_coln coln(c3, row.from);
        set_slots(coln, row.before);
        coln.get_chords();
        coln.reset(c3 + 2, row.to, row.make_root_pos);
        EXPECT_FALSE(coln.is_valid());
        EXPECT_EQ(coln.get_root_note(), c3 + 2);
        EXPECT_EQ(coln.get_chord_shape().get(), row.to.get());
        EXPECT_EQ(slots_of(coln), row.after);
        // The source list is now the new key's, and so are the results.
        EXPECT_EQ(coln.get_all_chords(), chord_generator.get_chords(c3 + 2, row.to));
        for (Guitar_chord* chord : *coln.get_chords()) {
            ASSERT_EQ(chord->get_shape(), row.to.get());
        }
    }
}

TEST_F(Guitar_chord_coln_test, reset_keeps_mutable_predicates_as_they_are) {
    Guitar_chord_coln coln(c3, seventh);
    auto* pitch = new Top_note_pitch_predicate(3, 64);
    set_slots(coln, {&top_note_is_7th_p, pitch, &no_barre_p});
    coln.reset(c3, major, false);
    ASSERT_EQ(slots_of(coln), (Slots{pitch, &no_barre_p}));
    EXPECT_EQ(pitch->get_ref_pitch(), 64);
    for (Guitar_chord* chord : *coln.get_chords()) {
        EXPECT_LE(chord->get_top_note()->get_pitch(), 64);
    }
}

TEST_F(Guitar_chord_coln_test, set_predicate_and_empty_slots) {
    Guitar_chord_coln coln(c3, major);
    const auto* result = coln.get_chords();
    const std::vector<Guitar_chord*> defaults = *result;
    ASSERT_TRUE(coln.is_valid());

    // The pointer already in the slot: nothing changes.
    coln.set_predicate(0, &root_pos_chord_p);
    EXPECT_TRUE(coln.is_valid());

    // An empty slot filters nothing and does not make the list stale.
    coln.add_predicate(1);
    EXPECT_TRUE(coln.is_valid());
    EXPECT_EQ(coln.get_num_predicates(), 3);
    coln.set_predicate(1, nullptr);
    EXPECT_TRUE(coln.is_valid());
    coln.invalidate_predicate(1);
    EXPECT_TRUE(coln.is_valid());
    coln.apply_predicates();
    EXPECT_EQ(*result, defaults);

    // Filling it makes the list stale, and the next read filters with it.
    coln.set_predicate(1, &no_barre_p);
    EXPECT_FALSE(coln.is_valid());
    EXPECT_EQ(coln.get_chords(), result);
    EXPECT_TRUE(coln.is_valid());
    for (Guitar_chord* chord : *result) EXPECT_FALSE(chord->use_barre0());
    EXPECT_LT(result->size(), defaults.size());

    // Null on a filled slot empties it and makes the list stale.
    coln.set_predicate(1, nullptr);
    EXPECT_FALSE(coln.is_valid());
    EXPECT_EQ(slots_of(coln),
              (Slots{&root_pos_chord_p, nullptr, &silent_gstrings_btw_index_n_thumb_p}));
    EXPECT_EQ(sorted(*coln.get_chords()), sorted(defaults));

    coln.remove_null_predicates();
    EXPECT_EQ(slots_of(coln), (Slots{&root_pos_chord_p, &silent_gstrings_btw_index_n_thumb_p}));

    // Emptying a filled slot through invalidate_predicate is a change too.
    coln.get_chords();
    coln.invalidate_predicate(0);
    EXPECT_FALSE(coln.is_valid());
    EXPECT_EQ(coln.get_num_predicates(), 2);
    EXPECT_EQ(coln.get_predicate(0), nullptr);

    coln.get_chords();
    coln.remove_predicate(1);
    EXPECT_FALSE(coln.is_valid());
    EXPECT_EQ(coln.get_num_predicates(), 1);

    // Only empty slots: everything passes.
    EXPECT_EQ(sorted(*coln.get_chords()), sorted(*coln.get_all_chords()));
}

// A predicate read out may be changed in place, so reading one makes the list stale.
TEST_F(Guitar_chord_coln_test, get_predicate_makes_the_list_stale) {
    Guitar_chord_coln coln(c3, major);
    set_slots(coln, {new Start_fret_predicate(Fret_predicate::not_less_than, 5)});
    const std::vector<Guitar_chord*> up_the_neck = *coln.get_chords();
    ASSERT_FALSE(up_the_neck.empty());
    for (Guitar_chord* chord : up_the_neck) EXPECT_GE(chord->get_start_fret(), 5);

    static_cast<Start_fret_predicate*>(coln.get_predicate(0))->set_ref_fret(8);
    EXPECT_FALSE(coln.is_valid());
    const std::vector<Guitar_chord*> higher = *coln.get_chords();
    EXPECT_TRUE(coln.is_valid());
    for (Guitar_chord* chord : higher) EXPECT_GE(chord->get_start_fret(), 8);
    EXPECT_LT(higher.size(), up_the_neck.size());

    // Even a read without a change filters again.
    int calls = 0;
    set_slots(coln, {new Counting_predicate(&calls)});
    coln.get_chords();
    const int per_filtering = calls;
    EXPECT_EQ(per_filtering, static_cast<int>(coln.get_all_chords()->size()));
    coln.get_chords();
    EXPECT_EQ(calls, per_filtering);
    coln.get_predicate(0);
    EXPECT_FALSE(coln.is_valid());
    coln.get_chords();
    EXPECT_EQ(calls, 2 * per_filtering);
}

TEST_F(Guitar_chord_coln_test, evaluation_stops_at_the_first_failing_predicate) {
    Guitar_chord_coln coln(c3, major);
    int calls = 0;
    set_slots(coln, {&ignore_gstring0_p, nullptr, new Counting_predicate(&calls)});
    const auto& all = *coln.get_all_chords();
    const auto passing =
        std::count_if(all.begin(), all.end(), [](Guitar_chord* c) { return !c->has_gstring(0); });
    ASSERT_GT(passing, 0);
    ASSERT_LT(passing, static_cast<long>(all.size()));
    EXPECT_EQ(static_cast<long>(coln.get_chords()->size()), passing);
    EXPECT_EQ(calls, passing);
}

TEST_F(Guitar_chord_coln_test, each_order_sorts_by_its_keys) {
    Guitar_chord_coln coln(c3, seventh);
    coln.clear();
    const std::vector<Guitar_chord*> all = sorted(*coln.get_all_chords());
    for (Chord_comparator_id id : {by_mus_score_id, by_pl_score_id, by_fret_id}) {
        SCOPED_TRACE(id);
        // Filtering sorts by the process-wide order...
        chord_comparator_id = id;
        coln.clear();
        const auto* chords = coln.get_chords();
        expect_ordered(id, *chords);
        EXPECT_EQ(sorted(*chords), all);
        // ...and reorder sorts the kept list without filtering again.
        const Chord_comparator_id other = id == by_fret_id ? by_mus_score_id : by_fret_id;
        coln.reorder(other);
        EXPECT_TRUE(coln.is_valid());
        expect_ordered(other, *chords);
        EXPECT_EQ(sorted(*chords), all);
    }
}

TEST_F(Guitar_chord_coln_test, natural_order_is_the_order_of_its_comparator) {
    // The collection sorts on natural scores read once each; as the order holds no two
    // fingerings equal, the list must be the one the comparator itself sorts.
    for (const Shape& shape : {major, seventh, major_over_g}) {
        Guitar_chord_coln coln(c3, shape);
        coln.clear();
        std::vector<Guitar_chord*> expected(coln.get_all_chords()->begin(),
                                            coln.get_all_chords()->end());
        std::sort(expected.begin(), expected.end(), less_by_natural_score);
        chord_comparator_id = by_natural_score_id;
        coln.clear();
        EXPECT_EQ(*coln.get_chords(), expected);
    }
}

TEST_F(Guitar_chord_coln_test, unknown_comparator_id) {
    Guitar_chord_coln coln(c3, seventh);
    const auto* chords = coln.get_chords();
    coln.reorder(by_pl_score_id);
    const std::vector<Guitar_chord*> before = *chords;
    ASSERT_GT(before.size(), 2u);

    auto thrown = [](auto call) -> std::string {
        try {
            call();
        } catch (const char* msg) {
            return msg;
        }
        return "nothing thrown";
    };
    for (int id : {4, -1, 100}) {
        EXPECT_EQ(thrown([&] { coln.reorder(static_cast<Chord_comparator_id>(id)); }),
                  "unknown comparator id");
        EXPECT_EQ(*chords, before) << id;  // nothing moved
        EXPECT_TRUE(coln.is_valid());
    }

    // Stored as the process-wide order, it makes every filtering fail and the list stays
    // stale, holding the passing fingerings in source order.
    chord_comparator_id = static_cast<Chord_comparator_id>(4);
    coln.get_predicate(0);
    EXPECT_EQ(thrown([&] { coln.get_chords(); }), "unknown comparator id");
    EXPECT_FALSE(coln.is_valid());
    std::vector<Guitar_chord*> in_source_order;
    for (Guitar_chord* chord : *coln.get_all_chords()) {
        if (root_pos_chord_p.eval(*chord) && silent_gstrings_btw_index_n_thumb_p.eval(*chord)) {
            in_source_order.push_back(chord);
        }
    }
    EXPECT_EQ(*chords, in_source_order);
    EXPECT_EQ(thrown([&] { coln.get_chords(); }), "unknown comparator id");
    EXPECT_FALSE(coln.is_valid());

    chord_comparator_id = by_fret_id;
    EXPECT_EQ(coln.get_chords(), chords);
    EXPECT_TRUE(coln.is_valid());
    expect_ordered(by_fret_id, *chords);
    EXPECT_EQ(sorted(*chords), sorted(before));
}

TEST_F(Guitar_chord_coln_test, assignment_copies_mutable_predicates) {
    auto source = std::make_unique<Guitar_chord_coln>(c3, seventh);
    set_slots(*source,
              {new Top_note_pitch_predicate(Note_pitch_predicate::not_higher_than, 64), nullptr,
               &no_barre_p, new Start_fret_predicate(Fret_predicate::less_than, 5)});
    const std::vector<Guitar_chord*> expected = *source->get_chords();
    ASSERT_FALSE(expected.empty());

    Guitar_chord_coln target(c3 + 5, major);
    target.get_chords();
    target = *source;
    EXPECT_FALSE(target.is_valid());
    EXPECT_EQ(target.get_root_note(), c3);
    EXPECT_EQ(target.get_chord_shape().get(), seventh.get());
    EXPECT_EQ(target.get_all_chords(), source->get_all_chords());

    const Slots copied = slots_of(target);
    const Slots original = slots_of(*source);
    ASSERT_EQ(copied.size(), 3u);  // the empty slot is not copied
    EXPECT_EQ(copied[1], &no_barre_p);
    auto* pitch = dynamic_cast<Top_note_pitch_predicate*>(copied[0]);
    ASSERT_NE(pitch, nullptr);
    EXPECT_NE(copied[0], original[0]);
    EXPECT_EQ(pitch->get_mode(), Note_pitch_predicate::not_higher_than);
    EXPECT_EQ(pitch->get_ref_pitch(), 64);
    auto* fret = dynamic_cast<Start_fret_predicate*>(copied[2]);
    ASSERT_NE(fret, nullptr);
    EXPECT_NE(copied[2], original[3]);
    EXPECT_EQ(fret->get_ref_fret(), 5);

    // Changing the source's copy leaves the target alone; deleting the source frees only
    // its own predicates.
    static_cast<Top_note_pitch_predicate*>(original[0])->set_ref_pitch(0);
    source.reset();
    EXPECT_EQ(pitch->get_ref_pitch(), 64);
    EXPECT_EQ(*target.get_chords(), expected);

    // Self-assignment changes nothing.
    Guitar_chord_coln& same = target;
    target = same;
    EXPECT_EQ(slots_of(target), copied);
    EXPECT_EQ(*target.get_chords(), expected);
}

TEST_F(Guitar_chord_coln_test, clear_passes_every_fingering) {
    Guitar_chord_coln coln(c3, seventh);
    ASSERT_LT(coln.get_chords()->size(), coln.get_all_chords()->size());
    coln.clear();
    EXPECT_EQ(coln.get_num_predicates(), 0);
    EXPECT_FALSE(coln.is_valid());
    const auto* chords = coln.get_chords();
    EXPECT_EQ(sorted(*chords), sorted(*coln.get_all_chords()));
    expect_ordered(by_fret_id, *chords);
}

// After the cache discards the list, the collection keeps filtering and reordering its own
// copy of the pointer; run under AddressSanitizer this shows nothing freed is read.
TEST_F(Guitar_chord_coln_test, discarded_by_an_instrument_change) {
    Guitar_chord_coln coln(c3, seventh);
    auto* fret = new Start_fret_predicate(Fret_predicate::not_greater_than, 5);
    set_slots(coln, {&any_inv_chord_p, fret});
    const std::vector<Guitar_chord*> before = *coln.get_chords();
    ASSERT_FALSE(before.empty());
    const std::weak_ptr<Guitar_chord_list> source = coln.get_all_chords();

    ASSERT_TRUE(chord_generator.set_capo(2));
    EXPECT_EQ(chord_generator.get_num_cached(), 0u);
    EXPECT_EQ(coln.get_all_chords().use_count(), 1);

    for (Chord_comparator_id id : {by_mus_score_id, by_pl_score_id, by_fret_id}) {
        chord_comparator_id = id;
        coln.get_predicate(1);
        const auto* chords = coln.get_chords();
        EXPECT_EQ(sorted(*chords), sorted(before));
        expect_ordered(id, *chords);
        coln.reorder(by_pl_score_id);
        expect_ordered(by_pl_score_id, *chords);
        for (Guitar_chord* chord : *chords) EXPECT_EQ(chord->get_capo_idx(), 0);
    }
    chord_comparator_id = by_fret_id;

    // reset fetches the list made for the capo now in force.
    coln.reset(c3, seventh, false);
    EXPECT_TRUE(source.expired());  // freed, so the list now held is another
    EXPECT_EQ(coln.get_all_chords(), chord_generator.get_chords(c3, seventh));
    ASSERT_FALSE(coln.get_chords()->empty());
    for (Guitar_chord* chord : *coln.get_chords()) {
        EXPECT_EQ(chord->get_capo_idx(), 2);
        EXPECT_LE(chord->get_start_fret(), 5);
    }

    // A retuning discards it again; the other settings do when they change.
    set_slots(coln, {&no_barre_p});
    coln.get_chords();
    const int open_g[6] = {38, 43, 50, 55, 59, 62};
    chord_generator.set_tuning(open_g, 6);
    EXPECT_EQ(chord_generator.get_num_cached(), 0u);
    coln.get_predicate(0);
    for (Guitar_chord* chord : *coln.get_chords()) EXPECT_FALSE(chord->use_barre0());
    coln.reorder(by_mus_score_id);
    expect_ordered(by_mus_score_id, *coln.get_chords());
}

TEST_F(Guitar_chord_coln_test, discarded_by_eviction) {
    Guitar_chord_coln coln(c3, major);
    const std::vector<Guitar_chord*> before = *coln.get_chords();
    const std::weak_ptr<Guitar_chord_list> source = coln.get_all_chords();

    // Three other chords, one of them through another collection.
    Guitar_chord_coln other(c3 + 2, major);
    chord_generator.get_chords(c3 + 4, major);
    chord_generator.get_chords(c3, seventh);
    EXPECT_EQ(chord_generator.get_num_cached(), 3u);
    EXPECT_EQ(coln.get_all_chords().use_count(), 1);

    for (Guitar_chord* chord : before) chord->to_string(true);  // still readable
    for (Chord_comparator_id id : {by_mus_score_id, by_pl_score_id, by_fret_id}) {
        chord_comparator_id = id;
        coln.get_predicate(0);
        const auto* chords = coln.get_chords();
        EXPECT_EQ(sorted(*chords), sorted(before));
        expect_ordered(id, *chords);
        coln.reorder(by_pl_score_id);
    }
    chord_comparator_id = by_fret_id;

    // Moving on frees the evicted list, and no pointer into it survives in the results:
    // sorting them before the next filtering reads nothing freed.
    const auto* results = coln.get_chords();
    coln.reset(c3 + 4, major, false);
    EXPECT_TRUE(results->empty());
    coln.reorder(by_mus_score_id);
    EXPECT_EQ(coln.get_all_chords(), chord_generator.get_chords(c3 + 4, major));
    coln.get_chords();

    // Back again: the evicted key is enumerated afresh.
    coln.reset(c3, major, false);
    EXPECT_TRUE(source.expired());  // freed, so the list now held is another
    EXPECT_EQ(coln.get_chords()->size(), before.size());

    // Copying a collection shares its source list: it outlives the original.
    auto copy = std::make_unique<Guitar_chord_coln>(c3 + 7, seventh);
    {
        Guitar_chord_coln original(c3 + 9, major);
        *copy = original;
    }
    for (int key = 0; key < 3; ++key) chord_generator.get_chords(c3 + 10 + key, major);
    EXPECT_EQ(copy->get_all_chords().use_count(), 1);
    EXPECT_FALSE(copy->get_chords()->empty());
    copy->reorder(by_mus_score_id);
    expect_ordered(by_mus_score_id, *copy->get_chords());
}

}  // namespace

namespace {

// What a collection lists, each fingering as its notation and both scores, in its order.
std::vector<std::string> listed(Guitar_chord_coln& coln) {
    std::vector<std::string> lines;
    for (Guitar_chord* chord : *coln.get_chords()) {
        lines.push_back(chord->to_string(true) + " " + std::to_string(chord->get_pl_score()) + " " +
                        std::to_string(chord->get_mus_score()) + " " +
                        std::to_string(chord->get_natural_score()));
    }
    return lines;
}

}  // namespace

// Rules the enumeration applies itself (the bass and top notes, the number of notes, silent
// strings) list what the rules list from every fingering, in every order, and on
// instruments with the shapes beyond the model too; a full list made after a ruled one holds
// the ruled list's fingerings.
TEST_F(Guitar_chord_coln_test, rules_the_walk_applies_list_what_filtering_all_lists) {
    const Shape minor7 = make_shape("1,b3,5,b7");
    const Shape ninth = make_shape("1,3,5,b7,9");
    // Its fifth may be left out, unless the chord must be complete.
    const Shape ninth_fifth_optional = make_shape("1,3,(5),b7,9");
    const struct {
        const char* name;
        std::function<Slots()> slots;
    } rule_sets[] = {
        {"defaults",
         [] {
             return Slots{&root_pos_chord_p, &silent_gstrings_btw_index_n_thumb_p};
         }},
        {"first inversion", [] { return Slots{&first_inv_chord_p}; }},
        {"bass and top notes",
         [] {
             return Slots{new Bass_note_predicate(4), new Top_note_predicate(-5)};
         }},
        {"two basses",
         [] {
             return Slots{new Bass_note_predicate(0), new Bass_note_predicate(7)};
         }},
        {"pitches",
         [] {
             return Slots{new Top_note_pitch_predicate(Note_pitch_predicate::not_higher_than, 64),
                          new Bass_note_pitch_predicate(Note_pitch_predicate::higher_than, 44)};
         }},
        {"top degree and notes",
         [] {
             return Slots{&top_note_is_3rd_p, &four_notes_p};
         }},
        {"five or more",
         [] {
             return Slots{&no_less_than_5_notes_p, &root_pos_chord_p};
         }},
        {"silent strings",
         [] {
             return Slots{&ignore_gstring0_p, &ignore_gstring5_p, &no_barre_p};
         }},
        {"no silent string inside",
         [] {
             return Slots{&silent_gstrings_outside_chord_p, &ignore_gstring2_p};
         }},
        {"both silence rules",
         [] {
             return Slots{&silent_gstrings_btw_index_n_thumb_p, &first_inv_chord_p,
                          &silent_gstrings_outside_chord_p};
         }},
        {"silence above the bass, three notes up",
         [] {
             return Slots{&silent_gstrings_btw_index_n_thumb_p, &ignore_gstring1_p};
         }},
        {"start and end frets",
         [] {
             return Slots{new Start_fret_predicate(Fret_predicate::greater_than, 1),
                          new End_fret_predicate(Fret_predicate::less_than, 7)};
         }},
        {"at the nut",
         [] {
             return Slots{new Start_fret_predicate(Fret_predicate::equal, 0),
                          new End_fret_predicate(Fret_predicate::not_less_than, 4)};
         }},
        {"up the neck",
         [] {
             return Slots{new End_fret_predicate(Fret_predicate::greater_than, 5),
                          new Start_fret_predicate(Fret_predicate::not_greater_than, 6),
                          &silent_gstrings_btw_index_n_thumb_p};
         }},
        {"complete", [] { return Slots{&complete_shape_p}; }},
        {"complete in root position, silence above the bass only",
         [] {
             return Slots{&root_pos_chord_p, &complete_shape_p,
                          &silent_gstrings_btw_index_n_thumb_p};
         }},
        {"with other rules",
         [] {
             return Slots{new Start_fret_predicate(Fret_predicate::not_less_than, 3), nullptr,
                          &complete_shape_p, &second_inv_chord_p};
         }},
    };
    Reach_settings guitar_reach;
    guitar_reach.min_num_gstrings = 3;
    guitar_reach.open_outside_span = true;
    guitar_reach.playable_if_barre1 = true;
    guitar_reach.seconds = true;
    for (const Reach_settings& reach : {Reach_settings(), guitar_reach}) {
        chord_generator.set_reach(reach);
        for (const Shape& shape :
             {major, seventh, major_over_g, minor7, ninth, ninth_fifth_optional}) {
            for (int root = c3; root < c3 + 12; root += 5) {
                for (const auto& rules : rule_sets) {
                    for (Chord_comparator_id id : {by_fret_id, by_natural_score_id}) {
                        SCOPED_TRACE(std::string(rules.name) + " root " + std::to_string(root) +
                                     " order " + std::to_string(id) + " three strings " +
                                     std::to_string(reach.min_num_gstrings));
                        chord_comparator_id = id;
                        chord_generator.clear_cache();
                        Guitar_chord_coln ruled(root, shape);
                        set_slots(ruled, rules.slots());
                        const std::vector<Guitar_chord*> first = *ruled.get_chords(1);
                        const std::vector<std::string> found = listed(ruled);
                        // A full list made now holds the same fingerings.
                        const auto& all = *ruled.get_all_chords();
                        for (Guitar_chord* chord : first) {
                            EXPECT_NE(std::find(all.begin(), all.end(), chord), all.end());
                        }
                        Guitar_chord_coln plain(root, shape);
                        plain.get_all_chords();
                        set_slots(plain, rules.slots());
                        EXPECT_EQ(found, listed(plain));
                    }
                }
            }
        }
    }
    chord_comparator_id = by_fret_id;
    chord_generator.set_reach(Reach_settings());
}

// With a result limit, an order by keys may place only the first few: they, the whole list
// asked for later, and another order sorted after them are as from a full sort, equal
// fingerings included.
TEST_F(Guitar_chord_coln_test, first_few_by_keys_are_those_of_a_full_sort) {
    const Shape ninth = make_shape("1,3,5,b7,9");
    const auto first = [](const std::vector<Guitar_chord*>& chords, std::size_t count) {
        return std::vector<Guitar_chord*>(chords.begin(),
                                          chords.begin() + std::min(count, chords.size()));
    };
    std::vector<std::pair<Shape, int>> chords;
    for (const Shape& shape : {major, seventh, ninth}) {
        for (int root = c3; root < c3 + 12; root += 3) chords.emplace_back(shape, root);
    }
    // Catalogue chords whose first fingerings tie on every key in some order: Csus4add9 and
    // Cm11♯5 on a few roots.
    const Chord_shape_mgr catalogue(std::string(TAVRILO_SOURCE_DIR) + "/data/chord_types.xml");
    for (int t = 0; t < catalogue.get_num_shapes(); ++t) {
        const std::u16string formula = catalogue.get_chord_shape(t)->get_formula();
        if (formula == u"1, 4, (5), 9" || formula == u"1, ♭3, ♯5, ♭7, (9), 11") {
            for (int root = c3; root < c3 + 7; ++root) {
                chords.emplace_back(catalogue.get_chord_shape(t), root);
            }
        }
    }
    ASSERT_GT(chords.size(), 20u);
    for (const auto& chord : chords) {
        // Named copies: clang 14 lets no lambda capture a structured binding.
        const auto& shape = std::get<0>(chord);
        const auto root = std::get<1>(chord);
        {
            for (const bool rules : {false, true}) {
                for (Chord_comparator_id id : {by_mus_score_id, by_pl_score_id, by_fret_id}) {
                    for (std::size_t count : {1u, 2u, 6u}) {
                        SCOPED_TRACE("root " + std::to_string(root) + " order " +
                                     std::to_string(id) + " count " + std::to_string(count));
                        chord_comparator_id = id;
                        const auto make = [&] {
                            auto coln = std::make_unique<Guitar_chord_coln>(root, shape);
                            if (!rules) coln->clear();
                            return coln;
                        };
                        const auto full = make();
                        const std::vector<Guitar_chord*> sorted_all = *full->get_chords();
                        const auto few = make();
                        EXPECT_EQ(first(*few->get_chords(count), count), first(sorted_all, count));
                        EXPECT_EQ(*few->get_chords(), sorted_all);
                        const auto then = make();
                        then->get_chords(count);
                        const Chord_comparator_id other =
                            id == by_fret_id ? by_pl_score_id : by_fret_id;
                        then->reorder(other);
                        full->reorder(other);
                        EXPECT_EQ(*then->get_chords(), *full->get_chords());
                    }
                }
            }
        }
    }
    chord_comparator_id = by_fret_id;
}
