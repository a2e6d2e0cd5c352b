// Chord texts as musicians write them. ChordFinder::ReadChordText turns a chord as a person
// or a songbook writes it into the text Search reads, with the name and formula of its
// notes, or says which part of it failed and what that part accepts. Search itself reads
// only its own strict form (and the composed chords the reader writes).
#pragma once

#include <cstdint>
#include <string>

#include "host_contract.h"

namespace Velmora {

// The part of a chord text that a reading refused.
enum class ChordTextPart : std::int32_t {
    None = 0,
    Root = 1,
    ChordType = 2,
    Alteration = 3,
    Bass = 4
};

// What ReadChordText made of a text: the strict text, or the failing part and a message.
class TAVRILO_API ChordTextReading {
  public:
    // A text read as `text`.
    explicit ChordTextReading(std::u16string text) : _text(std::move(text)) {}
    // A text read as `text`, a chord named `name` with the printed formula `formula`.
    ChordTextReading(std::u16string text, std::u16string name, std::u16string formula)
        : _text(std::move(text)), _name(std::move(name)), _formula(std::move(formula)) {}
    // A text refused at `part` (not None) with `message`.
    ChordTextReading(ChordTextPart part, std::u16string message)
        : _failedPart(part), _message(std::move(message)) {}

    bool IsRead() const { return _failedPart == ChordTextPart::None; }
    // The chord as Search reads it, with the musical signs ("B♭m7♭5/F"); empty if refused.
    const std::u16string& Text() const { return _text; }
    // The name of the chord type read, without its bass ("minor seventh flat ninth"), and
    // its printed formula ("1, ♭3, (5), ♭7, ♭9"): those of the catalogue entry it is, or
    // made from its notes. Empty if refused.
    const std::u16string& Name() const { return _name; }
    const std::u16string& Formula() const { return _formula; }
    ChordTextPart FailedPart() const { return _failedPart; }
    // One line naming the failing part and what it accepts, e.g. `Invalid alteration "♯9" in
    // Cm13♯9: the ♭3 and the ♯9 are one pitch`; empty if read.
    const std::u16string& Message() const { return _message; }

    friend bool operator==(const ChordTextReading&, const ChordTextReading&) = default;

  private:
    std::u16string _text;
    std::u16string _name;
    std::u16string _formula;
    ChordTextPart _failedPart = ChordTextPart::None;
    std::u16string _message;
};

}  // namespace Velmora
