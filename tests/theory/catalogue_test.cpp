// The chord type catalogue: the reader's errors on small fixtures, the lookup by description,
// the shipped catalogue, and truncated input.
#include "theory/chord_shape_mgr.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "theory/pitch.h"

namespace Velmora {
namespace {

// The text ends with a newline because the reader drops everything up to the first line break.
// Whatever a fixture appends therefore starts on the second line and is actually parsed.
const std::string header = "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n";

// The body is pasted in without escaping or checking, so a test can pass broken markup on purpose,
// such as an unclosed name or a foreign end tag.
std::string entry(const std::string& body) {
    return "<chord_type>" + body + "</chord_type>\n";
}

// Like entry(), this takes its argument as it comes. The result ends with a newline after the
// closing tag, so the text is one byte longer than the part that has to be read.
std::string catalogue(const std::string& entries) {
    return header + "<chord_types>\n" + entries + "</chord_types>\n";
}

// The empty symbol element matters: it counts as a symbol, so this body loads. With the element
// left out, the entry is refused with "chord type without a symbol".
const std::string major_body = "<name>major</name><symbol></symbol><formula>1,3,5</formula>";

// The message a catalogue text is refused with, or "" when it loads.
std::string load_error(const std::string& xml) {
    // Constructing the manager does the parsing, so a refusal shows up as an exception from the
    // constructor. Just string messages are caught; an exception of another type leaves this
    // helper and fails the calling test.
    std::istringstream in(xml);
    try {
        Chord_shape_mgr mgr(in);
    } catch (const char* msg) {
        return msg;
    }
    return "";
}

// Semitones above the root, in the order in which the shape holds its notes. They are not folded
// into one octave: a 9 gives 14 and a flat 9 gives 13. Brackets around an optional degree leave
// its distance unchanged.
std::vector<unsigned> distances(const Chord_shape& shape) {
    std::vector<unsigned> res;
    for (int i = 0; i < shape.get_num_shape_notes(); ++i) {
        res.push_back(shape.get_shape_note(i).get_root_dist());
    }
    return res;
}

// Makes UTF-16 text printable in failure traces. A flat sign comes out as "[b]" so that it cannot
// be confused with the letter b, which the catalogue treats as a different character: "m7"
// followed by a flat sign and "5" prints as "m7[b]5".
std::string show(std::u16string_view s) {
    std::string out;
    for (char16_t ch : s) {
        if (ch == flat_sign) {
            out += "[b]";
        } else if (ch == sharp_sign) {
            out += "[#]";
        } else {
            // Characters from 0x80 up do not fit the ASCII output, so they become a question mark
            // instead of being cut down to an unrelated char.
            out += ch < 0x80 ? static_cast<char>(ch) : '?';
        }
    }
    return out;
}

// A catalogue file that goes away with the test.
class Temp_file {
  public:
    // The process id keeps test processes that run side by side from writing the same file. Within
    // one process the caller has to pick different names, as equal ones would share a path.
    Temp_file(const std::string& name, const std::string& content)
        : path(std::filesystem::temp_directory_path() /
               ("tavrilo_catalogue_" + std::to_string(getpid()) + "_" + name + ".xml")) {
        // The stream is a temporary that dies at the end of this statement, which flushes and
        // closes the file before the constructor returns. Binary mode stops line breaks from being
        // translated.
        std::ofstream(path, std::ios::binary) << content;
    }
    // Running this from the destructor removes the file also when a failed ASSERT returns early
    // from the test or an exception unwinds it.
    ~Temp_file() { std::filesystem::remove(path); }
    std::string get() const { return path.string(); }

