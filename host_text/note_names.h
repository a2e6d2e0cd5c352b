// Note names as the hosts read them, in UTF-8: a letter A to G and at most one sign, "#" or
// "♯" for a sharp and "b" or "♭" for a flat. Where a name is typed decides what more it may
// be, so each reader names its grammar: the command's names (a --tuning pitch, a rule's note)
// also take "!" as a flat, as the library's own names do; a song's names also take fixed-do
// syllables, and after "/" or in a {key} a lower-case letter. Nothing else is a note: no
// "H", no double signs, no spaces.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace Velmora::host_text {

struct Note_grammar {
    bool bang_flat = false;   // "!" is a flat too ("E!4")
    bool lower_case = false;  // "f#", "sol": the first letter in lower case, as its capital
    bool solfege = false;     // Do Re Mi Fa Sol La Si Ti, each with a sign as a letter has
};

struct Note {
    char letter = 'C';       // 'A' to 'G'; a syllable's letter ("Sol" is G)
    int sign = 0;            // +1 sharp, -1 flat
    std::size_t length = 0;  // bytes read
    bool syllable = false;

    // Semitones above the C of the letter's octave, the sign counted: -1 for C♭, 12 for B♯.
    int semitones() const {
        static constexpr std::array<int, 7> from_c = {9, 11, 0, 2, 4, 5, 7};  // A to G
        return from_c[static_cast<std::size_t>(letter - 'A')] + sign;
    }
    int pitch_class() const { return (semitones() + 12) % 12; }
};

namespace note_detail {

struct Syllable {
    std::string_view name;
    char letter;
};
// "Sol" before "Si" matters not: no syllable is the head of another.
inline constexpr std::array<Syllable, 8> syllables = {{{"Do", 'C'},
                                                       {"Re", 'D'},
                                                       {"Mi", 'E'},
                                                       {"Fa", 'F'},
                                                       {"Sol", 'G'},
                                                       {"La", 'A'},
                                                       {"Si", 'B'},
                                                       {"Ti", 'B'}}};

inline char capital(char ch, bool lower_case) {
    return lower_case && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

inline const Syllable* syllable_at(std::string_view text, std::size_t pos, bool lower_case) {
    for (const Syllable& syllable : syllables) {
        if (pos + syllable.name.size() > text.size()) continue;
        // "Fadd9" and "Faug" are F chords.
        if (syllable.letter == 'F' &&
            (text.substr(pos + 2, 2) == "dd" || text.substr(pos + 2, 2) == "ug")) {
            continue;
        }
        if (capital(text[pos], lower_case) == syllable.name[0] &&
            text.substr(pos + 1, syllable.name.size() - 1) == syllable.name.substr(1)) {
            return &syllable;
        }
    }
    return nullptr;
}

// The sign at `pos`: +1, -1 or 0, and its length in bytes.
inline int sign_at(std::string_view text, std::size_t pos, bool bang_flat, std::size_t& length) {
    constexpr std::string_view sharp = "\u266F";
    constexpr std::string_view flat = "\u266D";
    const std::string_view rest = text.substr(std::min(pos, text.size()));
    length = 1;
    if (rest.rfind('#', 0) == 0) return 1;
    if (rest.rfind('b', 0) == 0 || (bang_flat && rest.rfind('!', 0) == 0)) return -1;
    length = sharp.size();
    if (rest.rfind(sharp, 0) == 0) return 1;
    if (rest.rfind(flat, 0) == 0) return -1;
    length = 0;
    return 0;
}

}  // namespace note_detail

// The note name at `pos` of `text`, any text after it, or none. A syllable is read before a
// letter, as a song in fixed do writes "Do", never D with a quality "o".
inline std::optional<Note> read_note(std::string_view text, std::size_t pos = 0,
                                     Note_grammar grammar = {}) {
    if (pos >= text.size()) return std::nullopt;
    Note note;
    std::size_t head = 1;
    if (const note_detail::Syllable* syllable =
            grammar.solfege ? note_detail::syllable_at(text, pos, grammar.lower_case) : nullptr) {
        note.letter = syllable->letter;
        note.syllable = true;
        head = syllable->name.size();
    } else {
        note.letter = note_detail::capital(text[pos], grammar.lower_case);
        if (note.letter < 'A' || note.letter > 'G') return std::nullopt;
    }
    std::size_t sign_length = 0;
    note.sign = note_detail::sign_at(text, pos + head, grammar.bang_flat, sign_length);
    note.length = head + sign_length;
    return note;
}

// A whole text that is one note name, or none.
inline std::optional<Note> read_whole_note(std::string_view text, Note_grammar grammar = {}) {
    const std::optional<Note> note = read_note(text, 0, grammar);
    return note && note->length == text.size() ? note : std::nullopt;
}

// The fixed-do syllable of a letter ("Sol" for 'G'); B is "Si", or "Ti" when `ti`.
inline std::string_view solfege_syllable(char letter, bool ti) {
    for (const note_detail::Syllable& syllable : note_detail::syllables) {
        if (syllable.letter == letter && (letter != 'B' || (syllable.name == "Ti") == ti)) {
            return syllable.name;
        }
    }
    return {};
}

}  // namespace Velmora::host_text
