// Shared helpers of the facade tests: recording observers for the finder's lists and for a
// rule's PropertyChanged, a fixture that restores the process-wide instrument and order, and
// short text forms of rules and results for readable expectations.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "TavriloShared.h"

namespace facade_test {

using namespace Velmora;

inline const std::vector<int> standard_tuning = {40, 45, 50, 55, 59, 64};

// The instrument, the reach and the result order are shared by every finder in the process;
// each test leaves them as the library comes up.
inline void restore_shared_state() {
    ChordFinder finder;
    finder.SetGuitar(standard_tuning, 12, 0, 4);
    finder.SetChordOrder(ChordOrder::ByFret);
    finder.SecondBarre(false);
    finder.MinSoundingStrings(4);
    finder.Unisons(false);
    finder.OpenStringsOutsideSpan(false);
    finder.Rootless(false);
    finder.CloseVoicings(false);
    finder.Seconds(false);
}

class FacadeTest : public ::testing::Test {
  protected:
    void TearDown() override { restore_shared_state(); }
};

struct Change {
    NotifyCollectionChangedAction action;
    int index;
    friend bool operator==(const Change&, const Change&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Change& c) {
    static const char* const names[] = {"Add", "Remove", "Replace", "Reset"};
    return out << names[static_cast<int>(c.action)] << "(" << c.index << ")";
}

// The notifications of one publication of n results: a reset, then one insertion per record.
inline std::vector<Change> publication(int n) {
    std::vector<Change> out{{NotifyCollectionChangedAction::Reset, -1}};
    for (int i = 0; i < n; ++i) out.push_back({NotifyCollectionChangedAction::Add, i});
    return out;
}

inline std::vector<Change> operator+(std::vector<Change> a, const std::vector<Change>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Records every notification of an observable list. Declare it after the finder that owns
// the list, so that it unsubscribes while the list still exists.
class ListRecorder {
  public:
    template <class T>
    explicit ListRecorder(const ObservableCollection<T>& list) {
        const event_token token =
            list.CollectionChanged([this](const NotifyCollectionChangedEventArgs& args) {
                changes.push_back({args.Action(), args.Index()});
            });
        unsubscribe = [&list, token] { list.CollectionChanged(token); };
    }
    ~ListRecorder() { unsubscribe(); }
    ListRecorder(const ListRecorder&) = delete;
    ListRecorder& operator=(const ListRecorder&) = delete;

    int count(NotifyCollectionChangedAction action) const {
        return static_cast<int>(std::count_if(changes.begin(), changes.end(),
                                              [&](const Change& c) { return c.action == action; }));
    }
    int resets() const { return count(NotifyCollectionChangedAction::Reset); }
    void clear() { changes.clear(); }

    std::vector<Change> changes;

  private:
    std::function<void()> unsubscribe;
};

// Records the property names a rule announces.
class PropertyRecorder {
  public:
    explicit PropertyRecorder(std::shared_ptr<ChordRule> rule_val) : rule(std::move(rule_val)) {
        token =
            rule->PropertyChanged([this](ChordRule& sender, const PropertyChangedEventArgs& args) {
                EXPECT_EQ(&sender, rule.get());
                names.push_back(to_utf8(args.PropertyName()));
            });
    }
    ~PropertyRecorder() { rule->PropertyChanged(token); }
    PropertyRecorder(const PropertyRecorder&) = delete;
    PropertyRecorder& operator=(const PropertyRecorder&) = delete;

    std::vector<std::string> names;

  private:
    std::shared_ptr<ChordRule> rule;
    event_token token;
};

// A rule as "Kind:value[,value]", e.g. "Inversion:1" or "TopNotePitch:4,12"; enumeration
// values are written as their numbers.
inline std::string describe(const ChordRule& rule) {
    auto n = [](auto v) { return std::to_string(static_cast<int>(v)); };
    if (auto* r = dynamic_cast<const InversionChordRule*>(&rule))
        return "Inversion:" + n(r->Inversion());
    if (dynamic_cast<const CompleteChordRule*>(&rule)) return "CompleteChord";
    if (auto* r = dynamic_cast<const SilentStringsChordRule*>(&rule)) {
        return "SilentStrings:" + n(r->SilentStrings());
    }
    if (auto* r = dynamic_cast<const NumberOfNotesChordRule*>(&rule)) {
        return "NumberOfNotes:" + n(r->NumberOfNotes());
    }
    if (auto* r = dynamic_cast<const TopNoteDegreeChordRule*>(&rule)) {
        return "TopNoteDegree:" + n(r->TopNoteDegree());
    }
    if (auto* r = dynamic_cast<const TopNotePitchChordRule*>(&rule)) {
        return "TopNotePitch:" + n(r->PitchComparison()) + "," + n(r->Pitch());
    }
    if (auto* r = dynamic_cast<const BassNotePitchChordRule*>(&rule)) {
        return "BassNotePitch:" + n(r->PitchComparison()) + "," + n(r->Pitch());
    }
    if (auto* r = dynamic_cast<const TopNoteClassChordRule*>(&rule))
        return "TopNoteClass:" + n(r->Note());
    if (auto* r = dynamic_cast<const BassNoteClassChordRule*>(&rule)) {
        return "BassNoteClass:" + n(r->Note());
    }
    if (auto* r = dynamic_cast<const StartFretChordRule*>(&rule)) {
        return "StartFret:" + n(r->FretComparison()) + "," + n(r->Fret());
    }
    if (auto* r = dynamic_cast<const EndFretChordRule*>(&rule)) {
        return "EndFret:" + n(r->FretComparison()) + "," + n(r->Fret());
    }
    if (dynamic_cast<const NoBarreChordRule*>(&rule)) return "NoBarre";
    // The bases that install no filter.
    if (auto* r = dynamic_cast<const NotePitchChordRule*>(&rule)) {
        return "NotePitch:" + n(r->PitchComparison()) + "," + n(r->Pitch());
    }
    if (auto* r = dynamic_cast<const NoteClassChordRule*>(&rule))
        return "NoteClass:" + n(r->Note());
    if (auto* r = dynamic_cast<const FretChordRule*>(&rule)) {
        return "Fret:" + n(r->FretComparison()) + "," + n(r->Fret());
    }
    return "ChordRule";
}

inline std::vector<std::string> describe_rules(const ChordFinder& finder) {
    std::vector<std::string> out;
    for (const std::shared_ptr<ChordRule>& rule : finder.Rules()) out.push_back(describe(*rule));
    return out;
}

inline std::vector<GuitarChord> results(const ChordFinder& finder) {
    return {finder.SearchResults().begin(), finder.SearchResults().end()};
}

inline std::vector<std::string> notations(const ChordFinder& finder) {
    std::vector<std::string> out;
    for (const GuitarChord& chord : finder.SearchResults())
        out.push_back(to_utf8(chord.TextNotation()));
    return out;
}

inline std::vector<int> note_classes(const ChordFinder& finder) {
    std::vector<int> out;
    for (NoteClassChoice c : finder.ChordNoteClasses()) out.push_back(static_cast<int>(c));
    return out;
}

inline void search(ChordFinder& finder, const std::u16string& chord_text) {
    finder.ChordSpec(chord_text);
    finder.Search();
}

inline int top_pitch(const GuitarChord& chord) {
    int top = -1;
    for (const GuitarChordNote& note : chord.Notes()) top = std::max(top, note.Pitch());
    return top;
}

inline int bass_pitch(const GuitarChord& chord) {
    int bass = 1 << 30;
    for (const GuitarChordNote& note : chord.Notes()) bass = std::min(bass, note.Pitch());
    return bass;
}

// Calls `body` and returns the const char* it throws, or "" when it throws nothing.
template <class Body>
std::string thrown_text(Body body) {
    try {
        body();
    } catch (const char* text) {
        return text;
    }
    return "";
}

}  // namespace facade_test
