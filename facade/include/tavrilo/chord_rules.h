// Search rules: the host's editable view of the filters of a finder. Each rule has a kind
// and at most two properties; every setter stores its value and then raises
// PropertyChanged with the property's name, even when the value is unchanged, and checks
// nothing. Rules are copyable values: a copy has the same values and no subscribers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <typeinfo>

#include "host_contract.h"

namespace Velmora {

class Guitar_chord_coln;
class Note_pitch_predicate;
class Fret_predicate;

enum class ChordRuleChoice : std::int32_t {
    Inversion = 0,
    TopNoteClass = 1,
    BassNoteClass = 2,
    CompleteChord = 3,
    SilentStrings = 4,
    NumberOfNotes = 5,
    NoBarre = 6,
    TopNoteDegree = 7,
    TopNotePitch = 8,
    BassNotePitch = 9,
    StartFret = 10,
    EndFret = 11,
};

enum class InversionChoice : std::int32_t { Any = 0, Root = 1, First = 2, Second = 3, Third = 4 };

enum class SilentStringsChoice : std::int32_t {
    BetweenForefingerAndThumb = 0,
    NotBetweenFingers = 1,
};

enum class NumberOfNotesChoice : std::int32_t { NotLessThanFive = 0, Four = 1 };

// Compares the top or bass note's pitch with Pitch. No member has the value 0.
enum class PitchComparisonChoice : std::int32_t {
    LowerThan = 1,
    Is = 2,
    NotHigherThan = 3,
    NotLowerThan = 4,
    HigherThan = 5,
};

// Compares the start or end fret with Fret. No member has the value 0.
enum class FretComparisonChoice : std::int32_t {
    LessThan = 1,
    Is = 2,
    NotGreaterThan = 3,
    NotLessThan = 4,
    GreaterThan = 5,
};

// Pitch classes, C = 0, and Any = -1.
enum class NoteClassChoice : std::int32_t {
    Any = -1,
    C = 0,
    CSharp = 1,
    D = 2,
    DSharp = 3,
    E = 4,
    F = 5,
    FSharp = 6,
    G = 7,
    GSharp = 8,
    A = 9,
    ASharp = 10,
    B = 11,
};

// The base rule. It installs no filter and equals only itself.
class TAVRILO_API ChordRule : public std::enable_shared_from_this<ChordRule> {
  public:
    using PropertyChangedHandler =
        std::function<void(ChordRule& sender, const PropertyChangedEventArgs& args)>;

    ChordRule() = default;
    ChordRule(const ChordRule& other);
    ChordRule& operator=(const ChordRule& other);
    virtual ~ChordRule();

    // Value equality, as each class defines it.
    virtual bool Equals(const ChordRule& other) const { return this == &other; }
    // The kind of the rule; none for the classes that install no filter.
    virtual std::optional<ChordRuleChoice> Kind() const { return std::nullopt; }
    // A new rule of the same class and values, with no subscribers.
    virtual std::shared_ptr<ChordRule> Clone() const { return std::make_shared<ChordRule>(*this); }

    event_token PropertyChanged(PropertyChangedHandler handler);
    void PropertyChanged(event_token token);

    // Library-internal: installs the filter for the rule's current value at position `idx`
    // of the collection. Nothing here.
    virtual void SetRuleInternal(int idx, Guitar_chord_coln& coln);

  protected:
    void OnPropertyChanged(const std::u16string& info);
    // Stores a property under the library's lock and raises PropertyChanged for it.
    template <class T>
    void SetProperty(T& field, T value, const char16_t* name);

  private:
    Event<ChordRule&, const PropertyChangedEventArgs&> property_changed;
};

TAVRILO_API bool operator==(const ChordRule& a, const ChordRule& b);

// What every rule of one of the twelve kinds has in the same form: its kind, a copy of its
// own class, and equality with a rule of exactly the same class whose Values() are equal.
// Rule is the rule class itself, Base the class it extends.
template <class Rule, class Base, ChordRuleChoice kind>
class TAVRILO_API KindOfRule : public Base {
  public:
    using Base::Base;

