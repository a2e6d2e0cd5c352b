// Planning a song: which fingering to play for each of its chords, with which capo, and the
// song written back as ChordPro with a {define} for each chosen fingering.
//
// Each chord's candidates are its K = 24 easiest fingerings (by the difficulty of
// progression.h, the natural order's ranking) among those the library finds with the rules
// given, less any shape of the first position that sounds fewer strings than an open chord
// ranked before it: the movement it saves never makes a player drop the full open chord
// (E 022100 for xx2100). Where the progression is jazz (every chord a seventh, and some
// seventh other than the dominant one), a few shells of each chord join them.
// The plan is the minimum of the song's cost over those candidates (exact unless the chords
// are too entangled, see progression.h). Per chord (the default), every
// occurrence of a chord is played the same way: a chord sheet shows one diagram per chord
// and a ChordPro {define} names one fingering, and a player learns a song's shapes once.
// Per occurrence, each occurrence may take its own fingering, which can only lower the cost.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TavriloShared.h"
#include "chord_names.h"
#include "chordpro.h"
#include "progression.h"

namespace Velmora::songbook {

inline constexpr int default_candidates = 24;
inline constexpr int highest_auto_capo = 7;
// A capo is taken only when it saves this share of the song's cost.
inline constexpr double capo_margin = 0.10;
// A song has a few dozen distinct chords; past this many the rest are reported, not searched,
// so that a hostile file costs a bounded number of searches.
inline constexpr std::size_t most_distinct_chords = 1000;
// Problems listed one by one; past them, one line counts the rest.
inline constexpr std::size_t most_problems = 1000;

struct Instrument {
    std::vector<int> tuning;  // empty: the library's standard tuning
    int frets = 0;            // 0: the library's default
    int span = 4;             // widest fret span of a fingering
    // The library's reach settings (ChordFinder::SecondBarre and the others), as the
    // player's hand allows; off, and four strings at least, as from load.
    bool second_barre = false;
    int min_strings = 4;
    bool unisons = false;
    bool open_strings_outside_span = false;
};

struct Plan_options {
    Instrument instrument;
    std::optional<int> capo;  // none: the song's own {capo}, 0 without one
    bool auto_capo = false;   // tries capo 0 to highest_auto_capo instead
    int transpose = 0;        // semitones, on top of the song's {transpose}
    Fingering_scope scope = Fingering_scope::per_chord;
    const ChordFinder::RuleList* rules = nullptr;  // none: the library's default rules
    int candidates = default_candidates;
};

// One chord as played, with its fingering.
struct Planned_chord {
    std::string name;      // as played: under a capo, the shape's name; as written if unmoved
    std::string sounding;  // the chord heard
    GuitarChord fingering;
    double difficulty = 0;
    bool defined = false;  // the song's own {define} fixed it
    int occurrences = 0;
};

// How a capo fared: the cost of the song with it, or unplayable.
struct Capo_trial {
    int capo = 0;
    bool playable = false;
    double cost = 0;
    int unfingered = 0;  // distinct chords without a fingering under it
};

struct Song_plan {
    int capo = 0;
    Key key;          // the key the played chords are spelled in
    std::string why;  // with an automatic capo: "capo 3: C, F and G shapes (...)"
    double total = 0;
    double difficulty = 0;
    double movement = 0;
    bool exact = true;
    int unfingered = 0;                 // distinct chords the search knows but cannot finger
    int transpose = 0;                  // the semitones asked on top of the song's own
    std::vector<Planned_chord> chords;  // in order of first appearance
    // Per chord of the song (Song::chords): its entry in `chords`, -1 when it is not
    // played (unknown or without a fingering), and its name as played.
    std::vector<int> played;
    std::vector<std::string> names;
    std::vector<Song_problem> problems;
    std::vector<Capo_trial> trials;
};

// A capo the instrument refuses (at or beyond its last fret).
class Plan_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Plans the song on the instrument, holding the library's lock throughout, as the
// instrument is process-wide; it is left set as for the last capo tried. Chords that
// cannot be played (unknown, or without a fingering) are reported in `problems` and left
// out; the others are planned as if those were not there. A bass change ("/D") plays the
// chord before it over that bass. With an automatic capo, the capo chosen leaves the fewest
// chords without a fingering, then costs least, a capo being taken only when it saves
// capo_margin of the cost; `why` says so.
Song_plan plan_song(const Song& song, const Plan_options& options);

// The two forms of ChordPro that formatters read: the current one, whose {define} carries
// finger numbers and which knows {capo}; and the classic one of the older formatters
// (Debian's chordii among them), which warn on both.
enum class Chordpro_form { current, classic };

// "{define: Am base-fret 1 frets x 0 2 2 1 0 fingers 0 0 2 3 1 0}" for a fingering: frets
// counted from the capo (a capo chart's diagrams start at the capo), the base fret 1 when
// the shape fits the first four frets and its lowest stopped fret otherwise. Fingers in
// the current form when the record carries them.
std::string define_directive(const std::string& name, const GuitarChord& chord, Chordpro_form form);

// The song with the chords as played: a {define} for each planned chord after the song's
// opening directives (the song's own {define}s stay as they are), chords renamed where the
// capo or a transposition moved them, applied {transpose} lines dropped, and the capo said
// where it changed ({capo: N}; a comment in the classic form). A chord list becomes a
// ChordPro song of its chords. When nothing moved, the text is the song's with the
// {define} lines added, byte for byte.
std::string write_chordpro(const Song& song, const Song_plan& plan, Chordpro_form form);

}  // namespace Velmora::songbook
