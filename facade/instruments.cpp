#include "tavrilo/instruments.h"

#include "tavrilo/chord_finder.h"

namespace Velmora {

namespace {

// Frets: 12 everywhere. Shapes above the octave fret repeat those below it an octave up, and
// on most of these necks the body starts there. Spans: 4 on the guitars (a 630 to 700 mm
// scale: one finger per fret, and an open string counts from the nut, so a smaller span
// would lose the open shapes); 5 on the short scales of the ukuleles and the mandolin, whose
// five frets take less room than a guitar's four, and on the tenor banjo and tenor guitar,
// whose fifths tuning spreads a chord over more frets than a guitar's fourths.
struct Preset {
    const char16_t* name;
    const char16_t* description;
    std::vector<int> tuning;
    int span;
    bool re_entrant;
};

// What the players of a guitar expect beyond the library's model: the power chords, on three
// strings (A5 x022xx) or with an open bass under a shape beyond the span (D5 xx0235); the
// ninths on a second barre (C9 x32333); the ninth as a second and a minor ninth between
// voices (Gadd9 300003, Emaj7 021100). Measured on a chart of guitar shapes, these raise the
// share of charts' first shapes listed first from about half to three quarters; close and
// rootless voicings add none there.
void set_guitar_reach(InstrumentInfo& info) {
    info.MinSoundingStrings(3);
    info.OpenStringsOutsideSpan(true);
    info.SecondBarre(true);
    info.Seconds(true);
    info.Notes(
        u"power chords on three strings, open strings outside the span, second barre, "
        u"seconds");
}

// On four strings every chord shape leaves notes out or voices them close: charts print
// rootless sevenths and ninths, semitones between voices (Amaj7 1100) and ninths as seconds
// (Aadd9 2102).
void set_four_string_voicings(InstrumentInfo& info) {
    info.Rootless(true);
    info.CloseVoicings(true);
    info.Seconds(true);
    info.Notes(info.Notes() + u"; rootless, close and second voicings");
}

const Preset presets[] = {
    {u"guitar", u"guitar, standard tuning, 650 mm scale", {40, 45, 50, 55, 59, 64}, 4, false},
    {u"drop-d", u"guitar, low string down to D", {38, 45, 50, 55, 59, 64}, 4, false},
    {u"double-drop-d", u"guitar, both E strings down to D", {38, 45, 50, 55, 59, 62}, 4, false},
    {u"dadgad", u"guitar, DADGAD", {38, 45, 50, 55, 57, 62}, 4, false},
    {u"open-d", u"guitar, open D major", {38, 45, 50, 54, 57, 62}, 4, false},
    {u"open-e", u"guitar, open E major", {40, 47, 52, 56, 59, 64}, 4, false},
    {u"open-g", u"guitar, open G major", {38, 43, 50, 55, 59, 62}, 4, false},
    {u"open-c", u"guitar, open C major", {36, 43, 48, 55, 60, 64}, 4, false},
    {u"half-step-down",
     u"guitar, every string a semitone down",
     {39, 44, 49, 54, 58, 63},
     4,
     false},
    {u"full-step-down", u"guitar, every string a tone down", {38, 43, 48, 53, 57, 62}, 4, false},
    {u"seven-string", u"seven-string guitar, low B", {35, 40, 45, 50, 55, 59, 64}, 4, false},
    {u"baritone", u"baritone guitar, B to B, 690 mm scale", {35, 40, 45, 50, 54, 59}, 4, false},
    {u"ukulele", u"ukulele, re-entrant G C E A, 350 mm scale", {67, 60, 64, 69}, 5, true},
    {u"ukulele-low-g", u"ukulele, low G", {55, 60, 64, 69}, 5, false},
    {u"baritone-ukulele", u"baritone ukulele, D G B E, 480 mm scale", {50, 55, 59, 64}, 5, false},
    {u"mandolin", u"mandolin, G D A E in pairs, 350 mm scale", {55, 62, 69, 76}, 5, false},
    {u"tenor-banjo", u"tenor banjo, C G D A, 560 mm scale", {48, 55, 62, 69}, 5, false},
    {u"tenor-guitar", u"tenor guitar, C G D A, 580 mm scale", {48, 55, 62, 69}, 5, false},
};

InstrumentInfo make_info(const Preset& preset) {
    InstrumentInfo info;
    info.Name(preset.name);
    info.Description(preset.description);
    info.Tuning(preset.tuning);
    info.NumberOfFrets(12);
    info.ChordMaxNumFrets(preset.span);
    // Four strings sound every note of a chord, so the shape comes from the hand and not the
    // bass: the shapes chord charts print are as often inversions (mandolin C 0230, baritone
    // ukulele G 0003, and on the re-entrant ukulele, whose lowest pitch lies on the second
    // string, Am 2000 and F 2010); root position would hide them.
    if (preset.tuning.size() == 4) {
        info.DefaultRules(
            ChordFinder::RuleList{std::make_shared<InversionChordRule>(InversionChoice::Any),
                                  std::make_shared<SilentStringsChordRule>(
                                      SilentStringsChoice::BetweenForefingerAndThumb)});
        info.Notes(u"any inversion by default");
    }
    if (preset.re_entrant) {
        info.Unisons(true);
        info.Notes(info.Notes() + u"; unisons");
    }
    if (preset.tuning.size() == 4) {
        set_four_string_voicings(info);
    } else {
        set_guitar_reach(info);
    }
    return info;
}

}  // namespace

std::vector<InstrumentInfo> ChordFinder::Instruments() {
    std::vector<InstrumentInfo> table;
    table.reserve(std::size(presets));
    for (const Preset& preset : presets) table.push_back(make_info(preset));
    return table;
}

std::optional<InstrumentInfo> ChordFinder::Instrument(const std::u16string& name) {
    for (const Preset& preset : presets) {
        if (name == preset.name) return make_info(preset);
    }
    return std::nullopt;
}

}  // namespace Velmora
