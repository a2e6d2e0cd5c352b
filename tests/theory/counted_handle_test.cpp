// Shared ownership through Counted_handle: lifetime, counts, empty and unset handles, and the
// identity order of chord type handles.
#include "theory/counted_handle.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "theory/chord_shape.h"

namespace Velmora {
namespace {

// Counts live objects and destructions, so that a double or a missing delete shows.
struct Tracked {
    static int alive;
    static int destroyed;
    explicit Tracked(int value_val) : value(value_val) { ++alive; }
    ~Tracked() {
        --alive;
        ++destroyed;
    }
    int value;
};
int Tracked::alive = 0;
int Tracked::destroyed = 0;

using Handle = Counted_handle<Tracked>;

class CountedHandleTest : public testing::Test {
  protected:
    void SetUp() override {
        Tracked::alive = 0;
        Tracked::destroyed = 0;
    }
    void TearDown() override { EXPECT_EQ(Tracked::alive, 0); }
};

TEST_F(CountedHandleTest, LastHandleDestroysTheObjectOnce) {
    std::optional<Handle> first(std::in_place, new Tracked(7));
    EXPECT_EQ(first->use_count(), 1);
    std::optional<Handle> second(*first);
    EXPECT_EQ(first->use_count(), 2);
    EXPECT_EQ(first->get(), second->get());

    first.reset();
    EXPECT_EQ(Tracked::destroyed, 0);
    EXPECT_EQ(second->use_count(), 1);
    EXPECT_EQ((*second)->value, 7);

    {
        const Handle third(*second);
        EXPECT_EQ((*third).value, 7);
        EXPECT_EQ(second->use_count(), 2);
    }
    EXPECT_EQ(Tracked::destroyed, 0);

    second.reset();
    EXPECT_EQ(Tracked::destroyed, 1);
}

TEST_F(CountedHandleTest, ReleaseThenDestructorDoesNotDestroyTwice) {
    Handle a(new Tracked(1));
    Handle b(a);
    a.release();
    EXPECT_FALSE(a);
    EXPECT_EQ(a.use_count(), 0);
    EXPECT_EQ(b.use_count(), 1);
    b.release();
    EXPECT_EQ(Tracked::destroyed, 1);
    b.release();
    EXPECT_EQ(Tracked::destroyed, 1);
}

TEST_F(CountedHandleTest, AssignmentWithinOneFamilyKeepsTheCount) {
    Handle a(new Tracked(1));
    Handle b(a);
    Handle c(b);
    ASSERT_EQ(a.use_count(), 3);

    Handle& self = a;
    a = self;
    EXPECT_EQ(a.use_count(), 3);
    b = c;
    EXPECT_EQ(a.use_count(), 3);
    c = a;
    EXPECT_EQ(a.use_count(), 3);
    EXPECT_EQ(a.get(), c.get());
    EXPECT_EQ(Tracked::destroyed, 0);
}

TEST_F(CountedHandleTest, AssignmentAcrossFamilies) {
    // A is the sole holder of X: X goes, A and B share Y.
    Handle a(new Tracked(1));
    Handle b(new Tracked(2));
    a = b;
    EXPECT_EQ(Tracked::destroyed, 1);
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(a->value, 2);
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_EQ(b.use_count(), 2);

    // When X has another holder it survives with one share fewer.
    Handle x(new Tracked(3));
    Handle x2(x);
    x = b;
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ(x2.use_count(), 1);
    EXPECT_EQ(x2->value, 3);
    EXPECT_EQ(b.use_count(), 3);

    // And back again: the last holder of X takes Y, X goes.
    x2 = a;
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(b.use_count(), 4);
}

TEST_F(CountedHandleTest, EmptyHandles) {
    Handle e1(nullptr);
    Handle e2(nullptr);
    EXPECT_FALSE(e1);
    EXPECT_EQ(e1.get(), nullptr);
    EXPECT_EQ(e1.operator->(), nullptr);
    // An empty handle still owns a count.
    EXPECT_EQ(e1.use_count(), 1);

    // Two empty handles hold the same (none) object: assigning changes nothing.
    e1 = e2;
    EXPECT_EQ(e1.use_count(), 1);
    EXPECT_EQ(e2.use_count(), 1);

    Handle copy(e1);
    EXPECT_EQ(e1.use_count(), 2);

    // An empty handle that takes an object gives up its count.
    Handle full(new Tracked(5));
    e2 = full;
    EXPECT_EQ(e2->value, 5);
    EXPECT_EQ(full.use_count(), 2);
    // And an object holder that takes an empty handle lets the object go with the last share.
    full = e1;
    e2 = e1;
    EXPECT_EQ(Tracked::destroyed, 1);
    EXPECT_EQ(e1.use_count(), 4);
}

TEST_F(CountedHandleTest, UnsetHandles) {
    Handle unset;
    EXPECT_FALSE(unset);
    EXPECT_EQ(unset.use_count(), 0);
    {
        Handle copy(unset);
        EXPECT_FALSE(copy);
        EXPECT_EQ(copy.use_count(), 0);
    }
    unset.release();

    // An unset handle that takes an object shares it.
    Handle full(new Tracked(9));
    unset = full;
    EXPECT_EQ(unset->value, 9);
    EXPECT_EQ(full.use_count(), 2);

    // And an object holder assigned an unset handle lets go of the object.
    Handle other_unset;
    full = other_unset;
    unset = other_unset;
    EXPECT_EQ(Tracked::destroyed, 1);
    EXPECT_EQ(full.use_count(), 0);
}

// A chord type that counts its destruction, to show that the handle destroys it through the
// base class.
class Counting_shape : public Tetra_chord_shape {
  public:
    static int destroyed;
    Counting_shape() : Tetra_chord_shape(u"major", {u""}, "1,3,5") {}
    ~Counting_shape() override { ++destroyed; }
};
int Counting_shape::destroyed = 0;

// Objects made in a pool share like any other; each goes with its last handle, whether the
// pool is gone by then or not, and objects beyond its room get storage of their own.
TEST_F(CountedHandleTest, PooledObjectsOutliveThePoolAndGoOnce) {
    std::optional<Handle> kept;
    std::optional<Handle> spilled;
    {
        Counted_pool<Tracked> pool(2);
        Handle first = pool.make(1);
        Handle second = pool.make(2);
        spilled.emplace(pool.make(3));
        EXPECT_EQ(Tracked::alive, 3);
        kept.emplace(second);
        EXPECT_EQ(second.use_count(), 2);
        EXPECT_EQ(first.use_count(), 1);
        first = second;
        EXPECT_EQ(Tracked::destroyed, 1);
        EXPECT_EQ(kept->use_count(), 3);
    }
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ((*kept)->value, 2);
    EXPECT_EQ(kept->use_count(), 1);
    EXPECT_EQ((*spilled)->value, 3);
    kept.reset();
    spilled.reset();
    EXPECT_EQ(Tracked::destroyed, 3);
}

TEST(ChordTypeHandle, DestroysTheConcreteChordType) {
    Counting_shape::destroyed = 0;
    {
        Counted_handle<Chord_shape> a(new Counting_shape);
        Counted_handle<Chord_shape> b(a);
    }
    EXPECT_EQ(Counting_shape::destroyed, 1);
}

TEST(ChordTypeHandle, OrderIsIdentity) {
    const Counted_handle<Chord_shape> a(new Tetra_chord_shape(u"major", {u""}, "1,3,5"));
    const Counted_handle<Chord_shape> b(new Tetra_chord_shape(u"major", {u""}, "1,3,5"));
    const Counted_handle<Chord_shape> a_copy(a);

    // Equal content built separately: two keys, one strictly before the other.
    EXPECT_NE(a < b, b < a);
    EXPECT_FALSE(a < a_copy);
    EXPECT_FALSE(a_copy < a);

    const Counted_handle<Chord_shape> e1(nullptr);
    const Counted_handle<Chord_shape> e2(nullptr);
    EXPECT_FALSE(e1 < e2);
    EXPECT_FALSE(e2 < e1);

    std::map<Counted_handle<Chord_shape>, int> keys;
    keys[a] = 1;
    keys[b] = 2;
    keys[a_copy] = 3;
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.at(a), 3);
    EXPECT_EQ(keys.at(b), 2);
    // The map shares the objects.
    EXPECT_EQ(a.use_count(), 3);
}

}  // namespace
}  // namespace Velmora
