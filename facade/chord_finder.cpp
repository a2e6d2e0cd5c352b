#include "tavrilo/chord_finder.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "facade/chord_spelling.h"
#include "facade/chord_text_reader.h"
#include "facade/library_frame.h"
#include "filter/chord_predicate.h"
#include "filter/guitar_chord_coln.h"
#include "guitar/chord_generator.h"
#include "guitar/guitar_chord.h"
#include "theory/chord_shape_mgr.h"
#include "theory/pitch.h"

namespace Velmora {

namespace {

// Narrow messages and notations are Latin-1: one wide character per byte.
std::u16string widen(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (unsigned char c : text) out.push_back(c);
    return out;
}

// Shapes beyond the default model change the cached lists like an instrument change.
template <class Change>
void change_reach(Change change) {
    const auto lock = library_lock();
    Reach_settings reach = chord_generator.get_reach();
    change(reach);
    chord_generator.set_reach(reach);
}

Reach_settings current_reach() {
    const auto lock = library_lock();
    return chord_generator.get_reach();
}

void check_index(int index, int limit) {
    if (index < 0 || index >= limit) throw std::out_of_range("rule index out of range");
}

}  // namespace

// The published results. A publication refills the records it clears rather than making
// new ones: no observer sees them any more, and a refilled record keeps the storage of its
// notes, notation and barres, which a new one would allocate again. What is kept lives and
// goes with the finder.
class ChordFinder::Results final : public ObservableCollection<GuitarChord> {
  public:
    // Clears the list as Clear does, but hands its records to `storage` (emptied first) and
    // takes the capacity of `storage` for the records to come.
    void clear_into(std::vector<GuitarChord>& storage) {
        storage.clear();
        items.swap(storage);
        OnCollectionChanged(
            NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction::Reset, -1));
    }

    // Records that no list holds, kept for their storage. A publication takes them whole;
    // one that a handler starts meanwhile finds none and makes its own.
    std::vector<GuitarChord> spare_records;
    // An empty list's worth of room lent to the list being cleared, so that appending the
    // new records never moves the ones already appended.
    std::vector<GuitarChord> spare_room;
    // Beyond this the storage is let go, so that one huge list is not held for good.
    static constexpr std::size_t max_spare_records = 2048;
};

void require_library() {
    try {
        ensure_library_loaded();
    } catch (const char* message) {
        throw LibraryLoadException(widen(message), catalogue_path());
    }
}

// ---- Pitch functions ----

std::optional<std::u16string> ChordFinder::GetPitchName(int pitch, bool longName) {
    const auto lock = library_lock();
    char16_t buf[max_pitch_name_len + 1];
    const int len = get_pitch_name(buf, pitch, true, longName);
    if (len == 0) return std::nullopt;
    return std::u16string(buf, static_cast<std::size_t>(len));
}

int ChordFinder::GetPitch(const std::u16string& pitchName) {
    const auto lock = library_lock();
    int pitch;
    int len;
    return get_pitch(pitch, pitchName, true, len, true) ? pitch : -1;
}

int ChordFinder::ParsePitch(const std::u16string& str, int start, int& stop) {
    const auto lock = library_lock();
    if (start < 0 || static_cast<std::size_t>(start) > str.size()) return -1;
    int pitch;
    int len;
    if (!get_pitch(pitch, std::u16string_view(str).substr(static_cast<std::size_t>(start)), true,
                   len, false)) {
        return -1;
    }
    stop = start + len;
    return pitch;
}

std::u16string ChordFinder::GetRootNote(const std::u16string& chordSpec) {
    const auto lock = library_lock();
    int pitch;
    int len;
    if (!get_pitch(pitch, chordSpec, false, len, true)) return std::u16string();
    return chordSpec.substr(0, static_cast<std::size_t>(len));
}

ChordTextReading ChordFinder::ReadChordText(const std::u16string& typed) {
    const auto lock = library_lock();
    require_library();
    return read_chord_text(typed);
}

// ---- Library functions ----

