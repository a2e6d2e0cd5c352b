// The names a search's records carry, worked out once per degree: every answer must be the
// one spell_chord_note gives, however the notes of one or more chord types come in.
#include <gtest/gtest.h>

#include <string>

#include "facade/chord_spelling.h"
#include "guitar/guitar_chord.h"
#include "tavrilo/note_spelling.h"
#include "theory/chord_shape.h"
#include "theory/pitch.h"

namespace Velmora {
namespace {

const Chord_shape_note* degree_of(const Chord_shape& shape, int index) {
    return &shape.get_shape_note(index);
}

TEST(NoteNamer, NamesAsSpellChordNoteWhateverTheOrder) {
    const Tetra_chord_shape seventh(u"seventh", {u"7"}, "1,3,5,b7");
    // Its third and seventh take the slots of the seventh's, with other names.
    const Tetra_chord_shape minor_major(u"minor major seventh", {u"m(maj7)"}, "1,b3,5,7");
    const Guitar_chord_note notes[] = {
        {degree_of(seventh, 1), 52, 0, 0},     {degree_of(seventh, 3), 58, 1, 1},
        {degree_of(minor_major, 1), 51, 2, 2}, {degree_of(seventh, 1), 64, 3, 3},
        {degree_of(minor_major, 3), 57, 4, 4}, {nullptr, 54, 5, 5},
        {degree_of(minor_major, 1), 63, 6, 0}, {degree_of(seventh, 3), 70, 7, 1},
        {degree_of(seventh, 0), 48, 8, 2},     {nullptr, 54, 9, 3},
    };
    const struct {
        std::u16string root;
        std::u16string bass;
    } spellings[] = {{u"C", u""}, {u"B\u266D", u"F\u266F"}, {u"", u""}};
    for (const auto& s : spellings) {
        SCOPED_TRACE(std::string(s.root.begin(), s.root.end()));
        Note_namer names(s.root, s.bass);
        for (const Guitar_chord_note& note : notes) {
            EXPECT_EQ(names.name(note), s.root.empty()
                                            ? ChartRootName(pitch_class(note.get_pitch()), false)
                                            : spell_chord_note(note, s.root, s.bass));
        }
    }
    Note_namer names(u"C", u"");
    EXPECT_EQ(names.name(notes[0]), u"E");
    EXPECT_EQ(names.name(notes[2]), u"E\u266D");
    EXPECT_EQ(names.name(notes[4]), u"B");
    EXPECT_EQ(names.name(notes[1]), u"B\u266D");
}

}  // namespace
}  // namespace Velmora
