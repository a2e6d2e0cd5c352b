// Chord texts as musicians write them. ChordFinder::ReadChordText turns a chord as a person
// or a songbook writes it into the text Search reads, or says which part of it failed and
// what that part accepts. Search itself reads only its own strict form.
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
    // A text refused at `part` (not None) with `message`.
    ChordTextReading(ChordTextPart part, std::u16string message)
        : _failedPart(part), _message(std::move(message)) {}

    bool IsRead() const { return _failedPart == ChordTextPart::None; }
    // The chord as Search reads it, with the musical signs ("B♭m7♭5/F"); empty if refused.
    const std::u16string& Text() const { return _text; }
    ChordTextPart FailedPart() const { return _failedPart; }
    // One line naming the failing part and what it accepts, e.g. `Invalid alteration "♯9" in
    // C7♭9: the 9th is altered twice`; empty if read.
    const std::u16string& Message() const { return _message; }

    friend bool operator==(const ChordTextReading&, const ChordTextReading&) = default;

  private:
    std::u16string _text;
    ChordTextPart _failedPart = ChordTextPart::None;
    std::u16string _message;
};

}  // namespace Velmora