  private:
    std::filesystem::path path;
};

// Comparing the exact message pins down which check refuses a text, and with it the order of the
// checks. An entry with an empty body lacks both a symbol and a formula, yet it has to report the
// missing symbol.
TEST(CatalogueReader, Failures) {
    struct Case {
        std::string xml;
        std::string msg;
    };
    // Tags are matched character for character, so a blank, an attribute or a comment is refused.
    // Without the header, the dropped first line is the opening "<chord_types>" itself, and the
    // reader meets "<chord_type>" where it wants the root. In "1,2,9" the 2 and the 9 count as one
    // degree named twice.
    const Case cases[] = {
        {"", "expected <"},
        {header, "expected <"},
        // The first line is dropped whatever it holds, also when it is the whole file.
        {"<chord_types></chord_types>", "expected <"},
        {header + "chord_types>", "expected <"},
        {header + "<chord_types>" + entry(major_body), "expected <"},
        {header + "<chord_types", "expected >"},
        {header + "<chord_types><chord_type><name>major</na", "expected >"},
        {header + "</chord_types>", "expected a start tag"},
        {header + entry(major_body), "expected <chord_types>"},
        {"<chord_types>\n" + entry(major_body) + "</chord_types>", "expected <chord_types>"},
        {header + "<chord_types >\n</chord_types>", "expected <chord_types>"},
        {header + "<!-- chords -->\n<chord_types>\n</chord_types>", "expected <chord_types>"},
        {catalogue("<chord_typ>"), "expected <chord_type>"},
        {catalogue("<chord_type id=\"1\">" + major_body + "</chord_type>"),
         "expected <chord_type>"},
        {catalogue(entry(major_body) + "<name>x</name>"), "expected <chord_type>"},
        {header + "<chord_types>\n</chord_type>", "expected </chord_types>"},
        {header + "<chord_types>\n" + entry(major_body) + "</chord_typez>",
         "expected </chord_types>"},
        {catalogue(entry("<name>major<symbol>M</symbol>")), "expected an end tag"},
        {catalogue(entry("<name><b>x</b></name>")), "expected an end tag"},
        {catalogue(entry("<symbol/><formula>1,3,5</formula>")), "expected an end tag"},
        {catalogue(entry("<name>major</symbol>")), "the start and end tags are not the same"},
        {catalogue(entry("<name>major</name >")), "the start and end tags are not the same"},
        {catalogue("<chord_type>" + major_body + "</chord_types>\n"), "expected </chord_type>"},
        {catalogue(entry("<symbol>M</symbol><formula>1,b2</formula>")), "unhandled alteration"},
        {catalogue(entry("<symbol>M</symbol><formula>1,8</formula>")), "invalid degree"},
        {catalogue(entry("<symbol>M</symbol><formula></formula>")), "invalid degree"},
        {catalogue(entry("<symbol>M</symbol><formula>1,3,5,3</formula>")), "degree named twice"},
        {catalogue(entry("<symbol>M</symbol><formula>1,2,9</formula>")), "degree named twice"},
        {catalogue(entry("<name>major</name><formula>1,3,5</formula>")),
         "chord type without a symbol"},
        {catalogue(entry("")), "chord type without a symbol"},
        {catalogue(entry("<symbol>M</symbol><formula>1,3,5</formula><formula>1,3,5</formula>")),
         "chord type with two formulas"},
        {catalogue(entry("<name>major</name><symbol>M</symbol>")), "chord type without a formula"},
    };
    for (const Case& c : cases) {
        // The cases carry no names, so the XML text itself labels a failure.
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(load_error(c.xml), c.msg);
    }
}

TEST(CatalogueReader, ReadsNamesSymbolsAndFormulas) {
    const std::string xml =
        header + "\t<chord_types>\r\n\v\f <chord_type>\n" + "\t<name>first name</name>\r\n" +
        "\t<name> major \n</name>\n" +
        "\t<symbol>#11</symbol><symbol>b5</symbol><symbol>!9</symbol>\n" + "\t<symbol></symbol>\n" +
        "\t<comment>anything</comment>\n" + "\t<formula>1, 3, (5), !7, 9</formula>\n" +
        "</chord_type>\n" +
        entry("<name>a &amp; b</name><symbol>x</symbol>" + std::string("<formula>1,5</formula>")) +
        "</chord_types>nothing after this is read <<< >";
    // The fixture mixes tabs, carriage returns, vertical tabs and form feeds between the tags,
    // which are skipped there, while the same kind of blanks inside a name are kept.
    std::istringstream in(xml);
    const Chord_shape_mgr mgr(in);
    // This has to be an ASSERT, since the lines below index entries 0 and 1.
    ASSERT_EQ(mgr.get_num_shapes(), 2);
    const Chord_shape& first = *mgr.get_chord_shape(0);
    // A second name replaces the first; texts are taken exactly.
    EXPECT_EQ(first.get_name(), u" major \n");
    // In symbols "#" and "!" turn into the sharp and flat signs, while "b" stays a letter: "#11"
    // and "!9" change and "b5" does not. The empty symbol is kept as a fourth item.
    EXPECT_EQ(first.get_symbols(),
              (std::vector<std::u16string>{u"\u266F11", u"b5", u"\u266D9", u""}));
    // The printed symbol is the first one listed, so the order of the symbol elements in an entry
    // matters.
    EXPECT_EQ(first.get_mus_notation(), u"\u266F11");
    // The formula keeps its blanks and brackets; here just the "!" is replaced by the flat sign.
    EXPECT_EQ(first.get_formula(), u"1, 3, (5), \u266D7, 9");
    // Traced from the formula: 1 is 0, 3 is 4, the optional 5 is 7, the flat 7 is 11 - 1 = 10, and
    // 9 is 12 + 2 = 14.
    EXPECT_EQ(distances(first), (std::vector<unsigned>{0, 4, 7, 10, 14}));
    EXPECT_FALSE(first.use_altered_bass());
    // Entities are not decoded, so "&amp;" reaches the name as five characters.
    EXPECT_EQ(mgr.get_chord_shape(1)->get_name(), u"a &amp; b");
}

// A catalogue element without entries is valid and behaves like a default-constructed manager: no
// shapes, and an empty handle from a lookup rather than an exception.
TEST(CatalogueReader, EmptyCatalogues) {
    std::istringstream in(header + "<chord_types></chord_types>");
    const Chord_shape_mgr mgr(in);
    EXPECT_EQ(mgr.get_num_shapes(), 0);
    // Even the empty description needs an entry with an empty symbol to match, and there is none
    // here.
    EXPECT_FALSE(mgr.get_chord_shape(u"", true));

    const Chord_shape_mgr none;
    EXPECT_EQ(none.get_num_shapes(), 0);
    EXPECT_FALSE(none.get_chord_shape(u"m7", true));
}

TEST(CatalogueReader, ReadsFiles) {
    // The same entry is written twice on purpose. The reader does not reject or merge duplicates,
    // so the count is 2.
    const Temp_file good("good", catalogue(entry(major_body) + entry(major_body)));
    EXPECT_EQ(Chord_shape_mgr(good.get()).get_num_shapes(), 2);

    const Temp_file bad("bad", catalogue(entry("<symbol>M</symbol>")));
    const Temp_file empty("empty", "");
    struct Case {
        std::string path;
        std::string msg;
    };
    // A missing file and an empty path give the same message as an empty file, so a caller cannot
    // tell these cases apart by the text.
    const Case cases[] = {
        {bad.get(), "chord type without a formula"},
        {empty.get(), "expected <"},
        {good.get() + ".missing", "expected <"},
        {"", "expected <"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts out empty for each case, so a load that unexpectedly succeeds fails the
        // comparison below.
        std::string msg;
        try {
            Chord_shape_mgr mgr(c.path);
        } catch (const char* m) {
            msg = m;
        }
        EXPECT_EQ(msg, c.msg);
    }
}

// ---- lookup ----

const std::string lookup_fixture = catalogue(
    entry("<name>major</name><symbol></symbol><symbol>M</symbol><formula>1,3,(5)</formula>") +
    entry("<name>minor</name><symbol>m</symbol><formula>1,b3,5</formula>") +
    entry("<name>minor seventh</name><symbol>m7</symbol><formula>1,b3,(5),b7</formula>") +
    entry("<name>seventh</name><symbol>7</symbol><formula>1,3,(5),b7</formula>") +
    entry("<name>short first</name><symbol>ab</symbol><formula>1,5</formula>") +
    entry("<name>long second</name><symbol>abc</symbol><formula>1,5</formula>") +
    entry("<name>long first</name><symbol>xyz</symbol><formula>1,5</formula>") +
    entry("<name>short second</name><symbol>xy</symbol><formula>1,5</formula>") +
    entry("<name>tie first</name><symbol>dup</symbol><formula>1,5</formula>") +
    entry("<name>tie second</name><symbol>q</symbol><symbol>dup</symbol>"
          "<formula>1,5</formula>") +
    entry("<name>added ninth</name><symbol>add9</symbol><formula>1,3,5,9</formula>"));

// Loads the lookup fixture afresh for each test. The expected numbers in the tests are positions
// in that fixture, from 0 for major to 10 for the added ninth, so inserting or reordering entries
// there shifts them.
class CatalogueLookup : public testing::Test {
  protected:
    CatalogueLookup() : in(lookup_fixture), mgr(in) {}

    // The index of the catalogue entry `shape` is, or -1.
    int index_of(const Chord_shape* shape) const {
        // Compares addresses, not contents. A shape built for a custom description gives -1 even
        // if it equals a catalogue entry, which is how the tests tell shared entries from new
        // objects.
        for (int i = 0; i < mgr.get_num_shapes(); ++i) {
            if (mgr.get_chord_shape(i).get() == shape) return i;
        }
        return -1;
    }

    // Must stay declared before mgr: members are initialised in declaration order, and mgr reads
    // this stream in its constructor.
    std::istringstream in;
    const Chord_shape_mgr mgr;
};

// The longest matching symbol wins wherever it stands: "abc" comes after "ab" in the fixture, and
// "xyz" comes before "xy". When two entries carry the same symbol, as with "dup", the earlier one
// (8, not 9) is returned.
TEST_F(CatalogueLookup, BareSymbolGivesTheCatalogueEntry) {
    struct Case {
        std::u16string descr;
        int idx;
    };
    const Case cases[] = {
        {u"", 0},   {u"M", 0},   {u"   ", 0}, {u"m", 1},  {u"m7", 2},  {u"m7  ", 2}, {u"7", 3},
        {u"ab", 4}, {u"abc", 5}, {u"xyz", 6}, {u"xy", 7}, {u"dup", 8}, {u"q", 9},    {u"add9", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.descr));
        // A bare symbol, with or without trailing blanks, is no custom type, so the flag must make
        // no difference here.
        for (bool allow_custom : {true, false}) {
            const Counted_handle<Chord_shape>& entry_handle = mgr.get_chord_shape(c.idx);
            // Read before the lookup. The found handle is still alive when the count is compared,
            // which accounts for exactly one more owner.
            const int before = entry_handle.use_count();
            const Counted_handle<Chord_shape> found = mgr.get_chord_shape(c.descr, allow_custom);
            EXPECT_EQ(index_of(found.get()), c.idx);
            // Shared, not copied.
            EXPECT_EQ(entry_handle.use_count(), before + 1);
        }
    }
}

// Guards the lookup data that belongs to the entries: swapping the shapes alone would leave the
// filled manager unable to find "m7" and the emptied one still answering for it.
TEST(CatalogueSwap, LookupsFollowTheEntries) {
    std::istringstream in(lookup_fixture);
    Chord_shape_mgr loaded(in);
    Chord_shape_mgr swapped;
    swapped.swap(loaded);
    EXPECT_FALSE(loaded.get_chord_shape(u"m7", true));
    ASSERT_EQ(swapped.get_num_shapes(), 11);
    // Comparing with the entry at index 2 shows that the description leads to the swapped-in
    // object itself and not to an equal one.
    EXPECT_EQ(swapped.get_chord_shape(u"m7", true).get(), swapped.get_chord_shape(2).get());
    EXPECT_EQ(swapped.get_chord_shape(u"dup", false).get(), swapped.get_chord_shape(8).get());
}

// A description is a symbol, then alterations, then an optional bass after a slash. With no symbol
// in front, the empty symbol of the major entry is the base, so a flat sign and "5" alone alter
// the major chord.
TEST_F(CatalogueLookup, AlterationsAndBassMakeANewChordType) {
    struct Case {
        std::u16string descr;
        int base;
        std::vector<unsigned> dists;
        int altered_degree;  // made required, or 0
        int bass;            // pitch class, or -1 for none
    };
    // Each sign moves its degree by one semitone from where the entry has it, and repeats add up:
    // "M+5+5" takes the fifth from 7 to 9, and "m7-3" takes the flat third from 3 to 2. "7 +5 -5"
    // returns to 7 but still makes a new type. A bass wraps round the octave: C flat is 0 - 1,
    // which gives 11.
    const Case cases[] = {
        {u"M\u266D5", 0, {0, 4, 6}, 5, -1},
        {u"\u266D5", 0, {0, 4, 6}, 5, -1},
        {u"M-5", 0, {0, 4, 6}, 5, -1},
        {u"M+5+5", 0, {0, 4, 9}, 5, -1},
        {u"M\u266F5 +5", 0, {0, 4, 9}, 5, -1},
        {u"7 +5 -5", 3, {0, 4, 7, 10}, 5, -1},
        {u"m7-3", 2, {0, 2, 7, 10}, 3, -1},
        {u"m7\u266F7", 2, {0, 3, 7, 11}, 7, -1},
        {u"add9\u266D9", 10, {0, 4, 7, 13}, 9, -1},
        {u"add9 \u266D9  \u266F5 ", 10, {0, 4, 8, 13}, 9, -1},
        {u" \u266D5", 0, {0, 4, 6}, 5, -1},
        {u"/E", 0, {0, 4, 7}, 0, 4},
        {u" /C\u266F", 0, {0, 4, 7}, 0, 1},
        {u"m/C\u266D", 1, {0, 3, 7}, 0, 11},
        {u"m7/B\u266D", 2, {0, 3, 7, 10}, 0, 10},
        {u"m7 /  G ", 2, {0, 3, 7, 10}, 0, 7},
        {u"m7\u266D5/E\u266D", 2, {0, 3, 6, 10}, 5, 3},
        {u"m7 \u266D5 /E  ", 2, {0, 3, 6, 10}, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.descr));
        const Counted_handle<Chord_shape> found = mgr.get_chord_shape(c.descr, true);
        ASSERT_TRUE(found);
        EXPECT_EQ(index_of(found.get()), -1);
        // The caller is the sole owner, so the manager keeps no handle to the custom types it
        // builds.
        EXPECT_EQ(found.use_count(), 1);
        EXPECT_EQ(distances(*found), c.dists);
        // This matters for bases whose fifth is in brackets, such as "7". Altering the fifth makes
        // it required, even when the alterations cancel out as in "7 +5 -5".
        if (c.altered_degree != 0) {
            EXPECT_FALSE(found->is_degree_optional(c.altered_degree));
        }
        EXPECT_EQ(found->use_altered_bass(), c.bass >= 0);
        // The bass pitch is read just for cases that have one; the others check the flag alone.
        if (c.bass >= 0) {
            EXPECT_EQ(found->get_altered_bass(), c.bass);
        }

        // Name, symbols and printed formula are the catalogue entry's.
        const Chord_shape& base = *mgr.get_chord_shape(c.base);
        EXPECT_EQ(found->get_name(), base.get_name());
        EXPECT_EQ(found->get_symbols(), base.get_symbols());
        EXPECT_EQ(found->get_formula(), base.get_formula());
        // The catalogue entry is left as it was.
        EXPECT_FALSE(base.use_altered_bass());
    }
    // Repeats the check once the whole table has run. A lookup that altered the shared entry
    // instead of a copy would show here as a moved or required fifth.
    EXPECT_EQ(distances(*mgr.get_chord_shape(0)), (std::vector<unsigned>{0, 4, 7}));
    EXPECT_TRUE(mgr.get_chord_shape(0)->is_degree_optional(5));
}

// Custom types are allowed throughout, so a refusal comes from the text itself. For " m" the
// symbol that fits at the start is the empty one, and the "m" after the blank is then leftover
// text. "7+9" fails because the entry has no ninth to alter; alterations do not add degrees.
TEST_F(CatalogueLookup, MalformedDescriptionsGiveAnEmptyHandle) {
    const std::u16string cases[] = {
        // A bass must be a note name and come last.
        u"/e",
        u"/",
        u"M/",
        u"M/ ",
        u"/E7",
        u"/E \u266D5",
        u"M/H",
        u"m7/E/G",
        // Leftover text.
        u"m7x",
        u"Zz",
        u" m",
        u"m7 \u266D5/E x",
        // A sign needs its degree right after it.
        u"m7\u266D 5",
        u"m7\u266D",
        u"\u266D",
        u"m7 +3 +",
        // Only degrees the chord type names, and never 1 or an even one.
        u"7+9",
        u"7 +9",
        u"M+13",
        u"M+1",
        u"M-1",
        u"M+2",
        u"+2",
        u"M+4",
        u"add9-2",
        u"M+99",
    };
    for (const std::u16string& descr : cases) {
        SCOPED_TRACE(show(descr));
        const Counted_handle<Chord_shape> found = mgr.get_chord_shape(descr, true);
        EXPECT_FALSE(found);
        EXPECT_EQ(found.get(), nullptr);
    }

    // Here no entry has an empty symbol, so "" and "/E" have no base chord to start from, although
    // both work with the larger fixture.
    std::istringstream no_empty_symbol(
        catalogue(entry("<symbol>m</symbol><formula>1,b3,5</formula>")));
    const Chord_shape_mgr minor_only(no_empty_symbol);
    EXPECT_FALSE(minor_only.get_chord_shape(u"x", true));
    EXPECT_FALSE(minor_only.get_chord_shape(u"", true));
    EXPECT_FALSE(minor_only.get_chord_shape(u"/E", true));
}

// With the flag off, "/E" is refused just like the malformed "M+", so an empty handle does not say
// whether the description was valid.
TEST_F(CatalogueLookup, CustomTypesCanBeRefused) {
    // Anything but spaces after the symbol, valid or not.
    const std::u16string cases[] = {u"M\u266D5", u"\u266D5", u"/E", u"m7 /G", u"m7 x", u"M+"};
    for (const std::u16string& descr : cases) {
        SCOPED_TRACE(show(descr));
        EXPECT_FALSE(mgr.get_chord_shape(descr, false));
    }
}

TEST_F(CatalogueLookup, EveryCustomLookupBuildsANewObject) {
    for (const std::u16string descr : {u"M\u266D5", u"/E", u"7 +5 -5"}) {
        SCOPED_TRACE(show(descr));
        const Counted_handle<Chord_shape> a = mgr.get_chord_shape(descr, true);
        const Counted_handle<Chord_shape> b = mgr.get_chord_shape(descr, true);
        ASSERT_TRUE(a);
        ASSERT_TRUE(b);
        // Both handles are alive at this point, so the second object cannot have reused the first
        // one's address, and different addresses do mean two objects.
        EXPECT_NE(a.get(), b.get());
        // Two different keys under the identity order.
        EXPECT_NE(a < b, b < a);
        // Separate objects, equal content: the same description has to give the same notes each
        // time.
        EXPECT_EQ(distances(*a), distances(*b));
    }
    // A bare symbol twice is one object.
    EXPECT_EQ(mgr.get_chord_shape(u"m7", true).get(), mgr.get_chord_shape(u"m7 ", true).get());
}

// ---- the shipped catalogue ----

std::string shipped_path() {
    return std::string(TAVRILO_SOURCE_DIR) + "/data/chord_types.xml";
}

// The catalogue is parsed on the first call and then shared by the tests of this process. Because
// the static is local, a load failure is thrown inside the test that calls this, not before main,
// and the next call tries again.
const Chord_shape_mgr& shipped() {
    static const Chord_shape_mgr mgr(shipped_path());
    return mgr;
}

// Gives an empty string when the file cannot be opened, so callers have to check for that before
// trusting a loop over the text.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(ShippedCatalogue, LoadsAllEntriesFromAsciiText) {
    // This number and the row count of the Content table must change together when an entry is
    // added or removed.
    EXPECT_EQ(shipped().get_num_shapes(), 114);
    const std::string text = read_file(shipped_path());
    ASSERT_FALSE(text.empty());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast is needed because plain char may be signed: a byte such as 0xE9 would then be
        // negative and pass as less than 0x80.
        ASSERT_LT(static_cast<unsigned char>(text[i]), 0x80) << "byte " << i;
    }
}