std::vector<int> ChordFinder::GetStandardTuning() {
    const auto lock = library_lock();
    require_library();
    const int* std_tuning;
    classical_guitar.get_std_tuning(std_tuning);
    const int count = std::min(classical_guitar.get_num_gstrings(), 6);
    return std::vector<int>(std_tuning, std_tuning + count);
}

std::optional<GuitarChord> ChordFinder::ConstructChord(const std::u16string& chordDiagramString,
                                                       std::optional<std::u16string>& error) {
    const auto lock = library_lock();
    require_library();
    std::string narrow;
    narrow.reserve(chordDiagramString.size() * 2 + 1);
    for (char16_t ch : chordDiagramString) {
        if (ch > 0xFF) {
            error = u"The chord string representation is invalid.";
            return std::nullopt;
        }
        narrow.push_back(static_cast<char>(ch));
    }
    std::string message;
    std::unique_ptr<Basic_guitar_chord> chord(Basic_guitar_chord::construct_chord(narrow, message));
    if (!chord) {
        error = widen(message);
        return std::nullopt;
    }
    error = std::nullopt;
    return GuitarChord(*chord);
}

// ---- Lifecycle ----

ChordFinder::ChordFinder() : _searchResults(std::make_unique<Results>()) {
    const auto lock = library_lock();
    require_library();
    // The catalogue never changes once read, so its listing is made once.
    static const std::shared_ptr<const std::vector<ChordTypeInfo>> catalogue_types = [] {
        auto types = std::make_shared<std::vector<ChordTypeInfo>>();
        const int count = chord_shape_mgr.get_num_shapes();
        types->reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) types->emplace_back(chord_shape_mgr.get_chord_shape(i));
        return types;
    }();
    _chordTypes = catalogue_types;
}

ChordFinder::~ChordFinder() {
    const auto lock = library_lock();
    for (const Subscription& s : subscriptions) {
        if (std::shared_ptr<ChordRule> rule = s.rule.lock()) rule->PropertyChanged(s.token);
    }
    // Released here rather than after the body: the collection's handles are shared state.
    chord_coln.reset();
}

void ChordFinder::Terminate() {
    const auto lock = library_lock();
    chord_coln.reset();
}

// ---- Search ----

// Without the lock, as the other plain accessors: the list is the finder's for its lifetime.
const ObservableCollection<GuitarChord>& ChordFinder::SearchResults() const {
    return *_searchResults;
}

GuitarSettings ChordFinder::SetGuitar(const std::vector<int>& tuning, int numberOfFrets,
                                      int capoFret, int chordMaxNumFrets) {
    const auto lock = library_lock();
    int pitches[max_num_gstrings];
    const int count = static_cast<int>(std::min<std::size_t>(tuning.size(), max_num_gstrings));
    std::copy(tuning.begin(), tuning.begin() + count, pitches);
    chord_generator.set_tuning(pitches, count);
    chord_generator.set_num_frets(numberOfFrets);
    chord_generator.set_capo(capoFret);
    chord_generator.set_chord_max_num_frets(chordMaxNumFrets);
    return CurrentGuitar();
}

bool ChordFinder::SecondBarre() const {
    return current_reach().playable_if_barre1;
}

void ChordFinder::SecondBarre(bool value) {
    change_reach([&](Reach_settings& reach) { reach.playable_if_barre1 = value; });
}

int ChordFinder::MinSoundingStrings() const {
    return current_reach().min_num_gstrings;
}

void ChordFinder::MinSoundingStrings(int value) {
    change_reach([&](Reach_settings& reach) {
        reach.min_num_gstrings = std::clamp(value, Reach_settings::min_min_num_gstrings,
                                            static_cast<int>(max_num_gstrings));
    });
}

bool ChordFinder::Unisons() const {
    return current_reach().allow_unisons;
}

void ChordFinder::Unisons(bool value) {
    change_reach([&](Reach_settings& reach) { reach.allow_unisons = value; });
}

bool ChordFinder::OpenStringsOutsideSpan() const {
    return current_reach().open_outside_span;
}

void ChordFinder::OpenStringsOutsideSpan(bool value) {
    change_reach([&](Reach_settings& reach) { reach.open_outside_span = value; });
}

// ---- Voicing settings ----

bool ChordFinder::Rootless() const {
    return current_reach().rootless;
}

