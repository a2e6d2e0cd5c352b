#include "chord_names.h"

#include <array>
#include <cctype>

#include "TavriloShared.h"
#include "note_names.h"

namespace Velmora::songbook {

namespace {

constexpr std::string_view sharp_utf8 = "\u266F";
constexpr std::string_view flat_utf8 = "\u266D";

int mod12(int value) {
    // In C++ the remainder of a negative number is not positive, hence the added 12: -1 gives 11.
    return ((value % 12) + 12) % 12;
}

int letter_class(char letter) {
    return host_text::Note{letter}.semitones();
}

// A note name at `pos` as songs write them (a letter or a fixed-do syllable, with a sign, a
// lower-case first letter when `lower_too`): its pitch class, or -1.
int note_at(std::string_view text, std::size_t pos, std::size_t& length, bool lower_too,
            bool* solfege = nullptr) {
    const std::optional<host_text::Note> note =
        host_text::read_note(text, pos, {.lower_case = lower_too, .solfege = true});
    length = note ? note->length : 0;
    if (!note) return -1;
    if (solfege && note->syllable) *solfege = true;
    return note->pitch_class();
}

// A note name with the library's signs: "Bb" becomes "B♭"; signs already musical stay.
std::string with_signs(std::string_view name) {
    // The first letter is copied outside the loop, so a bass written "bb" becomes "b♭" and not two
    // flats. `name` must not be empty.
    std::string out(name.substr(0, 1));
    for (char ch : name.substr(1)) {
        if (ch == '#')
            out += sharp_utf8;
        else if (ch == 'b')
            out += flat_utf8;
        else
            out += ch;
    }
    return out;
}

// A letter name ("C#") in fixed do ("Do#"), B as the song writes it.
std::string solfege_name(const std::string& name, bool ti) {
    return std::string(host_text::solfege_syllable(name[0], ti)) + name.substr(1);
}

std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Names of the tonic a key of each pitch class is written in; minor keys follow the
// relative major's signature.
constexpr std::array<const char*, 12> major_tonics = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                      "F#", "G",  "Ab", "A",  "Bb", "B"};
// C# and G# stand here where the major table has Db and Ab, because their relative majors, E and
// B, are written with sharps.
constexpr std::array<const char*, 12> minor_tonics = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                      "F#", "G",  "G#", "A",  "Bb", "B"};

// The seven names of the major scale whose tonic is written `tonic`, or none when one
// would need a double sign.
std::optional<std::array<std::string, 7>> major_scale(std::string_view tonic) {
    static constexpr std::array<int, 7> steps = {0, 2, 4, 5, 7, 9, 11};
    static constexpr std::string_view letters = "CDEFGAB";
    std::size_t length = 0;
    const int tonic_class = note_at(tonic, 0, length, false);
    // No key (a chord respelt in letters has none) has no scale of its own.
    if (tonic_class < 0) return std::nullopt;
    const std::size_t first = letters.find(tonic[0]);
    std::array<std::string, 7> names;
    for (std::size_t i = 0; i < 7; ++i) {
        const char letter = letters[(first + i) % 7];
        int offset = mod12(tonic_class + steps[i] - letter_class(letter));
        if (offset > 6) offset -= 12;
        if (offset < -1 || offset > 1) return std::nullopt;
        names[i] = std::string(1, letter) + (offset == 1 ? "#" : offset == -1 ? "b" : "");
    }
    return names;
}

std::string relative_major_name(const Key& key) {
    if (!key.minor) return key.tonic_name;
    // The relative major lies a minor third up, two letters on.
    static constexpr std::string_view letters = "CDEFGAB";
    // C# minor moves from letter C to E, and 1 + 3 - 4 = 0 leaves it without a sign. For Fb minor
    // the letter A would need two flats, so the table's name, G, is used.
    const char letter = letters[(letters.find(key.tonic_name[0]) + 2) % 7];
    int offset = mod12(key.tonic + 3 - letter_class(letter));
    if (offset > 6) offset -= 12;
    if (offset < -1 || offset > 1)
        return major_tonics[static_cast<std::size_t>(mod12(key.tonic + 3))];
    return std::string(1, letter) + (offset == 1 ? "#" : offset == -1 ? "b" : "");
}

}  // namespace