// Since a shared symbol resolves to the earlier entry, this fails for the later one and so keeps
// symbols unique across the catalogue.
TEST(ShippedCatalogue, EverySymbolFindsItsOwnEntry) {
    const Chord_shape_mgr& mgr = shipped();
    for (int i = 0; i < mgr.get_num_shapes(); ++i) {
        const Counted_handle<Chord_shape>& shape = mgr.get_chord_shape(i);
        // Without this check, an entry with no symbols would skip the inner loop and pass
        // unnoticed.
        ASSERT_FALSE(shape->get_symbols().empty()) << i;
        for (const std::u16string& sym : shape->get_symbols()) {
            SCOPED_TRACE(testing::Message() << "entry " << i + 1 << " symbol " << show(sym));
            // Custom types are refused so that the symbol has to match in full; a shorter symbol
            // followed by an alteration does not count.
            const Counted_handle<Chord_shape> found = mgr.get_chord_shape(sym, false);
            ASSERT_TRUE(found);
            EXPECT_EQ(found.get(), shape.get()) << "found " << show(found->get_mus_notation());
        }
    }
}

TEST(ShippedCatalogue, EntriesAreWellFormed) {
    const Chord_shape_mgr& mgr = shipped();
    for (int i = 0; i < mgr.get_num_shapes(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i + 1);
        const Chord_shape& shape = *mgr.get_chord_shape(i);
        EXPECT_FALSE(shape.get_name().empty());
        EXPECT_FALSE(shape.get_formula().empty());
        std::set<unsigned> classes;
        // Folding the distances into one octave exposes notes that differ just by octave. A 6 at 9
        // and a 13 at 21 both fall in class 9, so the set would come out smaller than the number
        // of notes.
        for (unsigned dist : distances(shape)) classes.insert(dist % 12);
        EXPECT_EQ(classes.size(), static_cast<std::size_t>(shape.get_num_shape_notes()));
    }
}

