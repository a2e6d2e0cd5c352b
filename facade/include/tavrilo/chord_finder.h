// ChordFinder: the facade through which a host names and reads pitches, sets the
// instrument, searches a chord, edits the search rules and reads the results.
//
// Process-wide state shared by every finder: the instrument, the reach of the fingering
// model, the fingering cache (three chords) and the result order. Everything runs on the
// caller's thread, and every list and property notification reaches its observers, on that
// thread, before the call returns.
//
// Threads: every member and static function here, every rule property setter and every
// rule subscription takes library_lock() (host_contract.h), one process-wide recursive
// lock, for the whole call. Finders may therefore live on several threads at once, and a
// handler that calls back into the library on its own thread still works. Calls from
// different threads run one at a time. The plain accessors (ChordSpec, SearchResults,
// Rules, the note lists, ChordTypes) and the lists and rules they return are read without
// the lock: a host that reads them while another thread may drive the same finder holds
// library_lock() meanwhile.
//
// Defined answers for every host input:
// - Chord texts and notations of any length and content are read without fault; a bad chord
//   text raises InvalidChordSpecException, a bad notation makes ConstructChord return none
//   with a message.
// - SetGuitar: a tuning of more than seven strings keeps its first seven; fewer than four
//   strings (none included) give no fingerings, unless MinSoundingStrings allows fewer.
//   Pitches are clamped to +-1,000,000. A number of frets of 0 or less means 12, more than
//   36 is clamped to 36. A capo below 0 or at or beyond the last fret is refused and the
//   previous capo stays. A span (chordMaxNumFrets) above 8 is clamped to 8 (no hand reaches
//   further, and wider spans make a search take minutes on a long seven-string neck); 0
//   allows only open strings, a negative span gives no fingerings.
// - GetPitchName: none for a negative pitch, and, with longName, for pitches of 120 and
//   above (whose octave has no digit). Without longName any non-negative pitch has a name.
// - Rule indexes outside the ranges given below raise std::out_of_range and change nothing.
// - Enumeration values outside their members: SetChordOrder stores the value, and sorting
//   then throws the bare text "unknown comparator id" (const char*) until a valid order is
//   set; ChangeRule with an unknown kind replaces nothing; rule property values outside their
//   enumeration install no filter (the position keeps its filter) but still republish.
// - Errors of the engine during a search or publication (such as "unknown comparator id")
//   reach the caller unchanged as const char* texts; the steps already done stay done.
// - The first call that needs the library (constructing a finder, GetStandardTuning,
//   ConstructChord) reads chord_types.xml beside the library; if it cannot, it raises
//   LibraryLoadException with the reader's message, and the next such call tries again.
//   The catalogue is opened by its absolute path; the process's current directory is
//   never changed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chord_name.h"
#include "chord_rules.h"
#include "chord_text.h"
#include "host_contract.h"
#include "instruments.h"
#include "records.h"

namespace Velmora {

class Guitar_chord_coln;

// Natural ranks the shapes a chord chart prints first at the top (GuitarChord::NaturalScore).
enum class ChordOrder : std::int32_t {
    ByMusicalQuality = 0,
    ByEaseOfPlay = 1,
    ByFret = 2,
    Natural = 3
};

// ---- The state a finder works in ----

// The shapes beyond the default fingering model as the library holds them (see the reach
// accessors of ChordFinder).
struct ReachSettings {
    bool secondBarre = false;
    int minSoundingStrings = 4;
    bool unisons = false;
    bool openStringsOutsideSpan = false;
    bool rootless = false;
    bool closeVoicings = false;
    bool seconds = false;
    bool operator==(const ReachSettings&) const = default;
};

// The shared instrument as the library accepted it, after the clamps and refusals of
// SetGuitar: what searches and typed fingerings are read on.
struct GuitarSettings {
    std::vector<int> tuning;  // the open strings' pitches, lowest string first
    int numberOfFrets = 12;
    int capoFret = 0;          // 0: no capo
    int chordMaxNumFrets = 4;  // the widest fret span of one fingering
    ReachSettings reach;
    bool operator==(const GuitarSettings&) const = default;
};

class TAVRILO_API ChordFinder {
  public:
    using RuleList = std::vector<std::shared_ptr<ChordRule>>;

    // ---- Pitch functions (need no finder) ----

    // Name of `pitch` with sharps, with the octave digit when `longName`: "E3", "C♯1".
    static std::optional<std::u16string> GetPitchName(int pitch, bool longName);
    // Pitch of a whole name such as "E3" (leading spaces allowed), or -1.
    static int GetPitch(const std::u16string& pitchName);
    // Pitch of the name that starts at `start` of `str`, any text after it; on success
    // `stop` becomes start plus the characters read. -1 (stop untouched) on failure,
    // including a `start` outside the text.
    static int ParsePitch(const std::u16string& str, int start, int& stop);
    // The root at the head of a chord text ("C♯" of "C♯m7", leading spaces kept), or "".
    static std::u16string GetRootNote(const std::u16string& chordSpec);
    // A chord as people write it ("Bb7", "Am(maj7)", "C°7", "D/f#") as the text Search
    // reads, or the part that failed and what it accepts (see chord_text.cpp for the forms).
    static ChordTextReading ReadChordText(const std::u16string& typed);