void ChordFinder::Rootless(bool value) {
    change_reach([&](Reach_settings& reach) { reach.rootless = value; });
}

bool ChordFinder::CloseVoicings() const {
    return current_reach().close_voicings;
}

void ChordFinder::CloseVoicings(bool value) {
    change_reach([&](Reach_settings& reach) { reach.close_voicings = value; });
}

bool ChordFinder::Seconds() const {
    return current_reach().seconds;
}

void ChordFinder::Seconds(bool value) {
    change_reach([&](Reach_settings& reach) { reach.seconds = value; });
}

std::vector<std::u16string> ChordFinder::DegreesNoShapeHolds() const {
    const auto lock = library_lock();
    std::vector<std::u16string> labels;
    if (!chord_coln) return labels;
    const Counted_handle<Chord_shape>& shape = chord_coln->get_chord_shape();
    for (int degree : get_degrees_no_shape_holds(*chord_generator.get_guitar(),
                                                 chord_coln->get_root_note(), shape)) {
        labels.push_back(shape->get_shape_note(shape->get_degree_idx(degree)).get_mus_notation());
    }
    return labels;
}

// ---- State ----

GuitarSettings ChordFinder::CurrentGuitar() {
    const auto lock = library_lock();
    const Guitar& guitar = *chord_generator.get_guitar();
    GuitarSettings settings;
    for (int s = 0; s < guitar.get_num_gstrings(); ++s) {
        settings.tuning.push_back(guitar.get_open_pitch(s));
    }
    settings.numberOfFrets = guitar.get_num_frets();
    settings.capoFret = guitar.get_capo_idx();
    settings.chordMaxNumFrets = guitar.get_chord_max_num_frets();
    const Reach_settings& reach = guitar.get_reach();
    settings.reach.secondBarre = reach.playable_if_barre1;
    settings.reach.minSoundingStrings = reach.min_num_gstrings;
    settings.reach.unisons = reach.allow_unisons;
    settings.reach.openStringsOutsideSpan = reach.open_outside_span;
    settings.reach.rootless = reach.rootless;
    settings.reach.closeVoicings = reach.close_voicings;
    settings.reach.seconds = reach.seconds;
    return settings;
}

int ChordFinder::GetRootPitchClass(const std::u16string& chordSpec) {
    // Any octave names the class; the root alone has none to read.
    const int pitch = GetPitch(GetRootNote(chordSpec) + u"4");
    return pitch < 0 ? -1 : pitch % 12;
}

void ChordFinder::Search() {
    const auto lock = library_lock();
    SetChordBasicSpec(_chordSpec, true);
}

void ChordFinder::DoSavedSearch(const std::optional<std::u16string>& chordSpec,
                                const RuleList* rules) {
    const auto lock = library_lock();
    if (rules != nullptr) {
        // Copied first: a handler run by the search may change the caller's list.
        const RuleList given = *rules;
        SetChordBasicSpec(chordSpec, false);
        ReplaceRules(&given);
    } else {
        SetChordBasicSpec(chordSpec, true);
    }
}

void ChordFinder::SetChordOrder(ChordOrder order) {
    const auto lock = library_lock();
    chord_comparator_id = static_cast<Chord_comparator_id>(order);
    if (!chord_coln) return;
    chord_coln->reorder(chord_comparator_id);
    ResetSearchResults();
}

void ChordFinder::SetChordBasicSpec(const std::optional<std::u16string>& chordSpec,
                                    bool show_changes) {
    if (!chordSpec || chordSpec->empty()) {
        throw InvalidChordSpecException(u"Missing chord name");
    }
    const std::u16string& text = *chordSpec;
    int root;
    int len;
    if (!get_pitch(root, text, false, len, true)) {
        throw InvalidChordSpecException(u"Invalid root note");
    }
    int entry = -1;
    Counted_handle<Chord_shape> shape = chord_shape_mgr.get_chord_shape(
        std::u16string_view(text).substr(static_cast<std::size_t>(len)), true, &entry);
    if (!shape) throw InvalidChordSpecException(u"Invalid chord type");
    _searchedChordType = entry >= 0 ? std::optional<int>(entry) : std::nullopt;
    _searchedRoot = ((root % 12) + 12) % 12;
    const std::size_t root_start = text.find_first_not_of(u' ');
    spelled_root = text.substr(root_start, static_cast<std::size_t>(len) - root_start);
    spelled_bass = shape->use_altered_bass() ? written_bass(text) : std::u16string();
    ResetChordColn(root, shape, show_changes);
}