// Joins a root name and a printed symbol and reads the text back in two steps: the pitch reader
// takes the root, and the lookup gets the rest. It covers twelve roots, with sharps and with
// flats, for each entry.
TEST(ShippedCatalogue, RootAndPrintedSymbolReadBack) {
    const Chord_shape_mgr& mgr = shipped();
    for (int i = 0; i < mgr.get_num_shapes(); ++i) {
        const Counted_handle<Chord_shape>& shape = mgr.get_chord_shape(i);
        for (int cls = 0; cls < 12; ++cls) {
            for (bool use_sharp : {true, false}) {
                const std::u16string root = get_pitch_name(cls, use_sharp, false);
                const std::u16string text = root + shape->get_mus_notation();
                SCOPED_TRACE(testing::Message() << "entry " << i + 1 << " " << show(text));
                // The outputs start at -1, which no expected value equals, so a reader that left
                // them unset would be noticed.
                int pitch = -1;
                int len = -1;
                ASSERT_TRUE(get_pitch(pitch, text, false, len, true));
                EXPECT_EQ(pitch, cls);
                // Catches a symbol whose first character is taken as part of the root. It is an
                // ASSERT because the length then cuts the text for the lookup.
                ASSERT_EQ(len, static_cast<int>(root.size()));
                const Counted_handle<Chord_shape> found =
                    mgr.get_chord_shape(std::u16string_view(text).substr(len), true);
                // Custom types were allowed, yet the entry itself must come back. That shows the
                // printed symbol is not read as a shorter symbol with alterations or a bass.
                EXPECT_EQ(found.get(), shape.get());
            }
        }
    }
}