    // ---- Library functions ----

    // The standard tuning of the guitar, one pitch per current string (at most six).
    static std::vector<int> GetStandardTuning();
    // A record of a fingering typed in the notation ("[X 3R 2 0 1 0]", "x32010") on the
    // current instrument, or none with `error` set to the reason; `error` is none on success.
    static std::optional<GuitarChord> ConstructChord(const std::u16string& chordDiagramString,
                                                     std::optional<std::u16string>& error);
    // Every catalogue chord that the sounding pitches of `chord` play, best first (see
    // NameNotes).
    static std::vector<ChordName> NameChord(const GuitarChord& chord);
    // Every catalogue chord type and root that explain `pitches` (the lowest is the bass), best
    // first: the root in the bass before a slash name, a bass in the chord before one outside
    // it, fewer missing optional degrees, fewer degrees, catalogue order. Every note plays a
    // degree (but a bass outside the chord, heard only at the bottom) and every degree not
    // marked optional sounds. None for no pitches or when nothing explains them. Like
    // ConstructChord, it reads the catalogue on first use.
    static std::vector<ChordName> NameNotes(const std::vector<int>& pitches);
    // The named instruments (guitar tunings, seven-string, ukuleles, mandolin, tenor banjo
    // and guitar), standard guitar first; needs no library load.
    static std::vector<InstrumentInfo> Instruments();
    // The instrument of that exact name, or none.
    static std::optional<InstrumentInfo> Instrument(const std::u16string& name);

    // ---- Lifecycle ----

    // Lists the catalogue into ChordTypes; makes no search.
    ChordFinder();
    // Unsubscribes from every rule it ever subscribed to.
    ~ChordFinder();
    ChordFinder(const ChordFinder&) = delete;
    ChordFinder& operator=(const ChordFinder&) = delete;

    // Releases the collection; results, rules and note lists stay.
    void Terminate();

    // ---- Search ----

    const std::optional<std::u16string>& ChordSpec() const { return _chordSpec; }
    void ChordSpec(std::optional<std::u16string> value) { _chordSpec = std::move(value); }

    const ObservableCollection<GuitarChord>& SearchResults() const;
    // ResultLimit: at most this many results are published, the first in the order; 0, from
    // construction, publishes every one. A host that shows only the first few is spared
    // making the records of the rest. Negative values are taken as 0; a change applies from
    // the next publication.
    int ResultLimit() const { return _resultLimit; }
    void ResultLimit(int value) { _resultLimit = value > 0 ? value : 0; }
    // The fingerings that passed the rules at the last publication, published or not.
    int ResultsFound() const { return _resultsFound; }
    // Degrees of the current chord type, in formula order.
    const std::vector<int>& ChordNoteDegrees() const { return _chordNoteDegrees; }
    // Any, then the pitch class of each note of the current chord.
    const std::vector<NoteClassChoice>& ChordNoteClasses() const { return _chordNoteClasses; }
    const std::vector<ChordTypeInfo>& ChordTypes() const { return *_chordTypes; }
    void ChordTypes(std::vector<ChordTypeInfo> value) {
        _chordTypes = std::make_shared<const std::vector<ChordTypeInfo>>(std::move(value));
    }

    // Sets the shared instrument (see the defined answers above) and returns it as accepted:
    // a refused capo shows as the capo that stayed. Searches nothing.
    GuitarSettings SetGuitar(const std::vector<int>& tuning, int numberOfFrets, int capoFret,
                             int chordMaxNumFrets);
    // Shapes beyond the default fingering model, process-wide like the instrument and off
    // from load. A change empties the fingering cache like SetGuitar and searches nothing.
    //
    // SecondBarre: a second finger laid flat across the two highest notes (C6 as x35555,
    // Dm9 as x53555) is allowed.
    bool SecondBarre() const;
    void SecondBarre(bool value);
    // MinSoundingStrings: the fewest strings a fingering sounds, 4 from load; 3 admits power
    // chords (E5 as 022xxx) and three-note shells, and is what a three-string instrument
    // needs. Values below 2 are taken as 2, above 7 as 7; above the instrument's strings it
    // leaves no fingering.
    int MinSoundingStrings() const;
    void MinSoundingStrings(int value);
    // Unisons: one pitch may sound on two strings (the ukulele's Am as 2000).
    bool Unisons() const;
    void Unisons(bool value);
    // OpenStringsOutsideSpan: open strings do not count toward the hand span, so they may
    // ring under a shape up the neck (E7♯9 as 076780).
    bool OpenStringsOutsideSpan() const;
    void OpenStringsOutsideSpan(bool value);

