// ChordName: one name of a set of sounding pitches, as ChordFinder::NameChord and NameNotes
// give them, best first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host_contract.h"
#include "records.h"

namespace Velmora {

class TAVRILO_API ChordName {
  public:
    ChordName() = default;

    // The chord text, which Search reads as this root and chord type: "Am7/C".
    const std::u16string& Text() const { return _text; }
    void Text(std::u16string value) { _text = std::move(value); }
    // The root as chord charts spell it: C, C♯, D, E♭, E, F, F♯, G, A♭, A, B♭, B, with G♯
    // for a minor third; a name after the first spells it as the first spells that note
    // (D♯m♯5/B after B).
    const std::u16string& Root() const { return _root; }
    void Root(std::u16string value) { _root = std::move(value); }
    // The note written after "/", spelled from the root (E/G♯), or as the first name spells
    // it; none when the root is in the bass.
    const std::optional<std::u16string>& Bass() const { return _bass; }
    void Bass(std::optional<std::u16string> value) { _bass = std::move(value); }
    // The catalogue's chord type.
    const ChordTypeInfo& ChordType() const { return _chordType; }
    void ChordType(ChordTypeInfo value) { _chordType = std::move(value); }
    // The optional degrees of the formula that do not sound, as the formula prints them
    // ("5", "9"), in formula order.
    const std::vector<std::u16string>& MissingDegrees() const { return _missingDegrees; }
    void MissingDegrees(std::vector<std::u16string> value) { _missingDegrees = std::move(value); }

    // The named pitches in the order given, each spelled as this name reads it: the notes of
    // x02210 as "A", "E", "A", "C", "E"; of 022100 as E, "G♯" and not A♭. A bass outside the
    // chord is spelled as Bass().
    const std::vector<std::u16string>& SpelledNotes() const { return _spelledNotes; }
    void SpelledNotes(std::vector<std::u16string> value) { _spelledNotes = std::move(value); }

    friend bool operator==(const ChordName&, const ChordName&) = default;

  private:
    std::u16string _text;
    std::u16string _root;
    std::optional<std::u16string> _bass;
    ChordTypeInfo _chordType;
    std::vector<std::u16string> _missingDegrees;
    std::vector<std::u16string> _spelledNotes;
};

}  // namespace Velmora