// The catalogue's content: for each entry in file order, its name (where one is fixed), the
// symbols a songbook writes for it ("(empty)" for the empty symbol; a "b" there is a letter)
// and its formula.
TEST(ShippedCatalogue, Content) {
    // Rows are paired with entries by position, so a new row goes where its entry stands in the
    // catalogue. An empty name means that the name is not compared.
    struct Row {
        const char* name;
        const char* symbols;
        const char* formula;
    };
    const Row rows[] = {
        {"major", "M ^ (empty) maj", "1,3,5"},
        {"minor", "m min -", "1,b3,5"},
        {"augmented", "aug + +5 ^#5", "1,3,#5"},
        {"diminished", "dim o", "1,b3,b5"},
        {"suspended second", "sus2", "1,bb3,5"},
        {"suspended fourth", "sus4 sus", "1,#3,5"},
        {"fifth", "5", "1,5"},
        {"", "Mb5", "1,3,b5"},
        {"minor augmented", "m#5 -#5 m+", "1,b3,#5"},
        {"", "sus24 sus4add9", "1,#3,(5),9"},
        {"", "Madd4 add4", "1,3,4,(5)"},
        {"", "madd4 -add4", "1,b3,4,(5)"},
        {"", "Madd9 2 add9 add2", "1,3,(5),9"},
        {"", "madd9 madd2 -add9 -add2", "1,b3,(5),9"},
        {"", "Maddb9", "1,3,(5),b9"},
        {"", "+add#9", "1,3,#5,#9"},
        {"", "M#5add9 +add9", "1,3,#5,9"},
        {"sixth", "6 add6 add13 M6", "1,3,(5),6"},
        {"minor sixth", "m6 -6", "1,b3,(5),6"},
        {"minor flat sixth", "mb6 -b6", "1,b3,(5),b13"},
        {"sixth added ninth", "6add9 6/9 69 M69", "1,3,(5),6,9"},
        {"", "m69 -69", "1,b3,(5),6,9"},
        {"", "M6#11 6#11", "1,3,(5),6,#11"},
        {"", "69#11", "1,3,(5),6,9,#11"},
        {"dominant seventh", "7 dom", "1,3,(5),b7"},
        {"", "7no5", "1,3,b7"},
        {"", "7b5", "1,3,b5,b7"},
        {"seventh augmented fifth", "7#5 +7 7+ 7aug aug7 7+5", "1,3,#5,b7"},
        {"suspended fourth seventh", "7sus4 7sus", "1,#3,(5),b7"},
        {"", "7#5sus4", "1,#3,#5,b7"},
        {"", "7susadd3 7sus4add3", "1,3,4,(5),b7"},
        {"", "7add6 67 7add13", "1,3,(5),b7,13"},
        {"", "7b6", "1,3,(5),b13,b7"},
        {"", "7b13", "1,3,b7,b13"},
        {"major seventh", "maj7 ma7 M7 Maj7 ^7", "1,3,(5),7"},
        {"", "M7b5 maj7b5 ^7b5", "1,3,b5,7"},
        {"augmented seventh", "maj7#5 maj7+5 +maj7 ^7#5", "1,3,#5,7"},
        {"", "M7sus4", "1,#3,(5),7"},
        {"", "M7#5sus4", "1,#3,#5,7"},
        {"major seventh flat sixth", "M7b6 ^7b6", "1,3,b13,7"},
        {"major seventh sharp eleventh", "maj#4 M7#11 ^7#11 maj7#11", "1,3,(5),7,#11"},
        {"minor seventh", "m7 min7 mi7 -7", "1,b3,(5),b7"},
        {"half-diminished", "m7b5 -7b5 h7 h", "1,b3,b5,b7"},
        {"", "m7#5", "1,b3,#5,b7"},
        {"minor seventh flat sixth", "m7b6 -7b6", "1,b3,(5),b13,b7"},
        {"", "m7add11 m7add4", "1,b3,(5),b7,11"},
        {"minor/major seventh", "mMaj7 m/ma7 m/maj7 mM7 m/M7 -^7 -maj7 mmaj7", "1,b3,(5),7"},
        {"", "oM7 o^7 mmaj7b5 m7M7b5", "1,b3,b5,7"},
        {"", "mb6M7", "1,b3,b13,7"},
        {"", "mMaj7b6", "1,b3,(5),b13,7"},
        {"diminished seventh", "dim7 o7", "1,b3,b5,bb7"},
        {"", "o7M7", "1,b3,b5,6,7"},
        {"", "quartal 4", "1,4,b7,b3"},
        {"dominant ninth", "9", "1,3,(5),b7,9"},
        {"", "9no5", "1,3,b7,9"},
        {"", "9b5", "1,3,b5,b7,9"},
        {"", "9#5 9+ aug9", "1,3,#5,b7,9"},
        {"", "9sus4 9sus", "1,#3,(5),b7,9"},
        {"", "9b13", "1,3,b7,9,b13"},
        {"", "9#11 9+4 9#4", "1,3,(5),b7,9,#11"},
        {"", "9#11b13", "1,3,(5),b7,(9),#11,b13"},
        {"", "9#5#11", "1,3,#5,b7,9,#11"},
        {"major ninth", "maj9 ^9", "1,3,(5),7,9"},
        {"", "maj9#5 Maj9#5", "1,3,#5,7,9"},
        {"", "M9b5", "1,3,b5,7,9"},
        {"", "M9sus4", "1,#3,(5),7,9"},
        {"", "M9#5sus4", "1,#3,#5,7,9"},
        {"major sharp eleventh (lydian)", "maj9#11 ^9#11", "1,3,(5),7,9,#11"},
        {"minor ninth", "m9 -9", "1,b3,(5),b7,9"},
        {"", "m9b5 h9", "1,b3,b5,b7,9"},
        {"", "m9#5", "1,b3,#5,b7,9"},
        {"minor/major ninth", "mM9 mMaj9 -^9 mmaj9", "1,b3,(5),7,9"},
        {"minor ninth flat sixth", "m9b6 -9b6", "1,b3,(5),b13,b7,(9)"},
        {"", "mMaj9b6", "1,b3,(5),b13,7,(9)"},
        {"dominant flat ninth", "7b9", "1,3,(5),b7,b9"},
        {"dominant sharp ninth", "7#9", "1,3,(5),b7,#9"},
        {"altered", "alt7", "1,3,b7,b9"},
        {"", "7#5#9 7#9#5 7alt", "1,3,#5,b7,#9"},
        {"", "7#5b9 7b9#5", "1,3,#5,b7,b9"},
        {"", "7b9b13", "1,3,(5),b7,b9,b13"},
        {"", "7b9#11", "1,3,(5),b7,b9,#11"},
        {"", "7#5b9#11", "1,3,#5,b7,b9,#11"},
        {"", "7b9b13#11 7b9#11b13", "1,3,(5),b7,b9,#11,b13"},
        {"", "7#9b13", "1,3,(5),b7,#9,b13"},
        {"", "7#9#11", "1,3,(5),b7,#9,#11"},
        {"", "7#9#11b13", "1,3,(5),b7,#9,#11,b13"},
        {"lydian dominant seventh", "7#11 7#4", "1,3,(5),b7,#11"},
        {"", "7#11b13", "1,3,(5),b7,#11,b13"},
        {"suspended fourth flat ninth", "7b9sus4 b9sus phryg 7b9sus 7susb9", "1,#3,(5),b7,b9"},
        {"", "7sus4b9b13 7b9b13sus4 7susb9b13", "1,#3,(5),b7,b9,b13"},
        {"", "M7b9", "1,3,(5),7,b9"},
        {"major seventh sharp ninth", "maj7#9 M7#9 ^7#9", "1,3,(5),7,#9"},
        {"", "maj7#9#11", "1,3,(5),7,#9,#11"},
        {"", "mb6b9", "1,b3,b13,b9"},
        {"eleventh", "11", "1,(5),b7,9,11"},
        {"", "11b9", "1,(5),b7,b9,11"},
        {"major eleventh", "maj11 Maj11 M11 ^11", "1,3,(5),7,(9),11"},
        {"minor eleventh", "m11 -11", "1,b3,(5),b7,(9),11"},
        {"minor/major eleventh", "mMaj11 mM11 -^11 mmaj11", "1,b3,(5),7,(9),11"},
        {"", "m11A", "1,b3,#5,b7,(9),11"},
        {"dominant thirteenth", "13", "1,3,(5),b7,(9),13"},
        {"", "13no5", "1,3,b7,9,13"},
        {"", "13b5", "1,3,b5,6,b7,9"},
        {"", "13sus4 13sus", "1,#3,(5),b7,(9),13"},
        {"", "13b9", "1,3,(5),b7,b9,13"},
        {"", "13#9", "1,3,(5),b7,#9,13"},
        {"", "13b9#11", "1,3,(5),b7,b9,#11,13"},
        {"", "13#9#11", "1,3,(5),b7,#9,#11,13"},
        {"", "13#11 13+4 13#4", "1,3,(5),b7,(9),#11,13"},
        {"major thirteenth", "maj13 Maj13 ^13", "1,3,(5),7,(9),13"},
        {"", "M7add13", "1,3,(5),6,7,9"},
        {"", "M13#11 maj13#11 M13+4 M13#4 ^13#11", "1,3,(5),7,(9),#11,13"},
        {"minor thirteenth", "m13 -13", "1,b3,(5),b7,(9),13"},
        {"minor/major thirteenth", "mMaj13 mM13 -^13", "1,b3,(5),7,(9),13"},
    };
    const Chord_shape_mgr& mgr = shipped();
    // Must stop the test on a mismatch, because the loop uses the catalogue's count to index the
    // table.
    ASSERT_EQ(mgr.get_num_shapes(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < mgr.get_num_shapes(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "entry " << i + 1 << " " << row.symbols);
        const Counted_handle<Chord_shape>& shape = mgr.get_chord_shape(i);
        std::u16string name;
        assign(name, row.name, true);
        if (!name.empty()) {
            EXPECT_EQ(shape->get_name(), name);
        }

        // Built with no name and no symbols, since just its formula is compared. The formula text
        // is checked besides the distances because an optional degree has the same distance as a
        // required one: "(5)" and "5" are both 7.
        const Tetra_chord_shape expected(u"", {}, row.formula);
        EXPECT_EQ(shape->get_formula(), expected.get_formula());
        EXPECT_EQ(distances(*shape), distances(expected));

        std::istringstream symbols(row.symbols);
        // Extraction splits at blanks and cannot yield an empty word, which is why the table needs
        // the "(empty)" marker.
        for (std::string typed; symbols >> typed;) {
            std::u16string sym;
            assign(sym, typed == "(empty)" ? "" : typed, true);
            // Refusing custom types forces "6/9" to be found as a symbol of its own and not as "6"
            // with a bass, and "+5" to be found without altering the major chord.
            EXPECT_EQ(mgr.get_chord_shape(sym, false).get(), shape.get()) << typed;
        }
    }
    // The printed symbol of an entry with a flat spells it with the sign.
    EXPECT_EQ(mgr.get_chord_shape(42)->get_mus_notation(), u"m7\u266D5");
    // Indexes start at 0, so this is the 76th row, the one with the symbol "7#9".
    EXPECT_EQ(mgr.get_chord_shape(75)->get_mus_notation(), u"7\u266F9");
    // The row lists "M" first, yet the entry prints as an empty symbol. The order of symbols
    // within a row is thus not compared and need not be that of the catalogue.
    EXPECT_EQ(mgr.get_chord_shape(0)->get_mus_notation(), u"");
}

// ---- truncated input ----

// Every prefix of a catalogue either loads or is refused with a message; the prefixes that hold
// the closing tag load. Prefix lengths `first`, `first + step`, ... are tried.
void sweep_prefixes(const std::string& text, std::size_t first = 0, std::size_t step = 1) {
    // Searched for first so that a text without the closing tag, including the empty result of an
    // unreadable file, stops here rather than making the sum below wrap round.
    const std::size_t end = text.find("</chord_types>");
    ASSERT_NE(end, std::string::npos);
    // The length up to and including the final ">" of the closing tag. One byte less must be
    // refused; bytes after it make no difference.
    const std::size_t complete = end + std::string("</chord_types>").size();
    // The bound is inclusive, so the full text can be tried as well. A step of 0 would never end.
    for (std::size_t len = first; len <= text.size(); len += step) {
        std::istringstream in(text.substr(0, len));
        bool loaded = true;
        try {
            // An exception other than a string message is not caught here and fails the test, so
            // truncated input may not surface as, say, a range error from the standard library.
            Chord_shape_mgr mgr(in);
        } catch (const char*) {
            loaded = false;
        }
        // Checks both directions at once: a short prefix that loads fails just as a complete one
        // that is refused.
        ASSERT_EQ(loaded, len >= complete) << "prefix of " << len << " bytes";
    }
}

// The whole sweep of the shipped catalogue takes long under the sanitizers: it is split into
// interleaved shards that the test runner can run side by side.
constexpr int num_shards = 8;

// The parameter is the shard number, which also serves as the first prefix length of that shard.
class TruncatedShippedCatalogue : public testing::TestWithParam<int> {};

TEST_P(TruncatedShippedCatalogue, EveryPrefixLoadsOrIsRefused) {
    // Shard k tries the lengths k, k + 8, k + 16 and so on. The step has to equal the number of
    // shards, otherwise lengths would be skipped or tried twice.
    sweep_prefixes(read_file(shipped_path()), static_cast<std::size_t>(GetParam()), num_shards);
}

// Range leaves out its upper end, so the shards run from 0 to 7 and together cover each length
// once.
INSTANTIATE_TEST_SUITE_P(Shards, TruncatedShippedCatalogue, testing::Range(0, num_shards));

TEST(TruncatedCatalogue, Fixtures) {
    // The fixtures are short enough for the default arguments, which try each length from 0 up in
    // a single test.
    sweep_prefixes(lookup_fixture);
    // Adds cuts that the first fixture does not offer: inside blanks around tags, an unknown
    // element, an optional root, and double flats. The text ends with the closing tag, so the full
    // length is the one prefix that may load.
    sweep_prefixes(header + " \t<chord_types>\r\n" +
                   entry("\n <name> a </name>\t<other>x</other><symbol></symbol>"
                         "<formula>(1), #3, (b5), bb7, #9, b13</formula>\n") +
                   "</chord_types>");
}

}  // namespace
}  // namespace Velmora
