// Chord names as songbooks write them: reading one into the text the library searches,
// finding its root and bass, moving it by semitones, and spelling notes the way a chart in
// a given key does (B♭ in F major, A♯ in B major). Texts are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Velmora::songbook {

// The chord text the library's search reads ("C♯m7", "B♭/D") for a chord as written in a
// song ("C#m7", "Bb/D"), or none with `error` set to why it cannot be one.
std::optional<std::u16string> chord_for_search(std::string_view written, std::string& error);

// Where the root and the bass note of a written chord lie: a letter A to G, or a fixed-do
// syllable (Do Re Mi Fa Sol La Si Ti; "Fadd9" and "Faug" stay F chords), and an optional
// sign (#, b, ♯ or ♭). The bass is a "/" followed by a note and nothing else.
struct Chord_parts {
    int root = 0;                  // pitch class
    std::size_t root_length = 0;   // bytes of the root at the start of the text
    int bass = -1;                 // pitch class, -1 without a bass note
    std::size_t bass_begin = 0;    // byte offset of the bass letter
    std::size_t bass_length = 0;   // bytes of the bass note
    std::size_t suffix_begin = 0;  // the chord type part, between root and "/bass"
    std::size_t suffix_end = 0;
    bool solfege = false;  // root or bass in fixed do ("Do", "Sol#", "Sib")
};
std::optional<Chord_parts> split_chord(std::string_view written);

// A key: its tonic, major or minor, and the tonic's name as written.
struct Key {
    int tonic = 0;  // pitch class
    bool minor = false;
    std::string tonic_name;  // "Eb", "F#"
};

// A {key} value: "G", "Ebm", "F# minor", "B♭". None when it names no key.
std::optional<Key> read_key(std::string_view text);

// The key a song in chords alone suggests: its first chord's root, minor when the chord
// type reads as minor.
Key key_of_chord(std::string_view written);

// The key moved by `semitones`, with the conventional tonic name of the new key (fewest
// accidentals; F# rather than Gb); a move by a multiple of 12 keeps the name as written.
Key transposed(const Key& key, int semitones);

// The name of a pitch class in `key`, in ASCII signs ("Bb", "F#"): the scale's own letter
// for its notes, and for the others the key's direction (flats in flat keys).
std::string note_name(int pitch_class, const Key& key);

// `written` moved by `semitones`, root and bass spelled in `key` (the key it lands in), the
// chord type kept as written; the text unchanged when the move is a multiple of 12 or the
// text has no root.
std::string transpose_chord(std::string_view written, int semitones, const Key& key);

// The same with root and bass spelt in fixed do (or letters) whatever `written` uses; "/D", a
// bass change, moves its note alone.
std::string transpose_chord(std::string_view written, int semitones, const Key& key, bool solfege);

// A chord in fixed do with letter names ("Sol7" is "G7"); other texts unchanged.
std::string in_letters(std::string_view written);

// The letter name of a key tonic in fixed do ("F#" is "Fa#"); B is "Si", or "Ti" when `ti`.
std::string in_solfege(const std::string& name, bool ti);

// The written chord with the library's signs in its root and bass for showing ("B♭m").
std::string display_name(std::string_view written);

}  // namespace Velmora::songbook