void ChordFinder::ResetChordColn(int root_note, const Counted_handle<Chord_shape>& chord_shape,
                                 bool show_changes) {
    const std::uint64_t mine = ++searches;
    if (!chord_coln) {
        chord_coln = std::make_unique<Guitar_chord_coln>(root_note, chord_shape);
    } else {
        chord_coln->reset(root_note, chord_shape, false);
    }
    if (show_changes) {
        // A handler that searched anew has completed that search, which supersedes this one.
        ResetSearchResults();
        if (mine != searches) return;
        ResetRules();
        if (mine != searches) return;
    }
    ResetChordNoteDegrees(chord_shape);
    ResetChordNoteClasses(root_note, chord_shape);
}

void ChordFinder::ResetSearchResults() {
    if (!chord_coln) return;
    const std::uint64_t mine = ++publication;
    Results& results = *_searchResults;
    std::vector<GuitarChord> records = std::exchange(results.spare_records, {});
    // The cleared records are refilled first: refilling them in place spares moving each one
    // out and back.
    std::vector<GuitarChord> old = std::exchange(results.spare_room, {});
    results.clear_into(old);
    if (mine != publication || !chord_coln) return;
    // Records are made before any is announced, so that a handler calling back into the
    // finder cannot change the list being read (or release it: the list is not read again).
    const std::vector<Guitar_chord*>& chords =
        *chord_coln->get_chords(static_cast<std::size_t>(_resultLimit));
    _resultsFound = static_cast<int>(chords.size());
    const std::size_t count = _resultLimit > 0
                                  ? std::min(chords.size(), static_cast<std::size_t>(_resultLimit))
                                  : chords.size();
    Note_namer names(spelled_root, spelled_bass);
    const std::size_t reused = std::min(old.size(), count);
    for (std::size_t i = 0; i < reused; ++i) old[i].Refill(*chords[i], names);
    // Then the spare records at the back (the freshest in the cache), so that those left
    // over need not be moved up.
    const std::size_t extra = count - reused;
    const std::size_t base = records.size() - std::min(records.size(), extra);
    for (std::size_t i = 0; base + i < records.size(); ++i) {
        records[base + i].Refill(*chords[reused + i], names);
    }
    records.reserve(base + extra);
    for (std::size_t i = records.size() - base; i < extra; ++i) {
        records.emplace_back(*chords[reused + i], names);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (mine != publication) return;  // a handler published anew
        results.Add(std::move(i < reused ? old[i] : records[base + i - reused]));
    }
    // What is left is the records this list did not need, with their storage, and the room
    // of the list before.
    const std::size_t bound = Results::max_spare_records;
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(base), records.end());
    for (std::size_t i = reused; i < old.size() && records.size() < bound; ++i) {
        records.push_back(std::move(old[i]));
    }
    if (records.size() > results.spare_records.size()) results.spare_records = std::move(records);
    old.clear();
    if (old.capacity() <= bound && old.capacity() > results.spare_room.capacity()) {
        results.spare_room = std::move(old);
    }
}

void ChordFinder::ResetChordNoteDegrees(const Counted_handle<Chord_shape>& chord_shape) {
    _chordNoteDegrees.clear();
    const Chord_shape_note* const* entries;
    int count;
    chord_shape->get_shape(entries, count);
    for (int i = 0; i < count; ++i) _chordNoteDegrees.push_back(entries[i]->get_degree());
}

