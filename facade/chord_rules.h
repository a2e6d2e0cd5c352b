// Search rules: the host's editable view of the filters of a finder. Each rule has a kind
// and at most two properties; every setter stores its value and then raises
// PropertyChanged with the property's name, even when the value is unchanged, and checks
// nothing. Rules are copyable values: a copy has the same values and no subscribers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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

  private:
    Event<ChordRule&, const PropertyChangedEventArgs&> property_changed;
};

TAVRILO_API bool operator==(const ChordRule& a, const ChordRule& b);

class TAVRILO_API InversionChordRule : public ChordRule {
  public:
    InversionChordRule() = default;
    explicit InversionChordRule(InversionChoice val) : _inversion(val) {}

    InversionChoice Inversion() const { return _inversion; }
    void Inversion(InversionChoice value);

    bool Equals(const ChordRule& other) const override;
    std::optional<ChordRuleChoice> Kind() const override { return ChordRuleChoice::Inversion; }
    std::shared_ptr<ChordRule> Clone() const override;
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;

  private:
    InversionChoice _inversion = InversionChoice::Any;
};

class TAVRILO_API CompleteChordRule : public ChordRule {
  public:
    bool Equals(const ChordRule& other) const override;
    std::optional<ChordRuleChoice> Kind() const override { return ChordRuleChoice::CompleteChord; }
    std::shared_ptr<ChordRule> Clone() const override;
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

class TAVRILO_API SilentStringsChordRule : public ChordRule {
  public:
    SilentStringsChordRule() = default;
    explicit SilentStringsChordRule(SilentStringsChoice val) : _silentStrings(val) {}

    SilentStringsChoice SilentStrings() const { return _silentStrings; }
    void SilentStrings(SilentStringsChoice value);

    bool Equals(const ChordRule& other) const override;
    std::optional<ChordRuleChoice> Kind() const override { return ChordRuleChoice::SilentStrings; }
    std::shared_ptr<ChordRule> Clone() const override;
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;

  private:
    SilentStringsChoice _silentStrings = SilentStringsChoice::BetweenForefingerAndThumb;
};

class TAVRILO_API NumberOfNotesChordRule : public ChordRule {
  public:
    NumberOfNotesChordRule() = default;
    explicit NumberOfNotesChordRule(NumberOfNotesChoice val) : _numberOfNotes(val) {}

    NumberOfNotesChoice NumberOfNotes() const { return _numberOfNotes; }
    void NumberOfNotes(NumberOfNotesChoice value);

    bool Equals(const ChordRule& other) const override;
    std::optional<ChordRuleChoice> Kind() const override { return ChordRuleChoice::NumberOfNotes; }
    std::shared_ptr<ChordRule> Clone() const override;
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;

  private:
    NumberOfNotesChoice _numberOfNotes = NumberOfNotesChoice::Four;
};

class TAVRILO_API TopNoteDegreeChordRule : public ChordRule {
  public:
    TopNoteDegreeChordRule() = default;
    explicit TopNoteDegreeChordRule(int degree) : _degree(degree) {}

    // 1, 3, 5, 7, 9, 11 or 13 install a filter; other values leave the position as it was.
    int TopNoteDegree() const { return _degree; }
    void TopNoteDegree(int value);

    bool Equals(const ChordRule& other) const override;
    std::optional<ChordRuleChoice> Kind() const override { return ChordRuleChoice::TopNoteDegree; }
    std::shared_ptr<ChordRule> Clone() const override;
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;

  private:
    std::int32_t _degree = 1;
};

// Pitch comparison of the top or bass note; installs nothing itself.
class TAVRILO_API NotePitchChordRule : public ChordRule {
  public:
    NotePitchChordRule() = default;
    NotePitchChordRule(PitchComparisonChoice mode, int pitch)
        : _pitchComparison(mode), _pitch(pitch) {}

    PitchComparisonChoice PitchComparison() const { return _pitchComparison; }
    void PitchComparison(PitchComparisonChoice value);
    int Pitch() const { return _pitch; }
    void Pitch(int value);

    std::shared_ptr<ChordRule> Clone() const override;
    // Library-internal: sets the filter's mode and reference pitch in place.
    void UpdateRuleInternal(Note_pitch_predicate& filter) const;

  protected:
    bool same_values(const NotePitchChordRule& other) const {
        return _pitchComparison == other._pitchComparison && _pitch == other._pitch;
    }