    // Voicings players use beyond the guitar's habits, process-wide like the reach and off
    // from load; a change empties the fingering cache like SetGuitar and searches nothing.
    //
    // Rootless: a chord of four or more degrees with a third and a seventh may leave out its
    // root, and then its fifth, while three of its degrees sound (C9 as E B♭ D G).
    bool Rootless() const;
    void Rootless(bool value);
    // CloseVoicings: two upper voices may lie a semitone apart (the ukulele's Amaj7 1100).
    bool CloseVoicings() const;
    void CloseVoicings(bool value);
    // Seconds: a ninth may sound within a tone of the root, as a second (Gadd9 300003), and
    // no minor ninth between two voices refuses a voicing (Emaj7 021100).
    bool Seconds() const;
    void Seconds(bool value);
    // For a searched chord that has no fingering at all on the instrument, rules aside: the
    // degrees no shape sounds with the others, as the formula prints them ("♯11"), each of
    // which left out alone would give fingerings. Empty when the chord has fingerings, before
    // a search, or when no single degree stands in the way.
    std::vector<std::u16string> DegreesNoShapeHolds() const;

    // ---- State ----

    // The shared instrument and reach in force; needs no library load.
    static GuitarSettings CurrentGuitar();
    // The pitch class (0 = C) of the root at the head of a chord text, or -1 without one.
    static int GetRootPitchClass(const std::u16string& chordSpec);
    // What the last search of this finder that accepted its text selected: the catalogue
    // entry its symbol names, as a position in the catalogue's own listing (the ChordTypes
    // a finder starts with; the text may add alterations and a bass to it), and the pitch
    // class of its root. None before such a search.
    std::optional<int> SearchedChordType() const { return _searchedChordType; }
    std::optional<int> SearchedRoot() const { return _searchedRoot; }

    // Searches the chord in ChordSpec and publishes the results.
    void Search();
    // Restores a stored search: the chord text and, when `rules` is given, its rules.
    void DoSavedSearch(const std::optional<std::u16string>& chordSpec, const RuleList* rules);
    // Sets the shared result order and republishes this finder's results.
    void SetChordOrder(ChordOrder order);

    // ---- Rules ----

    const ObservableCollectionEx<std::shared_ptr<ChordRule>>& Rules() const { return _rules; }
    // A new, unsubscribed rule for the filter at `index` (0 <= index < Rules().Count()), or
    // none for a position without a rule kind or a finder without a search.
    std::shared_ptr<ChordRule> GetRule(int index);
    // Inserts an any-inversion rule at `index` (0 <= index <= Rules().Count()).
    void InsertEmptyRule(int index);
    // Replaces the rule at `index` with a default rule of `ruleChoice` and republishes.
    void ChangeRule(int index, ChordRuleChoice ruleChoice);
    // Removes the rule at `index` and republishes.
    void RemoveRule(int index);
    // Replaces every filter with those of `newRules` (none: nothing happens) and republishes.
    void ReplaceRules(const RuleList* newRules);
    // The handler subscribed to every rule in Rules: reinstalls that rule's filter and
    // republishes. A rule no longer in Rules, or at a position without a filter, changes
    // nothing.
    void OnRuleChange(ChordRule& source, const PropertyChangedEventArgs& args);

  private:
    void SetChordBasicSpec(const std::optional<std::u16string>& chordSpec, bool show_changes);
    void ResetChordColn(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                        bool show_changes);
    void ResetSearchResults();
    void ResetChordNoteDegrees(const Counted_handle<Chord_shape>& chord_shape);
    void ResetChordNoteClasses(int root_note, const Counted_handle<Chord_shape>& chord_shape);
    void ResetRules();
    std::shared_ptr<ChordRule> BindRule(std::shared_ptr<ChordRule> rule);
    int num_filters() const;

    struct Subscription {
        std::weak_ptr<ChordRule> rule;
        event_token token;
    };

    // The published results, with what one publication leaves the next (chord_finder.cpp).
    class Results;

    std::unique_ptr<Guitar_chord_coln> chord_coln;
    std::unique_ptr<Results> _searchResults;
    int _resultLimit = 0;
    int _resultsFound = 0;
    ObservableCollectionEx<std::shared_ptr<ChordRule>> _rules;
    std::vector<int> _chordNoteDegrees;
    std::vector<NoteClassChoice> _chordNoteClasses;
    // Every finder shares the one listing of the catalogue until it is given its own.
    std::shared_ptr<const std::vector<ChordTypeInfo>> _chordTypes;
    std::optional<std::u16string> _chordSpec;
    std::optional<int> _searchedChordType;
    std::optional<int> _searchedRoot;
    // The root and the bass outside the chord as the searched text writes them, which spell
    // the results' notes.
    std::u16string spelled_root;
    std::u16string spelled_bass;
    std::vector<Subscription> subscriptions;
    // Counts publications, so that one started by a handler inside another ends the outer.
    std::uint64_t publication = 0;
    // Counts collection resets, so that a search started by a handler ends the outer one.
    std::uint64_t searches = 0;
};

}  // namespace Velmora