    bool Equals(const ChordRule& other) const override {
        return typeid(*this) == typeid(other) &&
               static_cast<const Rule&>(*this).Values() == static_cast<const Rule&>(other).Values();
    }
    std::optional<ChordRuleChoice> Kind() const override { return kind; }
    std::shared_ptr<ChordRule> Clone() const override {
        return std::make_shared<Rule>(static_cast<const Rule&>(*this));
    }
};

class TAVRILO_API InversionChordRule
    : public KindOfRule<InversionChordRule, ChordRule, ChordRuleChoice::Inversion> {
  public:
    InversionChordRule() = default;
    explicit InversionChordRule(InversionChoice val) : _inversion(val) {}

    InversionChoice Inversion() const { return _inversion; }
    void Inversion(InversionChoice value);

    std::tuple<InversionChoice> Values() const { return {_inversion}; }
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;

  private:
    InversionChoice _inversion = InversionChoice::Any;
};

class TAVRILO_API CompleteChordRule
    : public KindOfRule<CompleteChordRule, ChordRule, ChordRuleChoice::CompleteChord> {
  public:
    std::tuple<> Values() const { return {}; }
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

class TAVRILO_API SilentStringsChordRule
    : public KindOfRule<SilentStringsChordRule, ChordRule, ChordRuleChoice::SilentStrings> {
  public:
    SilentStringsChordRule() = default;
    explicit SilentStringsChordRule(SilentStringsChoice val) : _silentStrings(val) {}

    SilentStringsChoice SilentStrings() const { return _silentStrings; }
    void SilentStrings(SilentStringsChoice value);

    std::tuple<SilentStringsChoice> Values() const { return {_silentStrings}; }
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;

  private:
    SilentStringsChoice _silentStrings = SilentStringsChoice::BetweenForefingerAndThumb;
};

class TAVRILO_API NumberOfNotesChordRule
    : public KindOfRule<NumberOfNotesChordRule, ChordRule, ChordRuleChoice::NumberOfNotes> {
  public:
    NumberOfNotesChordRule() = default;
    explicit NumberOfNotesChordRule(NumberOfNotesChoice val) : _numberOfNotes(val) {}

    NumberOfNotesChoice NumberOfNotes() const { return _numberOfNotes; }
    void NumberOfNotes(NumberOfNotesChoice value);

    std::tuple<NumberOfNotesChoice> Values() const { return {_numberOfNotes}; }
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;

  private:
    NumberOfNotesChoice _numberOfNotes = NumberOfNotesChoice::Four;
};

class TAVRILO_API TopNoteDegreeChordRule
    : public KindOfRule<TopNoteDegreeChordRule, ChordRule, ChordRuleChoice::TopNoteDegree> {
  public:
    TopNoteDegreeChordRule() = default;
    explicit TopNoteDegreeChordRule(int degree) : _degree(degree) {}

    // 1, 3, 5, 7, 9, 11 or 13 install a filter; other values leave the position as it was.
    int TopNoteDegree() const { return _degree; }
    void TopNoteDegree(int value);

    std::tuple<std::int32_t> Values() const { return {_degree}; }
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;

  private:
    std::int32_t _degree = 1;
};

// Pitch comparison of the top or bass note; installs nothing itself, and equals only itself.
class TAVRILO_API NotePitchChordRule : public ChordRule {
  public:
    NotePitchChordRule() = default;
    NotePitchChordRule(PitchComparisonChoice mode, int pitch)
        : _pitchComparison(mode), _pitch(pitch) {}

    PitchComparisonChoice PitchComparison() const { return _pitchComparison; }
    void PitchComparison(PitchComparisonChoice value);
    int Pitch() const { return _pitch; }
    void Pitch(int value);

    std::tuple<PitchComparisonChoice, std::int32_t> Values() const {
        return {_pitchComparison, _pitch};
    }
    std::shared_ptr<ChordRule> Clone() const override;
    // Library-internal: sets the filter's mode and reference pitch in place.
    void UpdateRuleInternal(Note_pitch_predicate& filter) const;

  private:
    PitchComparisonChoice _pitchComparison = PitchComparisonChoice::NotLowerThan;
    std::int32_t _pitch = 12;
};

class TAVRILO_API TopNotePitchChordRule
    : public KindOfRule<TopNotePitchChordRule, NotePitchChordRule, ChordRuleChoice::TopNotePitch> {
  public:
    TopNotePitchChordRule() = default;
    TopNotePitchChordRule(PitchComparisonChoice mode, int pitch) : KindOfRule(mode, pitch) {}
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

class TAVRILO_API BassNotePitchChordRule
    : public KindOfRule<BassNotePitchChordRule, NotePitchChordRule,
                        ChordRuleChoice::BassNotePitch> {
  public:
    BassNotePitchChordRule() = default;
    BassNotePitchChordRule(PitchComparisonChoice mode, int pitch) : KindOfRule(mode, pitch) {}
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

// Pitch class of the top or bass note; installs nothing itself.
class TAVRILO_API NoteClassChordRule : public ChordRule {
  public:
    NoteClassChordRule() = default;
    explicit NoteClassChordRule(int val) : _note(static_cast<NoteClassChoice>(val)) {}

    NoteClassChoice Note() const { return _note; }
    void Note(NoteClassChoice value);

    std::tuple<NoteClassChoice> Values() const { return {_note}; }
    // Equal to a rule of exactly the same class with the same Note.
    bool Equals(const ChordRule& other) const override;
    std::shared_ptr<ChordRule> Clone() const override;

  private:
    NoteClassChoice _note = NoteClassChoice::Any;
};

class TAVRILO_API TopNoteClassChordRule
    : public KindOfRule<TopNoteClassChordRule, NoteClassChordRule, ChordRuleChoice::TopNoteClass> {
  public:
    TopNoteClassChordRule() = default;
    explicit TopNoteClassChordRule(int val) : KindOfRule(val) {}
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

class TAVRILO_API BassNoteClassChordRule
    : public KindOfRule<BassNoteClassChordRule, NoteClassChordRule,
                        ChordRuleChoice::BassNoteClass> {
  public:
    BassNoteClassChordRule() = default;
    explicit BassNoteClassChordRule(int val) : KindOfRule(val) {}
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

// Comparison of the start or end fret; installs nothing itself, and equals only itself.
class TAVRILO_API FretChordRule : public ChordRule {
  public:
    FretChordRule() = default;
    FretChordRule(FretComparisonChoice mode, int fret) : _fretComparison(mode), _fret(fret) {}

    FretComparisonChoice FretComparison() const { return _fretComparison; }
    void FretComparison(FretComparisonChoice value);
    int Fret() const { return _fret; }
    void Fret(int value);

    std::tuple<FretComparisonChoice, std::int32_t> Values() const {
        return {_fretComparison, _fret};
    }
    std::shared_ptr<ChordRule> Clone() const override;
    // Library-internal: sets the filter's mode and reference fret in place.
    void UpdateRuleInternal(Fret_predicate& filter) const;

  private:
    FretComparisonChoice _fretComparison = FretComparisonChoice::NotLessThan;
    std::int32_t _fret = 0;
};

class TAVRILO_API StartFretChordRule
    : public KindOfRule<StartFretChordRule, FretChordRule, ChordRuleChoice::StartFret> {
  public:
    StartFretChordRule() = default;
    StartFretChordRule(FretComparisonChoice mode, int fret) : KindOfRule(mode, fret) {}
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

class TAVRILO_API EndFretChordRule
    : public KindOfRule<EndFretChordRule, FretChordRule, ChordRuleChoice::EndFret> {
  public:
    EndFretChordRule() = default;
    EndFretChordRule(FretComparisonChoice mode, int fret) : KindOfRule(mode, fret) {}
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

class TAVRILO_API NoBarreChordRule
    : public KindOfRule<NoBarreChordRule, ChordRule, ChordRuleChoice::NoBarre> {
  public:
    std::tuple<> Values() const { return {}; }
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

// A new rule of the kind with the defaults of its constructor without arguments; none for
// a value outside the twelve kinds.
TAVRILO_API std::shared_ptr<ChordRule> MakeRule(ChordRuleChoice kind);

}  // namespace Velmora
