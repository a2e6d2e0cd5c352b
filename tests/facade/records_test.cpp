// Result records: what a GuitarChord copies from a fingering (notation, span setting, barre,
// notes, root flags and fingers), records made by ConstructChord, and records that outlive the
// fingerings and cache entries they were made from.
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "facade_support.h"

namespace {

using namespace facade_test;

using RecordTest = FacadeTest;

// A record of a typed fingering that must be accepted.
GuitarChord construct(const std::u16string& text) {
    std::optional<std::u16string> error;
    std::optional<GuitarChord> chord = ChordFinder::ConstructChord(text, error);
    if (!chord) throw std::runtime_error(to_utf8(text) + ": " + to_utf8(error.value_or(u"")));
    return *chord;
}

TEST_F(RecordTest, SearchResultsCopyTheFingering) {
    ChordFinder finder;
    search(finder, u"C");
    ASSERT_GT(finder.SearchResults().Count(), 0);
    for (const GuitarChord& chord : finder.SearchResults()) {
        const std::string text = to_utf8(chord.TextNotation());
        EXPECT_EQ(chord.ToString(), chord.TextNotation());
        EXPECT_EQ(chord.NumberOfFrets(), 4) << text;
        EXPECT_EQ(chord.CapoFret(), 0) << text;
        // One note per sounding string, and exactly the notes playing C are roots.
        EXPECT_EQ(static_cast<int>(chord.Notes().size()),
                  6 - static_cast<int>(std::count(text.begin(), text.end(), 'X')))
            << text;
        int lowest = 99;
        for (const GuitarChordNote& note : chord.Notes()) {
            EXPECT_EQ(note.IsRoot(), note.Pitch() % 12 == 0)
                << text << " string " << note.GuitarString();
            EXPECT_EQ(note.Pitch(), standard_tuning[note.GuitarString()] + note.Fret()) << text;
            lowest = std::min(lowest, note.Fret());
        }
        EXPECT_EQ(chord.StartFret(), lowest) << text;
        if (!chord.HasBarre()) {
            EXPECT_EQ(chord.BarreFret(), 0) << text;
            EXPECT_EQ(chord.BarreStartString(), 0) << text;
            EXPECT_EQ(chord.BarreEndString(), 0) << text;
        }
    }
}

TEST_F(RecordTest, BarreFieldsOfTypedFingerings) {
    struct Case {
        std::u16string text;
        bool has_barre;
        int fret;
        int start_string;
        int end_string;
    };
    const Case cases[] = {
        {u"[1RB 3 3 2 1 1]", true, 1, 0, 5},
        {u"[X 3RB 5 5 5 X]", true, 3, 1, 4},  // ends at the highest sounding string
        {u"[X X 3B 5 5 3]", true, 3, 2, 5},
        {u"[X 3R 2 0 1 0]", false, 0, 0, 0},
        {u"[0B 2 2 1 0 0]", false, 0, 0, 0},  // a barre mark on an open string is no barre
        {u"[0 0B 2 2 1 0]", false, 0, 0, 0},  // ... nor does it name a barre string
    };
    for (const Case& c : cases) {
        const GuitarChord chord = construct(c.text);
        EXPECT_EQ(chord.HasBarre(), c.has_barre) << to_utf8(c.text);
        EXPECT_EQ(chord.BarreFret(), c.fret) << to_utf8(c.text);
        EXPECT_EQ(chord.BarreStartString(), c.start_string) << to_utf8(c.text);
        EXPECT_EQ(chord.BarreEndString(), c.end_string) << to_utf8(c.text);
    }
    // A generated barre fingering spans from its lowest covered string to its top string.
    ChordFinder finder;
    search(finder, u"F");
    int barres = 0;
    for (const GuitarChord& chord : finder.SearchResults()) {
        if (!chord.HasBarre()) continue;
        ++barres;
        int top = 0;
        for (const GuitarChordNote& note : chord.Notes()) top = std::max(top, note.GuitarString());
        EXPECT_EQ(chord.BarreEndString(), top) << to_utf8(chord.TextNotation());
        EXPECT_LE(chord.BarreStartString(), chord.BarreEndString());
    }
    EXPECT_GT(barres, 0);
}

TEST_F(RecordTest, ConstructChordSucceeds) {
    std::optional<std::u16string> error = u"left from before";
    const std::optional<GuitarChord> chord =
        ChordFinder::ConstructChord(u"  [ x 3r 2 0 1 0 ]  ", error);
    ASSERT_TRUE(chord.has_value());
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(chord->TextNotation(), u"[X 3R 2 0 1 0]");
    EXPECT_EQ(chord->ToString(), u"[X 3R 2 0 1 0]");
    EXPECT_EQ(chord->NumberOfFrets(), 4);
    EXPECT_EQ(chord->StartFret(), 1);  // a typed fingering's lowest fret above the capo
    ASSERT_EQ(chord->Notes().size(), 5u);
    const int frets[] = {3, 2, 0, 1, 0};
    for (int i = 0; i < 5; ++i) {
        const GuitarChordNote& note = chord->Notes()[static_cast<std::size_t>(i)];
        EXPECT_EQ(note.GuitarString(), i + 1);
        EXPECT_EQ(note.Fret(), frets[i]);
        EXPECT_EQ(note.Pitch(), standard_tuning[static_cast<std::size_t>(i + 1)] + frets[i]);
        EXPECT_EQ(note.IsRoot(), i == 0);  // only the string the text marks
    }
    // The compact form without a root mark gives no root.
    const GuitarChord plain = construct(u"x32010");
    EXPECT_EQ(plain.TextNotation(), u"[X 3 2 0 1 0]");
    for (const GuitarChordNote& note : plain.Notes()) EXPECT_FALSE(note.IsRoot());
}

TEST_F(RecordTest, ConstructChordErrors) {
    struct Case {
        std::u16string text;
        std::u16string message;
    };
    const Case cases[] = {
        // Characters above U+00FF are refused before the notation is read, wherever they stand.
        {u"[X 3R 2 0 1 0]\u0100", u"The chord string representation is invalid."},
        {u"\u266F", u"The chord string representation is invalid."},
        // U+00FF still has an 8-bit form, so the reader sees it.
        {u"[X 3 2 0 1 \u00FF]", u"Invalid fret starting at: \u00FF]"},
        {u"[x3a010]", u"Invalid fret starting at: a010]"},
        {u"[x32010 ]", u"One of the frets is out of range."},
        {u"[X 13 2 0 1 0]", u"One of the frets is out of range."},
        {u"x 3 2 0 1 0 1", u"The chord spans too many strings."},
        {u"x 3 2 0 1", u"The chord does not span enough strings."},
        {u"", u"The chord does not span enough strings."},
        {u"[1 5 x x x x]", u"Tavrilo doesn't support chords spanning more than 4 frets."},
    };
    for (const Case& c : cases) {
        std::optional<std::u16string> error;
        EXPECT_EQ(ChordFinder::ConstructChord(c.text, error), std::nullopt) << to_utf8(c.text);
        EXPECT_EQ(error, c.message) << to_utf8(c.text);
    }
}

// A finger per string: x silent, 0 open, 1 to 4 the finger.
std::string fingers_of(const GuitarChord& chord) {
    std::string text(6, 'x');
    for (const GuitarChordNote& note : chord.Notes())
        text.at(static_cast<std::size_t>(note.GuitarString())) =
            static_cast<char>('0' + note.Finger());
    return text;
}

struct Barre {
    int fret, first, last, finger;
    friend bool operator==(const Barre&, const Barre&) = default;
};

std::vector<Barre> barres_of(const GuitarChord& chord) {
    std::vector<Barre> barres;
    for (const GuitarChordBarre& b : chord.Barres())
        barres.push_back({b.Fret(), b.FirstString(), b.LastString(), b.Finger()});
    return barres;
}

TEST_F(RecordTest, FingersOfSearchResultsAndTypedFingerings) {
    ChordFinder finder;
    search(finder, u"F");
    const GuitarChord* barre_f = nullptr;
    for (const GuitarChord& chord : finder.SearchResults()) {
        if (chord.TextNotation() == u"[1RB 3 3 2 1 1]") barre_f = &chord;
        for (const GuitarChordNote& note : chord.Notes())
            EXPECT_EQ(note.Finger() == 0, note.Fret() == 0) << to_utf8(chord.TextNotation());
    }
    ASSERT_NE(barre_f, nullptr);
    EXPECT_EQ(fingers_of(*barre_f), "134211");
    EXPECT_EQ(barres_of(*barre_f), (std::vector<Barre>{{1, 0, 5, 1}}));

    // A typed fingering gets the hand the evaluator finds, marked barre or not; the main
    // barre fields keep showing only what the text marks.
    const GuitarChord dm7 = construct(u"xx0211");
    EXPECT_EQ(fingers_of(dm7), "xx0211");
    EXPECT_EQ(barres_of(dm7), (std::vector<Barre>{{1, 4, 5, 1}}));
    EXPECT_FALSE(dm7.HasBarre());
    EXPECT_EQ(fingers_of(construct(u"133211")), "134211");
    EXPECT_FALSE(construct(u"133211").HasBarre());
    // One the evaluator cannot play has no fingers.
    const GuitarChord unplayable = construct(u"[X 3 5 5 0 3]");
    EXPECT_EQ(fingers_of(unplayable), "x00000");
    EXPECT_TRUE(unplayable.Barres().empty());
}

TEST_F(RecordTest, NumberOfFretsIsTheSpanSetting) {
    ChordFinder finder;
    finder.SetGuitar(standard_tuning, 12, 0, 5);
    search(finder, u"G");
    ASSERT_GT(finder.SearchResults().Count(), 0);
    for (const GuitarChord& chord : finder.SearchResults()) EXPECT_EQ(chord.NumberOfFrets(), 5);
    EXPECT_EQ(construct(u"x32010").NumberOfFrets(), 5);
    // A setting, not a property of the fingering: records made later carry the new value.
    finder.SetGuitar(standard_tuning, 12, 0, 3);
    EXPECT_EQ(construct(u"x32010").NumberOfFrets(), 3);
    EXPECT_EQ(finder.SearchResults()[0].NumberOfFrets(), 5);
}

TEST_F(RecordTest, RecordsSurviveInstrumentChangeEvictionAndTerminate) {
    ChordFinder finder;
    search(finder, u"C");
    const std::vector<GuitarChord> before = results(finder);
    ASSERT_FALSE(before.empty());

    finder.SetGuitar({38, 45, 50, 55, 59, 64}, 15, 2, 5);  // empties the cache
    EXPECT_EQ(results(finder), before);

    ChordFinder other;  // evicts every list the cache held
    for (const char16_t* chord_text : {u"D", u"E", u"G", u"A"}) search(other, chord_text);
    EXPECT_EQ(results(finder), before);

    finder.Terminate();
    EXPECT_EQ(results(finder), before);
    EXPECT_EQ(before.front().CapoFret(), 0);
}

// A record shows its own fingering only, nothing of the one published before it (more notes,
// fingers, a barre, a longer notation).
TEST_F(RecordTest, RecordsDoNotDependOnTheListPublishedBefore) {
    ChordFinder finder;
    finder.SetChordOrder(ChordOrder::ByMusicalQuality);  // the order is shared by all finders
    search(finder, u"E5");
    const std::vector<GuitarChord> few_notes = results(finder);
    search(finder, u"C13");
    const std::vector<GuitarChord> many_notes = results(finder);
    finder.SetChordOrder(ChordOrder::Natural);
    const std::vector<GuitarChord> reordered = results(finder);
    ASSERT_FALSE(few_notes.empty());
    ASSERT_FALSE(many_notes.empty());

    // Each list again, after the other, in another finder, and after a reorder in place.
    ChordFinder other;
    other.SetChordOrder(ChordOrder::ByMusicalQuality);
    search(other, u"E5");
    EXPECT_EQ(results(other), few_notes);
    search(finder, u"E5");
    EXPECT_EQ(results(finder), few_notes);
    other.SetChordOrder(ChordOrder::Natural);
    search(other, u"C13");
    EXPECT_EQ(results(other), reordered);
    other.SetChordOrder(ChordOrder::ByMusicalQuality);
    EXPECT_EQ(results(other), many_notes);
}

// Everything a record shows, field by field, as text.
std::string shown(const GuitarChord& chord) {
    std::ostringstream out;
    out << to_utf8(chord.TextNotation()) << " frets " << chord.NumberOfFrets() << " start "
        << chord.StartFret() << " capo " << chord.CapoFret() << " barre " << chord.HasBarre() << ","
        << chord.BarreFret() << "," << chord.BarreStartString() << "," << chord.BarreEndString()
        << " score " << chord.NaturalScore() << " notes";
    for (const GuitarChordNote& note : chord.Notes()) {
        out << " " << note.GuitarString() << ":" << note.Fret() << ":" << note.Pitch() << ":"
            << note.IsRoot() << ":" << note.Finger() << ":" << to_utf8(note.SpelledName());
    }
    out << " barres";
    for (const GuitarChordBarre& barre : chord.Barres()) {
        out << " " << barre.Fret() << ":" << barre.FirstString() << "-" << barre.LastString() << ":"
            << barre.Finger();
    }
    return out.str();
}

// The copies a host keeps stay as they were made while their finder, and others, publish
// lists of other lengths and shapes, and after those finders are gone.
TEST_F(RecordTest, KeptCopiesOutliveLaterPublicationsAndTheirFinder) {
    std::vector<GuitarChord> kept;
    std::vector<std::string> as_made;
    {
        ChordFinder finder;
        search(finder, u"C13");
        kept = results(finder);
        for (const GuitarChord& chord : kept) as_made.push_back(shown(chord));
        for (const char16_t* chord_text : {u"E5", u"F", u"Am7", u"C13", u"B\u266D9"}) {
            search(finder, chord_text);
            ChordFinder passer_by;
            search(passer_by, chord_text);
        }
        finder.Terminate();
        search(finder, u"D");
    }
    ChordFinder next;
    search(next, u"C13");
    ASSERT_FALSE(kept.empty());
    ASSERT_EQ(kept.size(), as_made.size());
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(shown(kept[i]), as_made[i]) << i;
    EXPECT_EQ(results(next), kept);
}

// Reads the names and first symbols of the shipped catalogue, with the typed signs turned
// into the musical ones as the catalogue stores them.
std::vector<std::pair<std::string, std::string>> catalogue_entries() {
    std::ifstream in(std::string(TAVRILO_SOURCE_DIR) + "/data/chord_types.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    const std::regex entry(R"(<chord_type>\s*<name>([^<]*)</name>\s*<symbol>([^<]*)</symbol>)");
    std::vector<std::pair<std::string, std::string>> out;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), entry);
         it != std::sregex_iterator(); ++it) {
        std::string symbol;
        for (char ch : (*it)[2].str()) {
            if (ch == '#') {
                symbol += "\u266F";
            } else if (ch == '!') {
                symbol += "\u266D";
            } else {
                symbol += ch;
            }
        }
        out.emplace_back((*it)[1].str(), symbol);
    }
    return out;
}

TEST_F(RecordTest, ChordTypesListTheCatalogueInOrder) {
    ChordFinder finder;
    const auto expected = catalogue_entries();
    ASSERT_GT(expected.size(), 100u);
    ASSERT_EQ(finder.ChordTypes().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ChordTypeInfo& info = finder.ChordTypes()[i];
        EXPECT_EQ(to_utf8(info.Name()), expected[i].first) << i;
        EXPECT_EQ(to_utf8(info.Symbol()), expected[i].second) << i;  // the first symbol
    }
    EXPECT_EQ(finder.ChordTypes()[0].Formula(), u"1, 3, 5");
    EXPECT_EQ(finder.ChordTypes()[1].Formula(), u"1, \u266D3, 5");
}

TEST_F(RecordTest, EverySymbolAfterARootIsAcceptedBySearch) {
    ChordFinder finder;
    for (const ChordTypeInfo& info : finder.ChordTypes()) {
        finder.ChordSpec(u"C" + info.Symbol());
        EXPECT_NO_THROW(finder.Search()) << to_utf8(info.Name());
    }
}

}  // namespace