void ChordFinder::ResetChordNoteClasses(int root_note,
                                        const Counted_handle<Chord_shape>& chord_shape) {
    _chordNoteClasses.clear();
    _chordNoteClasses.push_back(NoteClassChoice::Any);
    const Chord_shape_note* const* entries;
    int count;
    chord_shape->get_shape(entries, count);
    for (int i = 0; i < count; ++i) {
        _chordNoteClasses.push_back(static_cast<NoteClassChoice>(
            pitch_class(root_note + static_cast<int>(entries[i]->get_root_dist()))));
    }
    // A snapshot: resetting a rule republishes, and a handler may edit the list meanwhile.
    const std::vector<std::shared_ptr<ChordRule>> rules(_rules.begin(), _rules.end());
    for (const std::shared_ptr<ChordRule>& rule : rules) {
        auto* note_rule = dynamic_cast<NoteClassChordRule*>(rule.get());
        if (note_rule == nullptr) continue;
        if (!dynamic_cast<TopNoteClassChordRule*>(note_rule) &&
            !dynamic_cast<BassNoteClassChordRule*>(note_rule)) {
            continue;
        }
        if (std::find(_chordNoteClasses.begin(), _chordNoteClasses.end(), note_rule->Note()) ==
            _chordNoteClasses.end()) {
            note_rule->Note(NoteClassChoice::Any);
        }
    }
}

// ---- Rules ----

int ChordFinder::num_filters() const {
    return chord_coln ? chord_coln->get_num_predicates() : 0;
}

namespace {

// The rule for a filter, by the order of tests the rule list relies on.
std::shared_ptr<ChordRule> rule_for_filter(Chord_predicate* filter) {
    if (filter == nullptr) return nullptr;
    if (filter == &complete_shape_p) return std::make_shared<CompleteChordRule>();
    if (filter == &no_less_than_5_notes_p) {
        return std::make_shared<NumberOfNotesChordRule>(NumberOfNotesChoice::NotLessThanFive);
    }
    if (filter == &four_notes_p) {
        return std::make_shared<NumberOfNotesChordRule>(NumberOfNotesChoice::Four);
    }
    if (filter == &silent_gstrings_outside_chord_p) {
        return std::make_shared<SilentStringsChordRule>(SilentStringsChoice::NotBetweenFingers);
    }
    if (filter == &silent_gstrings_btw_index_n_thumb_p) {
        return std::make_shared<SilentStringsChordRule>(
            SilentStringsChoice::BetweenForefingerAndThumb);
    }
    if (filter == &root_pos_chord_p)
        return std::make_shared<InversionChordRule>(InversionChoice::Root);
    if (filter == &first_inv_chord_p) {
        return std::make_shared<InversionChordRule>(InversionChoice::First);
    }
    if (filter == &second_inv_chord_p) {
        return std::make_shared<InversionChordRule>(InversionChoice::Second);
    }
    if (filter == &third_inv_chord_p) {
        return std::make_shared<InversionChordRule>(InversionChoice::Third);
    }
    if (filter == &any_inv_chord_p)
        return std::make_shared<InversionChordRule>(InversionChoice::Any);
    if (auto* p = dynamic_cast<Chord_top_note_degree*>(filter)) {
        return std::make_shared<TopNoteDegreeChordRule>(p->get_degree());
    }
    if (auto* p = dynamic_cast<Top_note_pitch_predicate*>(filter)) {
        return std::make_shared<TopNotePitchChordRule>(
            static_cast<PitchComparisonChoice>(p->get_mode()), p->get_ref_pitch());
    }
    if (auto* p = dynamic_cast<Top_note_predicate*>(filter)) {
        return std::make_shared<TopNoteClassChordRule>(p->get_note());
    }
    if (auto* p = dynamic_cast<Bass_note_predicate*>(filter)) {
        return std::make_shared<BassNoteClassChordRule>(p->get_note());
    }
    if (auto* p = dynamic_cast<Bass_note_pitch_predicate*>(filter)) {
        return std::make_shared<BassNotePitchChordRule>(
            static_cast<PitchComparisonChoice>(p->get_mode()), p->get_ref_pitch());
    }
    if (auto* p = dynamic_cast<Start_fret_predicate*>(filter)) {
        return std::make_shared<StartFretChordRule>(
            static_cast<FretComparisonChoice>(p->get_mode()), p->get_ref_fret());
    }
    if (auto* p = dynamic_cast<End_fret_predicate*>(filter)) {
        return std::make_shared<EndFretChordRule>(static_cast<FretComparisonChoice>(p->get_mode()),
                                                  p->get_ref_fret());
    }
    if (dynamic_cast<No_barre_predicate*>(filter) != nullptr) {
        return std::make_shared<NoBarreChordRule>();
    }
    return nullptr;  // an ignore-string filter, or another without a rule kind
}

}  // namespace