  private:
    PitchComparisonChoice _pitchComparison = PitchComparisonChoice::NotLowerThan;
    std::int32_t _pitch = 12;
};

class TAVRILO_API TopNotePitchChordRule : public NotePitchChordRule {
  public:
    TopNotePitchChordRule() = default;
    TopNotePitchChordRule(PitchComparisonChoice mode, int pitch)
        : NotePitchChordRule(mode, pitch) {}
    bool Equals(const ChordRule& other) const override;
    std::optional<ChordRuleChoice> Kind() const override { return ChordRuleChoice::TopNotePitch; }
    std::shared_ptr<ChordRule> Clone() const override;
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

class TAVRILO_API BassNotePitchChordRule : public NotePitchChordRule {
  public:
    BassNotePitchChordRule() = default;
    BassNotePitchChordRule(PitchComparisonChoice mode, int pitch)
        : NotePitchChordRule(mode, pitch) {}
    bool Equals(const ChordRule& other) const override;
    std::optional<ChordRuleChoice> Kind() const override { return ChordRuleChoice::BassNotePitch; }
    std::shared_ptr<ChordRule> Clone() const override;
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

// Pitch class of the top or bass note; installs nothing itself.
class TAVRILO_API NoteClassChordRule : public ChordRule {
  public:
    NoteClassChordRule() = default;
    explicit NoteClassChordRule(int val) : _note(static_cast<NoteClassChoice>(val)) {}

    NoteClassChoice Note() const { return _note; }
    void Note(NoteClassChoice value);

    // Equal to a rule of exactly the same class with the same Note.
    bool Equals(const ChordRule& other) const override;
    std::shared_ptr<ChordRule> Clone() const override;

  private:
    NoteClassChoice _note = NoteClassChoice::Any;
};

class TAVRILO_API TopNoteClassChordRule : public NoteClassChordRule {
  public:
    TopNoteClassChordRule() = default;
    explicit TopNoteClassChordRule(int val) : NoteClassChordRule(val) {}
    bool Equals(const ChordRule& other) const override;
    std::optional<ChordRuleChoice> Kind() const override { return ChordRuleChoice::TopNoteClass; }
    std::shared_ptr<ChordRule> Clone() const override;
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

class TAVRILO_API BassNoteClassChordRule : public NoteClassChordRule {
  public:
    BassNoteClassChordRule() = default;
    explicit BassNoteClassChordRule(int val) : NoteClassChordRule(val) {}
    bool Equals(const ChordRule& other) const override;
    std::optional<ChordRuleChoice> Kind() const override { return ChordRuleChoice::BassNoteClass; }
    std::shared_ptr<ChordRule> Clone() const override;
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

// Comparison of the start or end fret; installs nothing itself.
class TAVRILO_API FretChordRule : public ChordRule {
  public:
    FretChordRule() = default;
    FretChordRule(FretComparisonChoice mode, int fret) : _fretComparison(mode), _fret(fret) {}

    FretComparisonChoice FretComparison() const { return _fretComparison; }
    void FretComparison(FretComparisonChoice value);
    int Fret() const { return _fret; }
    void Fret(int value);

    std::shared_ptr<ChordRule> Clone() const override;
    // Library-internal: sets the filter's mode and reference fret in place.
    void UpdateRuleInternal(Fret_predicate& filter) const;

  protected:
    bool same_values(const FretChordRule& other) const {
        return _fretComparison == other._fretComparison && _fret == other._fret;
    }

  private:
    FretComparisonChoice _fretComparison = FretComparisonChoice::NotLessThan;
    std::int32_t _fret = 0;
};

class TAVRILO_API StartFretChordRule : public FretChordRule {
  public:
    StartFretChordRule() = default;
    StartFretChordRule(FretComparisonChoice mode, int fret) : FretChordRule(mode, fret) {}
    bool Equals(const ChordRule& other) const override;
    std::optional<ChordRuleChoice> Kind() const override { return ChordRuleChoice::StartFret; }
    std::shared_ptr<ChordRule> Clone() const override;
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

class TAVRILO_API EndFretChordRule : public FretChordRule {
  public:
    EndFretChordRule() = default;
    EndFretChordRule(FretComparisonChoice mode, int fret) : FretChordRule(mode, fret) {}
    bool Equals(const ChordRule& other) const override;
    std::optional<ChordRuleChoice> Kind() const override { return ChordRuleChoice::EndFret; }
    std::shared_ptr<ChordRule> Clone() const override;
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

class TAVRILO_API NoBarreChordRule : public ChordRule {
  public:
    bool Equals(const ChordRule& other) const override;
    std::optional<ChordRuleChoice> Kind() const override { return ChordRuleChoice::NoBarre; }
    std::shared_ptr<ChordRule> Clone() const override;
    void SetRuleInternal(int idx, Guitar_chord_coln& coln) override;
};

// A new rule of the kind with the defaults of its constructor without arguments; none for
// a value outside the twelve kinds.
TAVRILO_API std::shared_ptr<ChordRule> MakeRule(ChordRuleChoice kind);

}  // namespace Velmora
