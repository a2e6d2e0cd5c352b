/*
 * Turns editable search rules into filters of a chord collection and tells subscribers when a rule
 * changes. A setter goes through SetProperty, which stores the value and raises the event under
 * the library lock; it touches no collection, so a new value reaches a filter only when
 * SetRuleInternal next runs. SetRuleInternal then works on one position: rules with a fixed choice
 * install a ready-made predicate, while pitch, note and fret rules go through set_mutable, which
 * retunes a filter of the right class or installs a new one.
 */
#include "tavrilo/chord_rules.h"

#include "filter/chord_predicate.h"
#include "filter/guitar_chord_coln.h"
#include "guitar/finger_assignment.h"

namespace Velmora {

// ---- ChordRule ----

ChordRule::ChordRule(const ChordRule&) : std::enable_shared_from_this<ChordRule>() {}

// Keeps this rule's own subscribers and takes none from the source. The implicit assignment of a
// derived rule calls this and then copies its fields directly, so it changes values without
// raising PropertyChanged.
ChordRule& ChordRule::operator=(const ChordRule&) {
    return *this;
}

ChordRule::~ChordRule() = default;

// The returned token is what the other overload needs to remove this handler.
event_token ChordRule::PropertyChanged(PropertyChangedHandler handler) {
    const auto lock = library_lock();
    return property_changed.subscribe(std::move(handler));
}

void ChordRule::PropertyChanged(event_token token) {
    const auto lock = library_lock();
    property_changed.unsubscribe(token);
}

// The classes between the base and the kinds inherit this, so such a rule leaves the position as
// it was. The overrides read the rule's fields without taking the library lock themselves.
void ChordRule::SetRuleInternal(int, Guitar_chord_coln&) {}

// For a rule that no shared_ptr owns, such as one on the stack, the lock gives null: nothing is
// kept alive, and the event is still raised.
void ChordRule::OnPropertyChanged(const std::u16string& info) {
    // A handler may drop the last list entry holding this rule; keep it alive meanwhile.
    const std::shared_ptr<ChordRule> keep = weak_from_this().lock();
    property_changed.raise(*this, PropertyChangedEventArgs(info));
}

// The left operand's class decides which Equals runs.
bool operator==(const ChordRule& a, const ChordRule& b) {
    return a.Equals(b);
}

// T is deduced from both the field and the value, so the two must have the same type: the int
// setters work on std::int32_t fields because these are one type here.
template <class T>
void ChordRule::SetProperty(T& field, T value, const char16_t* name) {
    const auto lock = library_lock();
    field = value;
    // Must stay the last use of the rule. Handlers run with the lock held and already see the new
    // value; if one drops the last owner, the rule is destroyed as OnPropertyChanged returns.
    OnPropertyChanged(name);
}

namespace {

// No barre as the diagrams show the hand: besides the model's main barre, the index a
// teacher lays across two notes that could have fingers of their own (the small F, xx3211)
// is a barre to a player who asked for none.
class No_finger_barre_predicate : public No_barre_predicate {
  public:
    // The hand is asked for only when the base test passes. A chord without a main barre but with
    // num_barres of 1 is still rejected.
    bool eval(const Guitar_chord& chord) const override {
        return No_barre_predicate::eval(chord) && chord.get_hand().num_barres == 0;
    }
};

// Collections are given its address, so it needs static lifetime; one object serves every
// NoBarreChordRule.
No_finger_barre_predicate no_finger_barre_p;

// Installs a mutable filter of class Pred at `idx`, updating one already there in place.
template <class Pred, class Update, class Make>
void set_mutable(int idx, Guitar_chord_coln& coln, Update update, Make make) {
    // The cast is to the exact filter class, not the shared base, so a bass filter is not retuned
    // as a top one. An empty position or another class gives null and leads to a new filter.
    if (auto* existing = dynamic_cast<Pred*>(coln.get_predicate(idx))) {
        update(*existing);
    } else {
        coln.set_predicate(idx, make());
    }
}

}  // namespace

// ---- Property setters ----

void InversionChordRule::Inversion(InversionChoice value) {
    SetProperty(_inversion, value, u"Inversion");
}

void SilentStringsChordRule::SilentStrings(SilentStringsChoice value) {
    SetProperty(_silentStrings, value, u"SilentStrings");
}

void NumberOfNotesChordRule::NumberOfNotes(NumberOfNotesChoice value) {
    SetProperty(_numberOfNotes, value, u"NumberOfNotes");
}

void TopNoteDegreeChordRule::TopNoteDegree(int value) {
    SetProperty(_degree, value, u"TopNoteDegree");
}

void NotePitchChordRule::PitchComparison(PitchComparisonChoice value) {
    SetProperty(_pitchComparison, value, u"PitchComparison");
}

void NotePitchChordRule::Pitch(int value) {
    // Comparison and pitch change separately, with an event for each. Going from the default
    // NotLowerThan 12 to Is 15, comparison first, lets a handler see Is 12 in between.
    SetProperty(_pitch, value, u"Pitch");
}

void NoteClassChordRule::Note(NoteClassChoice value) {
    SetProperty(_note, value, u"Note");
}

void FretChordRule::FretComparison(FretComparisonChoice value) {
    SetProperty(_fretComparison, value, u"FretComparison");
}

void FretChordRule::Fret(int value) {
    SetProperty(_fret, value, u"Fret");
}

// ---- The classes between the base and the kinds ----

bool NoteClassChordRule::Equals(const ChordRule& other) const {
    // Comparing the dynamic classes first is what makes the static_cast valid, and it keeps a
    // top-note rule for C from equalling a bass-note rule for C.
    return typeid(*this) == typeid(other) &&
           static_cast<const NoteClassChordRule&>(other).Values() == Values();
}

// Builds exactly this class, so a derived kind needs its own Clone or its copy would lose its Kind
// and filter.
std::shared_ptr<ChordRule> NotePitchChordRule::Clone() const {
    return std::make_shared<NotePitchChordRule>(*this);
}

std::shared_ptr<ChordRule> NoteClassChordRule::Clone() const {
    return std::make_shared<NoteClassChordRule>(*this);
}

std::shared_ptr<ChordRule> FretChordRule::Clone() const {
    return std::make_shared<FretChordRule>(*this);
}

// ---- Rule to filter ----

void InversionChordRule::SetRuleInternal(int idx, Guitar_chord_coln& coln) {
    // Stays null for a number outside the enumeration, which leaves the position untouched. Any is
    // not such a case: it installs its own predicate, replacing an earlier inversion filter.
    Chord_predicate* filter = nullptr;
    switch (_inversion) {
        case InversionChoice::Any:
            filter = &any_inv_chord_p;
            break;
        case InversionChoice::Root:
            filter = &root_pos_chord_p;
            break;
        case InversionChoice::First:
            filter = &first_inv_chord_p;
            break;
        case InversionChoice::Second:
            filter = &second_inv_chord_p;
            break;
        case InversionChoice::Third:
            filter = &third_inv_chord_p;
            break;
    }
    if (filter != nullptr) coln.set_predicate(idx, filter);
}

void CompleteChordRule::SetRuleInternal(int idx, Guitar_chord_coln& coln) {
    coln.set_predicate(idx, &complete_shape_p);
}

void SilentStringsChordRule::SetRuleInternal(int idx, Guitar_chord_coln& coln) {
    switch (_silentStrings) {
        case SilentStringsChoice::BetweenForefingerAndThumb:
            coln.set_predicate(idx, &silent_gstrings_btw_index_n_thumb_p);
            break;
        case SilentStringsChoice::NotBetweenFingers:
            coln.set_predicate(idx, &silent_gstrings_outside_chord_p);
            break;
    }
}

void NumberOfNotesChordRule::SetRuleInternal(int idx, Guitar_chord_coln& coln) {
    switch (_numberOfNotes) {
        case NumberOfNotesChoice::NotLessThanFive:
            coln.set_predicate(idx, &no_less_than_5_notes_p);
            break;
        case NumberOfNotesChoice::Four:
            coln.set_predicate(idx, &four_notes_p);
            break;
    }
}

void NoBarreChordRule::SetRuleInternal(int idx, Guitar_chord_coln& coln) {
    coln.set_predicate(idx, &no_finger_barre_p);
}

void TopNoteDegreeChordRule::SetRuleInternal(int idx, Guitar_chord_coln& coln) {
    switch (_degree) {
        case 1:
        case 3:
        case 5:
        case 7:
        case 9:
        case 11:
        case 13:
            coln.set_predicate(idx, get_top_note_degree_predicate(_degree));
            break;
        default:
            break;
    }
}

void NotePitchChordRule::UpdateRuleInternal(Note_pitch_predicate& filter) const {
    // The number is passed on unchanged, so both enumerations must keep the same numbering:
    // HigherThan arrives as mode 5.
    filter.set_mode(static_cast<Note_pitch_predicate::Mode>(_pitchComparison));
    filter.set_ref_pitch(_pitch);
}

void TopNotePitchChordRule::SetRuleInternal(int idx, Guitar_chord_coln& coln) {
    // Updating and making must give equal filters, so both take the same comparison and pitch.
    set_mutable<Top_note_pitch_predicate>(
        idx, coln, [&](Note_pitch_predicate& p) { UpdateRuleInternal(p); },
        [&] { return new Top_note_pitch_predicate(static_cast<int>(PitchComparison()), Pitch()); });
}

void BassNotePitchChordRule::SetRuleInternal(int idx, Guitar_chord_coln& coln) {
    set_mutable<Bass_note_pitch_predicate>(
        idx, coln, [&](Note_pitch_predicate& p) { UpdateRuleInternal(p); },
        [&] {
            return new Bass_note_pitch_predicate(static_cast<int>(PitchComparison()), Pitch());
        });
}

void TopNoteClassChordRule::SetRuleInternal(int idx, Guitar_chord_coln& coln) {
    // Any is passed on as -1, not skipped, so the filter stays in place and a later G only changes
    // its note to 7.
    set_mutable<Top_note_predicate>(
        idx, coln, [&](Note_predicate& p) { p.set_note(static_cast<int>(Note())); },
        [&] { return new Top_note_predicate(static_cast<int>(Note())); });
}

void BassNoteClassChordRule::SetRuleInternal(int idx, Guitar_chord_coln& coln) {
    set_mutable<Bass_note_predicate>(
        idx, coln, [&](Note_predicate& p) { p.set_note(static_cast<int>(Note())); },
        [&] { return new Bass_note_predicate(static_cast<int>(Note())); });
}

void FretChordRule::UpdateRuleInternal(Fret_predicate& filter) const {
    // Numbering must match here too: a default rule gives mode 4 with fret 0.
    filter.set_mode(static_cast<Fret_predicate::Mode>(_fretComparison));
    filter.set_ref_fret(_fret);
}

void StartFretChordRule::SetRuleInternal(int idx, Guitar_chord_coln& coln) {
    set_mutable<Start_fret_predicate>(
        idx, coln, [&](Fret_predicate& p) { UpdateRuleInternal(p); },
        [&] { return new Start_fret_predicate(static_cast<int>(FretComparison()), Fret()); });
}

void EndFretChordRule::SetRuleInternal(int idx, Guitar_chord_coln& coln) {
    set_mutable<End_fret_predicate>(
        idx, coln, [&](Fret_predicate& p) { UpdateRuleInternal(p); },
        [&] { return new End_fret_predicate(static_cast<int>(FretComparison()), Fret()); });
}

// Each case must build the class whose Kind() returns the same value, so a new kind needs an
// enumerator, a class and a case here.
std::shared_ptr<ChordRule> MakeRule(ChordRuleChoice kind) {
    switch (kind) {
        case ChordRuleChoice::Inversion:
            return std::make_shared<InversionChordRule>();
        case ChordRuleChoice::TopNoteClass:
            return std::make_shared<TopNoteClassChordRule>();
        case ChordRuleChoice::BassNoteClass:
            return std::make_shared<BassNoteClassChordRule>();
        case ChordRuleChoice::CompleteChord:
            return std::make_shared<CompleteChordRule>();
        case ChordRuleChoice::SilentStrings:
            return std::make_shared<SilentStringsChordRule>();
        case ChordRuleChoice::NumberOfNotes:
            return std::make_shared<NumberOfNotesChordRule>();
        case ChordRuleChoice::NoBarre:
            return std::make_shared<NoBarreChordRule>();
        case ChordRuleChoice::TopNoteDegree:
            return std::make_shared<TopNoteDegreeChordRule>();
        case ChordRuleChoice::TopNotePitch:
            return std::make_shared<TopNotePitchChordRule>();
        case ChordRuleChoice::BassNotePitch:
            return std::make_shared<BassNotePitchChordRule>();
        case ChordRuleChoice::StartFret:
            return std::make_shared<StartFretChordRule>();
        case ChordRuleChoice::EndFret:
            return std::make_shared<EndFretChordRule>();
    }
    return nullptr;
}

}  // namespace Velmora