std::optional<Chord_parts> split_chord(std::string_view written) {
    Chord_parts parts;
    std::size_t length = 0;
    parts.root = note_at(written, 0, length, false, &parts.solfege);
    if (parts.root < 0) return std::nullopt;
    parts.root_length = length;
    parts.suffix_begin = length;
    parts.suffix_end = written.size();
    const std::size_t slash = written.rfind('/');
    if (slash != std::string_view::npos && slash >= length) {
        std::size_t pos = slash + 1;
        while (pos < written.size() && written[pos] == ' ') ++pos;
        std::size_t bass_length = 0;
        const int bass = note_at(written, pos, bass_length, true, &parts.solfege);
        if (bass >= 0 && trim_spaces(written.substr(pos + bass_length)).empty()) {
            parts.bass = bass;
            parts.bass_begin = pos;
            parts.bass_length = bass_length;
            parts.suffix_end = slash;
        }
    }
    return parts;
}

std::optional<std::u16string> chord_for_search(std::string_view written, std::string& error) {
    std::string_view text = trim_spaces(written);
    if (text.empty()) {
        error = "empty chord";
        return std::nullopt;
    }
    // The library reads letters: a chord in fixed do is respelt, its type kept.
    const std::string letters = in_letters(text);
    text = letters;
    const ChordTextReading reading = ChordFinder::ReadChordText(from_utf8(std::string(text)));
    if (!reading.IsRead()) {
        error = to_utf8(reading.Message());
        return std::nullopt;
    }
    return reading.Text();
}

std::optional<Key> read_key(std::string_view text) {
    text = trim_spaces(text);
    const std::optional<host_text::Note> note =
        host_text::read_note(text, 0, {.lower_case = true, .solfege = true});
    if (!note) return std::nullopt;
    const std::size_t length = note->length;
    Key key;
    key.tonic = note->pitch_class();
    key.tonic_name = std::string(1, note->letter);
    if (note->sign != 0) key.tonic_name += note->sign > 0 ? "#" : "b";
    std::string rest(trim_spaces(text.substr(length)));
    for (char& ch : rest) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    key.minor = !rest.empty() && rest[0] == 'm' && rest.rfind("maj", 0) != 0;
    if (rest.rfind("min", 0) == 0 || rest == "m" || rest.rfind("m ", 0) == 0) key.minor = true;
    // A tonic such as G# major, whose scale would need double sharps, is written as charts
    // write that key.
    if (!major_scale(relative_major_name(key))) {
        key.tonic_name =
            (key.minor ? minor_tonics : major_tonics)[static_cast<std::size_t>(key.tonic)];
    }
    return key;
}

// A text without a root yields C major, so the caller gets a usable key in any case.
Key key_of_chord(std::string_view written) {
    Key key;
    const std::optional<Chord_parts> parts = split_chord(trim_spaces(written));
    if (!parts) {
        key.tonic_name = "C";
        return key;
    }
    // The offsets in `parts` count from the trimmed text and would be wrong in `written` if that
    // starts with blanks.
    const std::string_view text = trim_spaces(written);
    const std::string_view suffix =
        text.substr(parts->suffix_begin, parts->suffix_end - parts->suffix_begin);
    key.tonic = parts->root;
    // "Am7" and "A-7" read as minor, "Amaj7" as major.
    key.minor =
        (suffix.rfind("m", 0) == 0 && suffix.rfind("maj", 0) != 0) || suffix.rfind("-", 0) == 0;
    // Going through read_key applies its spelling rules to the tonic: a chord G# suggests Ab
    // major, while G#m keeps the name G#.
    const std::optional<Key> read =
        read_key(std::string(text.substr(0, parts->root_length)) + (key.minor ? "m" : ""));
    return read ? *read : key;
}

Key transposed(const Key& key, int semitones) {
    // The table would rename Gb to F#, so a move that ends on the same pitch class returns first.
    if (mod12(semitones) == 0) return key;
    Key moved = key;
    moved.tonic = mod12(key.tonic + semitones);
    moved.tonic_name =
        (key.minor ? minor_tonics : major_tonics)[static_cast<std::size_t>(moved.tonic)];
    return moved;
}

