/*
 * Turns refusals of a typed fingering into messages that point at the trouble, and adds a check
 * against the capo. The two functions that take a library message recognise it by its exact
 * wording and return any other unchanged, so if that wording changes, the rewriting stops without
 * an error. The range message comes from scanning the typed text again against the current guitar,
 * so it has to be made while that instrument is still set.
 */
#include "refusals.h"

#include <string_view>

#include "text.h"

#include <string>

namespace Velmora::cli {

std::u16string refusal_text(const std::u16string& message, bool escape) {
    static constexpr std::u16string_view quoting = u"Invalid fret starting at: ";
    if (!message.starts_with(quoting)) return message;
    const std::u16string_view rest = std::u16string_view(message).substr(quoting.size());
    return std::u16string(quoting) + (escape ? echoed(rest) : clipped(rest));
}

std::u16string fret_range_text(const std::u16string& message, const std::u16string& typed) {
    if (message != u"One of the frets is out of range.") return message;
    // The entries as the notation reader takes them: one character each in the compact form
    // (a single word), else words; x marks a silent string.
    std::u16string_view text = typed;
    while (!text.empty() && (text.front() == u' ' || text.front() == u'[')) text.remove_prefix(1);
    if (const std::size_t close = text.find(u']'); close != std::u16string_view::npos) {
        text = text.substr(0, close);
    }
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    const bool compact = text.find(u' ') == std::u16string_view::npos;
    const int last = ChordFinder::CurrentGuitar().numberOfFrets;
    int string = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == u' ') {
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        if (!compact) {
            while (end < text.size() && text[end] != u' ') ++end;
        }
        // Counted before the entry is judged, so silent strings keep the numbering right: in "x 3
        // 30" the 30 is on the 3rd string.
        ++string;
        std::u16string_view entry = text.substr(at, end - at);
        at = end;
        std::size_t digits = 0;
        while (digits < entry.size() && entry[digits] >= u'0' && entry[digits] <= u'9') ++digits;
        entry = entry.substr(0, digits);
        while (entry.size() > 1 && entry.front() == u'0') entry.remove_prefix(1);
        const std::u16string last_text = widen(std::to_string(last));
        // Compared as digit strings, so a number too long for an int is still judged. With a last
        // fret of 24, "9" is shorter and passes, "25" is as long but sorts after it, and "100" is
        // longer. An entry without leading digits, such as x, is skipped.
        if (entry.empty() || (entry.size() == last_text.size() ? entry <= last_text
                                                               : entry.size() < last_text.size())) {
            continue;
        }
        static const char* const ordinals[] = {"1st", "2nd", "3rd"};
        const std::string ordinal =
            string <= 3 ? ordinals[string - 1] : std::to_string(string) + "th";
        return u"fret " + clipped(entry, 12) + u" on the " + widen(ordinal) +
               u" string from the lowest is beyond the last fret, " + last_text;
    }
    // No entry read this way is too high, so the library's own wording stands.
    return message;
}

std::optional<std::u16string> below_capo(const GuitarChord& chord) {
    for (const GuitarChordNote& note : chord.Notes()) {
        if (note.Fret() < chord.CapoFret()) {
            return u"fret " + widen(std::to_string(note.Fret())) +
                   u" lies below the capo at fret " + widen(std::to_string(chord.CapoFret())) +
                   u" (frets count from the nut)";
        }
    }
    return std::nullopt;
}

}  // namespace Velmora::cli