std::shared_ptr<ChordRule> ChordFinder::GetRule(int index) {
    const auto lock = library_lock();
    if (!chord_coln) return nullptr;
    check_index(index, _rules.Count());
    if (index >= num_filters()) return nullptr;
    return rule_for_filter(chord_coln->get_predicate(index));
}

std::shared_ptr<ChordRule> ChordFinder::BindRule(std::shared_ptr<ChordRule> rule) {
    // Forget rules that are gone, so that the list stays as long as the live rules.
    std::erase_if(subscriptions, [](const Subscription& s) { return s.rule.expired(); });
    const event_token token =
        rule->PropertyChanged([this](ChordRule& source, const PropertyChangedEventArgs& args) {
            OnRuleChange(source, args);
        });
    subscriptions.push_back({rule, token});
    return rule;
}

void ChordFinder::ResetRules() {
    if (!chord_coln) return;
    _rules.SuppressNotifictions();
    _rules.Clear();
    for (int i = 0; i < num_filters(); ++i) {
        if (std::shared_ptr<ChordRule> rule = rule_for_filter(chord_coln->get_predicate(i))) {
            _rules.Add(BindRule(std::move(rule)));
        }
    }
    _rules.ResumeNotifications();
}

void ChordFinder::InsertEmptyRule(int index) {
    const auto lock = library_lock();
    if (!chord_coln) return;
    check_index(index, _rules.Count() + 1);
    if (index > num_filters()) throw std::out_of_range("rule index out of range");
    chord_coln->add_predicate(index);
    chord_coln->set_predicate(index, &any_inv_chord_p);
    _rules.Insert(index, BindRule(std::make_shared<InversionChordRule>(InversionChoice::Any)));
}

void ChordFinder::ChangeRule(int index, ChordRuleChoice ruleChoice) {
    const auto lock = library_lock();
    if (!chord_coln) return;
    check_index(index, std::min(_rules.Count(), num_filters()));
    std::shared_ptr<ChordRule> rule = MakeRule(ruleChoice);
    if (rule) {
        _rules.SetItem(index, rule);
    } else {
        // An unknown kind replaces nothing: the rule in place is subscribed once more and its
        // filter installed again.
        rule = _rules[index];
    }
    BindRule(rule);
    // Installed where the rule stands now: a handler of the replacement may have moved it,
    // rebuilt the list or released the collection.
    OnRuleChange(*rule, PropertyChangedEventArgs(u""));
}

void ChordFinder::RemoveRule(int index) {
    const auto lock = library_lock();
    if (!chord_coln) return;
    check_index(index, std::min(_rules.Count(), num_filters()));
    chord_coln->remove_predicate(index);
    _rules.RemoveAt(index);
    ResetSearchResults();
}

void ChordFinder::ReplaceRules(const RuleList* newRules) {
    const auto lock = library_lock();
    if (!chord_coln || newRules == nullptr) return;
    chord_coln->clear();
    for (int i = 0; i < static_cast<int>(newRules->size()); ++i) {
        chord_coln->add_predicate(i);
        if ((*newRules)[i]) (*newRules)[i]->SetRuleInternal(i, *chord_coln);
    }
    ResetRules();
    ResetSearchResults();
}

void ChordFinder::OnRuleChange(ChordRule& source, const PropertyChangedEventArgs&) {
    const auto lock = library_lock();
    if (!chord_coln) return;
    int index = -1;
    for (int i = 0; i < _rules.Count(); ++i) {
        if (_rules[i].get() == &source) {
            index = i;
            break;
        }
    }
    // A rule that left the list, or whose position has no filter, changes nothing.
    if (index < 0 || index >= num_filters()) return;
    source.SetRuleInternal(index, *chord_coln);
    ResetSearchResults();
}

}  // namespace Velmora
