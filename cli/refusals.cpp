/*
 * Turns refused fret text and frets below the capo into messages; the parser's quote of the typed
 * text is cut here because it can be long.
 */
#include "refusals.h"

#include <string_view>

#include "text.h"

namespace Velmora::cli {

std::u16string refusal_text(const std::u16string& message, bool escape) {
    // Must match the library's wording exactly; a message starting otherwise passes through whole.
    static constexpr std::u16string_view quoting = u"Invalid fret starting at: ";
    if (!message.starts_with(quoting)) return message;
    const std::u16string_view rest = std::u16string_view(message).substr(quoting.size());
    return std::u16string(quoting) + (escape ? echoed(rest) : clipped(rest));
}

std::optional<std::u16string> below_capo(const GuitarChord& chord) {
    for (const GuitarChordNote& note : chord.Notes()) {
        // With the capo at 3, fret 2 is refused and fret 3 passes.
        if (note.Fret() < chord.CapoFret()) {
            return u"fret " + widen(std::to_string(note.Fret())) +
                   u" lies below the capo at fret " + widen(std::to_string(chord.CapoFret())) +
                   u" (frets count from the nut)";
        }
    }
    return std::nullopt;
}

}  // namespace Velmora::cli
