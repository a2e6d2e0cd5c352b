#include "formula.h"

#include <optional>
#include <vector>

#include "fingering.h"
#include "text.h"

namespace Velmora::cli {

namespace {

// One entry of a printed formula: "(♭7)" is number 7, alteration -1, optional.
struct Label {
    int number = 0;
    int alteration = 0;
    bool optional = false;
    std::u16string text;
};

int mod12(int value) {
    return ((value % 12) + 12) % 12;
}

// Semitones above the root of a written degree without alteration; -1 for none.
int natural_distance(int number) {
    return render::degree_distance(number);
}

// Whether a written degree can be the stored degree the finder reports: 2, 4 and 6 are
// stored as 9, 11 and 13, and the suspended thirds print as "2" and "4".
bool stands_for(int number, int stored) {
    switch (number) {
        case 2:
            return stored == 9 || stored == 3;
        case 4:
            return stored == 11 || stored == 3;
        case 6:
            return stored == 13;
        default:
            return number == stored;
    }
}

Label parse_label(std::u16string token) {
    Label label;
    label.text = token;
    if (!token.empty() && token.front() == u'(') {
        label.optional = true;
        token.erase(0, 1);
    }
    if (!token.empty() && token.back() == u')') token.pop_back();
    std::size_t i = 0;
    for (; i < token.size(); ++i) {
        if (token[i] == flat_sign)
            --label.alteration;
        else if (token[i] == sharp_sign)
            ++label.alteration;
        else
            break;
    }
    for (; i < token.size() && token[i] >= u'0' && token[i] <= u'9'; ++i) {
        label.number = label.number * 10 + (token[i] - u'0');
        if (label.number > 99) break;
    }
    if (i != token.size()) label.number = 0;
    return label;
}

int label_distance(const Label& label) {
    return mod12(natural_distance(label.number) + label.alteration);
}

std::vector<Label> parse_formula(const std::u16string& formula) {
    std::vector<Label> labels;
    std::size_t start = 0;
    while (start <= formula.size()) {
        std::size_t comma = formula.find(u',', start);
        if (comma == std::u16string::npos) comma = formula.size();
        std::size_t begin = start;
        while (begin < comma && formula[begin] == u' ') ++begin;
        labels.push_back(parse_label(formula.substr(begin, comma - begin)));
        start = comma + 1;
    }
    return labels;
}

// The label of a written degree moved to `distance` semitones above the root.
std::u16string altered_label(int number, int distance) {
    int alteration = mod12(distance - natural_distance(number));
    if (alteration > 5) alteration -= 12;
    std::u16string text(static_cast<std::size_t>(alteration < 0 ? -alteration : alteration),
                        alteration < 0 ? flat_sign : sharp_sign);
    return text + widen(std::to_string(number));
}

// The labels of a catalogue entry's formula, parsed once per position for as long as the
// formula there stays the same: the command describes every chord it searches. One per
// thread, as hosts may describe chords on several.
const std::vector<Label>& catalogue_labels(std::size_t position, const std::u16string& formula) {
    thread_local std::vector<std::pair<std::u16string, std::vector<Label>>> parsed;
    if (parsed.size() <= position) parsed.resize(position + 1);
    auto& [text, labels] = parsed[position];
    if (labels.empty() || text != formula) {
        text = formula;
        labels = parse_formula(formula);
    }
    return labels;
}

// A catalogue entry and how many of its degrees sound elsewhere than it writes them.
struct Match {
    const ChordTypeInfo* entry = nullptr;
    std::vector<Label> labels;
    std::size_t changes = 0;
};

// The catalogue entry with the same degrees whose distances differ least: an entry reached
// through alterations keeps its degrees but not all its distances. The earlier entry wins a
// tie. The entry the text named is the one when it sounds as written (no two entries sound
// alike), which spares the search.
Match nearest_entry(const ChordFinder& finder, const std::vector<int>& degrees,
                    const std::vector<int>& distances) {
    Match best{nullptr, {}, degrees.size() + 1};
    const std::vector<ChordTypeInfo>& types = finder.ChordTypes();
    const auto consider = [&](std::size_t position) {
        const ChordTypeInfo& info = types[position];
        const std::vector<Label>& candidate = catalogue_labels(position, info.Formula());
        if (candidate.size() != degrees.size()) return;
        std::size_t changes = 0;
        for (std::size_t i = 0; i < degrees.size(); ++i) {
            if (!stands_for(candidate[i].number, degrees[i])) return;
            if (label_distance(candidate[i]) != distances[i]) ++changes;
        }
        if (changes < best.changes) best = {&info, candidate, changes};
    };
    const std::optional<int> named = finder.SearchedChordType();
    if (named && static_cast<std::size_t>(*named) < types.size()) consider(*named);
    if (best.changes == 0) return best;
    best = {nullptr, {}, degrees.size() + 1};
    for (std::size_t position = 0; position < types.size() && best.changes != 0; ++position) {
        consider(position);
    }
    return best;
}

}  // namespace

Chord_description describe_chord(const ChordFinder& finder, const std::u16string& chord_text) {
    const std::vector<int>& degrees = finder.ChordNoteDegrees();
    const std::vector<NoteClassChoice>& classes = finder.ChordNoteClasses();
    const int root = finder.SearchedRoot().value_or(-1);
    std::vector<int> distances;
    for (std::size_t i = 0; i < degrees.size() && i + 1 < classes.size(); ++i) {
        distances.push_back(mod12(static_cast<int>(classes[i + 1]) - root));
    }

    const Match match = root >= 0 && distances.size() == degrees.size()
                            ? nearest_entry(finder, degrees, distances)
                            : Match{nullptr, {}, degrees.size() + 1};
    const ChordTypeInfo* entry = match.entry;
    const std::vector<Label>& labels = match.labels;
    const std::size_t fewest_changes = match.changes;
    const bool exact = entry != nullptr && fewest_changes == 0;

    Chord_description description;
    if (exact) {
        description.name = entry->Name();
        description.formula = entry->Formula();
    } else {
        if (entry != nullptr) description.name = entry->Name();
        for (std::size_t i = 0; i < degrees.size(); ++i) {
            std::u16string label;
            if (entry != nullptr && label_distance(labels[i]) == distances[i]) {
                label = labels[i].text;
            } else {
                const int number = entry != nullptr ? labels[i].number : degrees[i];
                label = i < distances.size() ? altered_label(number, distances[i])
                                             : widen(std::to_string(number));
            }
            if (i > 0) description.formula += u", ";
            description.formula += label;
        }
    }

    const std::u16string bass = bass_note(chord_text);
    if (!bass.empty()) {
        description.name += description.name.empty() ? u"over " : u" over ";
        description.name += bass;
    }
    return description;
}

std::u16string bass_note(const std::u16string& chord_text) {
    const std::size_t slash = chord_text.rfind(u'/');
    if (slash == std::u16string::npos) return {};
    std::size_t begin = slash + 1;
    while (begin < chord_text.size() && chord_text[begin] == u' ') ++begin;
    return ChordFinder::GetRootNote(chord_text.substr(begin));
}

std::u16string heading_text(std::u16string_view typed, const std::u16string& chord_text) {
    const std::u16string root = ChordFinder::GetRootNote(chord_text);
    if (root.empty()) return chord_text;
    // The symbol runs to the bass's "/" (a "/" inside a symbol such as "m/maj7" is no bass).
    std::size_t end = chord_text.size();
    const std::size_t slash = chord_text.rfind(u'/');
    if (slash != std::u16string::npos && slash > root.size()) {
        std::size_t begin = slash + 1;
        while (begin < chord_text.size() && chord_text[begin] == u' ') ++begin;
        if (!ChordFinder::GetRootNote(chord_text.substr(begin)).empty()) end = slash;
        while (end > root.size() && chord_text[end - 1] == u' ') --end;
    }
    const std::u16string symbol = chord_text.substr(root.size(), end - root.size());
    const std::u16string rest = chord_text.substr(end);
    const bool delta = typed.find(u'\u0394') != std::u16string_view::npos;
    const bool parenthesised = typed.find(u'(') != std::u16string_view::npos;

    // The degrees after a "maj" or "M" head of the symbol: "7" of "mmaj7", "9♯11" of "maj9♯11".
    const auto after_major = [&](std::u16string_view head) -> std::optional<std::u16string> {
        for (std::u16string_view major : {u"maj", u"Maj", u"M", u"^"}) {
            const std::size_t size = head.size() + major.size();
            if (symbol.size() > size && symbol.starts_with(head) &&
                std::u16string_view(symbol).substr(head.size()).starts_with(major) &&
                symbol[size] >= u'0' && symbol[size] <= u'9') {
                return symbol.substr(size);
            }
        }
        return std::nullopt;
    };
    if (const std::optional<std::u16string> degrees = after_major(u"m")) {
        const bool run_together = symbol.starts_with(u"mmaj");
        if (delta) return root + u"m\u0394" + *degrees + rest;
        if (parenthesised || run_together) {
            std::size_t digits = 0;
            while (digits < degrees->size() && (*degrees)[digits] >= u'0' &&
                   (*degrees)[digits] <= u'9')
                ++digits;
            return root + u"m(maj" + degrees->substr(0, digits) + u")" + degrees->substr(digits) +
                   rest;
        }
    } else if (delta) {
        if (const std::optional<std::u16string> degrees = after_major(u"")) {
            return root + u"\u0394" + *degrees + rest;
        }
    }
    // An added note on a major triad needs no "M": lead sheets write F♯add9.
    if (symbol.starts_with(u"Madd")) return root + symbol.substr(1) + rest;
    return chord_text;
}

}  // namespace Velmora::cli
