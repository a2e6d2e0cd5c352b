// The plain records the host receives: a fingering (GuitarChord) with its sounding strings
// (GuitarChordNote), a chord type of the catalogue (ChordTypeInfo), and the error raised for
// a bad chord text. Records hold copies: they stay valid after the library has dropped the
// fingering or chord type they were made from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host_contract.h"

namespace Velmora {

class Basic_guitar_chord;
class Guitar_chord;
class Chord_shape;
struct Finger_assignment;
class Note_namer;
template <class T>
class Counted_handle;

// One sounding string of a fingering.
class TAVRILO_API GuitarChordNote {
  public:
    GuitarChordNote() = default;

    // Absolute fret, 0 = open string at the nut.
    int Fret() const { return _fret; }
    void Fret(int value) { _fret = value; }
    // String index, 0 = the lowest string of the tuning.
    int GuitarString() const { return _guitarString; }
    void GuitarString(int value) { _guitarString = value; }
    // Sounding pitch, C1 = 12.
    int Pitch() const { return _pitch; }
    void Pitch(int value) { _pitch = value; }
    // True for a note that plays the chord's root (or that a typed notation marks "R").
    bool IsRoot() const { return _isRoot; }
    void IsRoot(bool value) { _isRoot = value; }
    // The finger that stops the string: 1 index, 2 middle, 3 ring, 4 little; 0 for an open
    // string, and for every string of a typed fingering that cannot be played.
    int Finger() const { return _finger; }
    void Finger(int value) { _finger = value; }
    // The note's name as the chord spells it ("B♭" in C7, "A♯" in F♯), without octave: see
    // SpellDegree. A typed fingering is spelled from the root it marks, as charts spell it.
    const std::u16string& SpelledName() const { return _spelledName; }
    void SpelledName(std::u16string value) { _spelledName = std::move(value); }

    friend bool operator==(const GuitarChordNote&, const GuitarChordNote&) = default;

  private:
    // Fills the fields in place: a search publishes thousands of notes.
    friend class GuitarChord;

    std::int32_t _fret = 0;
    std::int32_t _guitarString = 0;
    std::int32_t _pitch = 0;
    bool _isRoot = false;
    std::u16string _spelledName;
    std::int32_t _finger = 0;
};

// One finger laid across several strings at one fret: the main barre of the index finger,
// or a second finger across the highest notes.
class TAVRILO_API GuitarChordBarre {
  public:
    GuitarChordBarre() = default;

    int Fret() const { return _fret; }
    void Fret(int value) { _fret = value; }
    // The lowest and the highest string the finger stops a note on.
    int FirstString() const { return _firstString; }
    void FirstString(int value) { _firstString = value; }
    int LastString() const { return _lastString; }
    void LastString(int value) { _lastString = value; }
    int Finger() const { return _finger; }
    void Finger(int value) { _finger = value; }

    friend bool operator==(const GuitarChordBarre&, const GuitarChordBarre&) = default;

  private:
    std::int32_t _fret = 0;
    std::int32_t _firstString = 0;
    std::int32_t _lastString = 0;
    std::int32_t _finger = 0;
};

// One fingering of a chord on the instrument.
class TAVRILO_API GuitarChord {
  public:
    // Library-internal: copies everything shown from a core fingering, spelling its notes
    // from the chord's root and bass as written (none: the chart spelling), with the fingers
    // of the hand the evaluator found when it made the fingering, or, for a typed one, of the
    // hand it finds now.
    explicit GuitarChord(Guitar_chord& chord, std::u16string_view root = {},
                         std::u16string_view bass = {});
    explicit GuitarChord(Basic_guitar_chord& chord, std::u16string_view root = {},
                         std::u16string_view bass = {});
    // Library-internal: the same for many fingerings of one chord, which share the names.
    // The caller holds the library lock.
    GuitarChord(Guitar_chord& chord, Note_namer& names);
    // Library-internal: makes this record over from `chord` exactly as that constructor
    // would, keeping the storage the record already has. The caller holds the library lock.
    void Refill(Guitar_chord& chord, Note_namer& names) { copy_fingering(chord, names); }

