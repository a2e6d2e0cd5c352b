// The host contract: events whose handlers may unsubscribe while raised, observable lists
// with their notifications and index checks, the list that holds notifications back, the
// message-carrying exceptions and the UTF-8 conversions.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "facade_support.h"

namespace {

using namespace facade_test;
using Action = NotifyCollectionChangedAction;

// A host imports the library's symbols; only the library's own build exports them.
#define TAVRILO_TEST_TEXT(...) #__VA_ARGS__
// The operand of # is not macro-expanded, so this outer macro expands TAVRILO_API first and passes
// the result on; calling TAVRILO_TEST_TEXT directly would yield the macro's own name.
#define TAVRILO_TEST_EXPANDED(x) TAVRILO_TEST_TEXT(x)
#if defined(_WIN32)
static_assert(std::string_view(TAVRILO_TEST_EXPANDED(TAVRILO_API)) == "__declspec(dllimport)");
#else
static_assert(std::string_view(TAVRILO_TEST_EXPANDED(TAVRILO_API)).empty());
#endif

TEST(HostContract, ObservableCollectionNotifiesEveryChange) {
    ObservableCollection<int> list;
    ListRecorder recorder(list);
    list.Add(1);
    list.Add(2);
    list.Insert(0, 0);
    // An index equal to the count is accepted and appends: the list is {0, 1, 2} here, so 3 goes
    // to position 3 and is announced as an Add there.
    list.Insert(3, 3);
    list.SetItem(1, 10);
    // Takes the 2 out of {0, 10, 2, 3}, which is why the lookup of 2 below gives -1.
    list.RemoveAt(2);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{0, 10, 3}));
    EXPECT_EQ(list.IndexOf(3), 2);
    EXPECT_EQ(list.IndexOf(2), -1);
    list.Clear();
    // Each index is the position at the moment of that change, not in the final list; a Reset
    // concerns no single position and carries -1.
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{Action::Add, 0},
                                                     {Action::Add, 1},
                                                     {Action::Add, 0},
                                                     {Action::Add, 3},
                                                     {Action::Replace, 1},
                                                     {Action::Remove, 2},
                                                     {Action::Reset, -1}}));
}

TEST(HostContract, ObservableCollectionRefusesBadIndexesWithoutChange) {
    ObservableCollection<int> list;
    list.Add(5);
    // Subscribed after the first Add, so one stray notification from a refused call is enough to
    // fail the final check.
    ListRecorder recorder(list);
    // With one element, Insert accepts 0 and 1, so 2 is the first index refused, while RemoveAt,
    // SetItem and operator[] already stop at 1.
    EXPECT_THROW(list.Insert(2, 1), std::out_of_range);
    EXPECT_THROW(list.Insert(-1, 1), std::out_of_range);
    EXPECT_THROW(list.RemoveAt(1), std::out_of_range);
    EXPECT_THROW(list.SetItem(-1, 1), std::out_of_range);
    EXPECT_THROW(list[1], std::out_of_range);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], 5);
    EXPECT_TRUE(recorder.changes.empty());
}

TEST(HostContract, SuppressedNotificationsEndInOneReset) {
    ObservableCollectionEx<int> list;
    ListRecorder recorder(list);
    EXPECT_FALSE(list.NotificationsSuppressed());
    list.SuppressNotifictions();
    list.Add(1);
    list.Add(2);
    list.RemoveAt(0);
    list.Clear();
    list.Add(3);
    EXPECT_TRUE(recorder.changes.empty());
    // The five changes held back are not replayed; one Reset stands for them, and an observer has
    // to reread the list.
    list.ResumeNotifications();
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{Action::Reset, -1}}));
    // The list holds just {3} after the suppressed calls, so this Add reports index 1 and shows
    // that single notifications are back.
    list.Add(4);
    EXPECT_EQ(recorder.changes.back(), (Change{Action::Add, 1}));
}

TEST(HostContract, HandlersMayUnsubscribeWhileRaised) {
    ObservableCollection<int> list;
    std::vector<std::string> calls;
    // Declared ahead of the first handler, which captures it by reference and reads it only when
    // raised, after the second subscription has filled it in.
    event_token second;
    event_token first = list.CollectionChanged([&](const NotifyCollectionChangedEventArgs&) {
        calls.push_back("first");
        list.CollectionChanged(second);  // the later handler is not called any more
        list.CollectionChanged(first);   // nor this one next time
    });
    second = list.CollectionChanged(
        [&](const NotifyCollectionChangedEventArgs&) { calls.push_back("second"); });
    // This raise runs the first handler, which removes both, so the second is skipped within the
    // same raise; the next Add finds no handler.
    list.Add(1);
    list.Add(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    EXPECT_NE(first, second);
    EXPECT_FALSE(event_token());
}

TEST(HostContract, ACopiedListHasNoObservers) {
    ObservableCollection<int> list;
    list.Add(1);
    ListRecorder recorder(list);
    // Copied while the recorder is attached: had the copy taken the handler along, copy.Add would
    // show up in the recorder.
    ObservableCollection<int> copy = list;
    copy.Add(2);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_TRUE(recorder.changes.empty());
}

TEST(HostContract, ExceptionsCarryTheirMessage) {
    const InvalidChordSpecException e(u"Invalid root note \u266F");
    // One object is read through both bases: Message() gives the UTF-16 text, what() the same text
    // in UTF-8, where U+266F takes three bytes.
    const Exception& base = e;
    const std::runtime_error& std_base = e;
    EXPECT_EQ(base.Message(), u"Invalid root note \u266F");
    EXPECT_STREQ(std_base.what(), "Invalid root note \xE2\x99\xAF");
    const LibraryLoadException load(u"expected <");
    EXPECT_STREQ(load.what(), "expected <");
}

TEST(HostContract, Utf8Conversions) {
    struct Case {
        std::u16string wide;
        std::string narrow;
    };
    const Case cases[] = {
        {u"", ""},
        {u"C\u266F", "C\xE2\x99\xAF"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\U0001D11E", "\xF0\x9D\x84\x9E"},  // a surrogate pair
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_utf8(c.wide), c.narrow);
        EXPECT_EQ(from_utf8(c.narrow), c.wide);
    }
    // A lone surrogate has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(to_utf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");  // a lone surrogate
    // Every unit at its longest form, a lone low surrogate among them, then a pair at the end.
    EXPECT_EQ(to_utf8(u"\u266D\u266F" + std::u16string(1, u'\xDC00') + u"\U0001D11E"),
              "\xE2\x99\xAD\xE2\x99\xAF\xEF\xBF\xBD\xF0\x9D\x84\x9E");
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one. The bad byte costs one U+FFFD and decoding resumes at b.
    EXPECT_EQ(from_utf8("a\xFF"
                        "b"),
              u"a\uFFFD"
              u"b");
    EXPECT_EQ(from_utf8("\xC3"), u"\uFFFD");            // cut short
    // These two bytes would spell U+002F, which fits in one byte, so the form is refused and each
    // byte gives its own U+FFFD.
    EXPECT_EQ(from_utf8("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong
}

}  // namespace