std::string note_name(int pitch_class, const Key& key) {
    pitch_class = mod12(pitch_class);
    const std::string major = relative_major_name(key);
    std::optional<std::array<std::string, 7>> scale = major_scale(major);
    // The major name can still need a double sign. The names in major_tonics all have a scale, so
    // `scale` holds a value after this.
    if (!scale)
        scale = major_scale(
            major_tonics[static_cast<std::size_t>(mod12(key.tonic + (key.minor ? 3 : 0)))]);
    int sharps = 0;
    int flats = 0;
    for (const std::string& name : *scale) {
        std::size_t length = 0;
        // In F# major, pitch 5 is found here as "E#" and not "F". Without a match the loop runs to
        // its end, so the counts are complete when the rules below use them.
        if (note_at(name, 0, length, false) == pitch_class) return name;
        sharps += name.size() > 1 && name[1] == '#';
        flats += name.size() > 1 && name[1] == 'b';
    }
    // Notes outside the scale: flats in flat keys and sharps in keys of four sharps or
    // more; between them, the spellings charts use in C, G, D and A (C#, Eb, F#, G#, Bb,
    // with Ab rather than G# in C).
    static constexpr std::array<const char*, 12> sharp_names = {"C",  "C#", "D",  "D#", "E",  "F",
                                                                "F#", "G",  "G#", "A",  "A#", "B"};
    static constexpr std::array<const char*, 12> flat_names = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                               "Gb", "G",  "Ab", "A",  "Bb", "B"};
    const auto pc = static_cast<std::size_t>(pitch_class);
    if (flats > 0) return flat_names[pc];
    if (sharps >= 4) return sharp_names[pc];
    if (pitch_class == 3 || pitch_class == 10) return flat_names[pc];
    // No flats and no sharps means C major or A minor: pitch 8 is Ab there, but G# in G major.
    if (pitch_class == 8 && sharps == 0) return flat_names[pc];
    return sharp_names[pc];
}

std::string in_solfege(const std::string& name, bool ti) {
    return solfege_name(name, ti);
}

std::string in_letters(std::string_view written) {
    const std::optional<Chord_parts> parts = split_chord(written);
    if (!parts || !parts->solfege) return std::string(written);
    return transpose_chord(written, 12, {}, false);
}

std::string transpose_chord(std::string_view written, int semitones, const Key& key) {
    if (mod12(semitones) == 0) return std::string(written);
    const std::optional<Chord_parts> parts = split_chord(written);
    return transpose_chord(written, semitones, key, parts && parts->solfege);
}

std::string transpose_chord(std::string_view written, int semitones, const Key& key, bool solfege) {
    const std::optional<Chord_parts> parts = split_chord(written);
    // "/D", a new bass under the chord before, moves its note alone.
    if (!parts && !written.empty() && written.front() == '/') {
        const std::string whole = "C" + std::string(written);
        const std::optional<Chord_parts> bass = split_chord(whole);
        if (!bass || bass->bass < 0) return std::string(written);
        const std::string moved = transpose_chord(whole, semitones, key, bass->solfege);
        return moved.substr(moved.rfind('/'));
    }
    if (!parts) return std::string(written);
    const bool ti = written.find("Ti") != std::string_view::npos;
    const auto name = [&](int pitch_class) {
        const std::string letters = note_name(pitch_class + semitones, key);
        return solfege ? solfege_name(letters, ti) : letters;
    };
    std::string out = name(parts->root);
    out += written.substr(parts->suffix_begin, parts->suffix_end - parts->suffix_begin);
    if (parts->bass >= 0) {
        out += written.substr(parts->suffix_end, parts->bass_begin - parts->suffix_end);
        out += name(parts->bass);
        out += written.substr(parts->bass_begin + parts->bass_length);
    }
    return out;
}

std::string display_name(std::string_view written) {
    const std::optional<Chord_parts> parts = split_chord(written);
    if (!parts) return std::string(written);
    std::string out = with_signs(written.substr(0, parts->root_length));
    // The type keeps its ASCII signs: "F#m7b5" is shown as "F♯m7b5".
    out += written.substr(parts->suffix_begin, parts->suffix_end - parts->suffix_begin);
    if (parts->bass >= 0) {
        out += written.substr(parts->suffix_end, parts->bass_begin - parts->suffix_end);
        out += with_signs(written.substr(parts->bass_begin, parts->bass_length));
        out += written.substr(parts->bass_begin + parts->bass_length);
    }
    return out;
}

}  // namespace Velmora::songbook