    // The sounding strings, in the fingering's note order (lowest pitch first for search
    // results, string order for a typed fingering).
    const std::vector<GuitarChordNote>& Notes() const { return _notes; }
    void Notes(std::vector<GuitarChordNote> value) { _notes = std::move(value); }
    // The extended notation, e.g. "[X 3R 2 0 1 0]".
    const std::u16string& TextNotation() const { return _textNotation; }
    void TextNotation(std::u16string value) { _textNotation = std::move(value); }
    // The instrument's widest fret span when the record was made (a setting, not a
    // property of the fingering).
    int NumberOfFrets() const { return _numberOfFrets; }
    void NumberOfFrets(int value) { _numberOfFrets = value; }
    // Lowest fret of the fingering.
    int StartFret() const { return _startFret; }
    void StartFret(int value) { _startFret = value; }
    int CapoFret() const { return _capoFret; }
    void CapoFret(int value) { _capoFret = value; }
    // The main barre: its fret and the strings it covers, BarreStartString (its lowest
    // string) up to BarreEndString. A barre covers its lowest string and every string above
    // it, so BarreEndString is the highest sounding string; all three are 0 without a barre.
    bool HasBarre() const { return _hasBarre; }
    void HasBarre(bool value) { _hasBarre = value; }
    int BarreFret() const { return _barreFret; }
    void BarreFret(int value) { _barreFret = value; }
    int BarreStartString() const { return _barreStartString; }
    void BarreStartString(int value) { _barreStartString = value; }
    int BarreEndString() const { return _barreEndString; }
    void BarreEndString(int value) { _barreEndString = value; }
    // Every finger across several strings, the main barre included, lowest fret first.
    const std::vector<GuitarChordBarre>& Barres() const { return _barres; }
    void Barres(std::vector<GuitarChordBarre> value) { _barres = std::move(value); }

    // How familiar the shape is to a guitarist, in whole points, lower being more familiar
    // (the open E major scores 20, the F barre 42). The natural order sorts by it; a host may
    // add the scores of the shapes of a progression to weigh one choice against another.
    float NaturalScore() const { return _naturalScore; }
    void NaturalScore(float value) { _naturalScore = value; }

    // TextNotation as it currently stands.
    std::u16string ToString() const { return _textNotation; }

    friend bool operator==(const GuitarChord&, const GuitarChord&) = default;

  private:
    // Overwrites every field but the natural score and the barres. `hand`, when given, puts
    // its fingers on the notes as they are copied.
    void copy_fingering(const Basic_guitar_chord& chord, Note_namer& names,
                        const Finger_assignment* hand);
    void copy_fingering(const Guitar_chord& chord, Note_namer& names);
    void show_barres(const Finger_assignment& hand);

    std::vector<GuitarChordNote> _notes;
    std::u16string _textNotation;
    std::int32_t _numberOfFrets = 0;
    std::int32_t _startFret = 0;
    std::int32_t _capoFret = 0;
    bool _hasBarre = false;
    std::int32_t _barreFret = 0;
    std::int32_t _barreStartString = 0;
    std::int32_t _barreEndString = 0;
    std::vector<GuitarChordBarre> _barres;
    float _naturalScore = 0.0f;
};

// One chord type of the catalogue.
class TAVRILO_API ChordTypeInfo {
  public:
    ChordTypeInfo() = default;
    // Library-internal: copies name, printed symbol and formula.
    explicit ChordTypeInfo(const Counted_handle<Chord_shape>& chord_shape);

    const std::u16string& Name() const { return _name; }
    void Name(std::u16string value) { _name = std::move(value); }
    // The first symbol; a root name followed by it is a chord text that Search accepts.
    const std::u16string& Symbol() const { return _symbol; }
    void Symbol(std::u16string value) { _symbol = std::move(value); }
    // The printed formula, e.g. "1, ♭3, (5), ♭7".
    const std::u16string& Formula() const { return _formula; }
    void Formula(std::u16string value) { _formula = std::move(value); }

    friend bool operator==(const ChordTypeInfo&, const ChordTypeInfo&) = default;

  private:
    std::u16string _name;
    std::u16string _symbol;
    std::u16string _formula;
};

// A bad chord text: "Missing chord name", "Invalid root note" or "Invalid chord type".
class TAVRILO_API InvalidChordSpecException : public Exception {
  public:
    explicit InvalidChordSpecException(const std::u16string& message) : Exception(message) {}
};

}  // namespace Velmora
