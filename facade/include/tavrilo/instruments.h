// Named instruments: the tunings, fret counts and hand spans a host offers by name, so that
// every host shares one table. A preset is data only: applying it (SetGuitar, and a
// DoSavedSearch with its rules) is the host's choice, and the library's own defaults stay
// those of the standard guitar.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chord_rules.h"
#include "host_contract.h"

namespace Velmora {

// One instrument of the preset table.
class TAVRILO_API InstrumentInfo {
  public:
    InstrumentInfo() = default;

    // The name a host looks it up by: lower case, words joined by "-" ("drop-d").
    const std::u16string& Name() const { return _name; }
    void Name(std::u16string value) { _name = std::move(value); }
    // One line for people: the instrument, its tuning and its scale length.
    const std::u16string& Description() const { return _description; }
    void Description(std::u16string value) { _description = std::move(value); }
    // Open string pitches in the library's numbering (40 = a guitar's low E, 60 = middle C),
    // string 0 first; on a re-entrant instrument string 0 is not the lowest pitch.
    const std::vector<int>& Tuning() const { return _tuning; }
    void Tuning(std::vector<int> value) { _tuning = std::move(value); }
    // The numberOfFrets and chordMaxNumFrets to give SetGuitar.
    int NumberOfFrets() const { return _numberOfFrets; }
    void NumberOfFrets(int value) { _numberOfFrets = value; }
    int ChordMaxNumFrets() const { return _chordMaxNumFrets; }
    void ChordMaxNumFrets(int value) { _chordMaxNumFrets = value; }
    // The rules a search on this instrument should start from instead of the library's
    // defaults (root position and silent strings between thumb and forefinger); none keeps
    // the defaults. Fresh rule objects in every table the library hands out.
    const std::optional<std::vector<std::shared_ptr<ChordRule>>>& DefaultRules() const {
        return _defaultRules;
    }
    void DefaultRules(std::optional<std::vector<std::shared_ptr<ChordRule>>> value) {
        _defaultRules = std::move(value);
    }
    // True when the instrument's usual shapes sound one pitch on two strings (a re-entrant
    // tuning), so a host should let a search list unisons (ChordFinder::Unisons).
    bool Unisons() const { return _unisons; }
    void Unisons(bool value) { _unisons = value; }
    // The rest of the reach and the voicings its players expect, for ChordFinder's setters
    // of the same names: off (and 4 strings) where the library's defaults serve.
    bool SecondBarre() const { return _secondBarre; }
    void SecondBarre(bool value) { _secondBarre = value; }
    int MinSoundingStrings() const { return _minSoundingStrings; }
    void MinSoundingStrings(int value) { _minSoundingStrings = value; }
    bool OpenStringsOutsideSpan() const { return _openStringsOutsideSpan; }
    void OpenStringsOutsideSpan(bool value) { _openStringsOutsideSpan = value; }
    bool Rootless() const { return _rootless; }
    void Rootless(bool value) { _rootless = value; }
    bool CloseVoicings() const { return _closeVoicings; }
    void CloseVoicings(bool value) { _closeVoicings = value; }
    bool Seconds() const { return _seconds; }
    void Seconds(bool value) { _seconds = value; }
    // What the preset sets beyond the tuning, frets and span, in words; empty when nothing.
    const std::u16string& Notes() const { return _notes; }
    void Notes(std::u16string value) { _notes = std::move(value); }

  private:
    std::u16string _name;
    std::u16string _description;
    std::vector<int> _tuning;
    int _numberOfFrets = 12;
    int _chordMaxNumFrets = 4;
    std::optional<std::vector<std::shared_ptr<ChordRule>>> _defaultRules;
    bool _unisons = false;
    bool _secondBarre = false;
    int _minSoundingStrings = 4;
    bool _openStringsOutsideSpan = false;
    bool _rootless = false;
    bool _closeVoicings = false;
    bool _seconds = false;
    std::u16string _notes;
};

}  // namespace Velmora
