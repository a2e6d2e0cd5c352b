/*
 * Turns a song into a playable plan by trying one capo or a range of them, and writes that plan
 * back into the song's text. For a capo, the chords are renamed as shapes, gathered into distinct
 * ones, given candidate fingerings and handed to plan_progression, whose choices are then mapped
 * back to the song's chords. The instrument must be set for a capo before chords are constructed
 * or searched, as both work on the library's shared state. Writing needs no search: it collects
 * edits against the original text and applies them together at the end.
 */
#include "song_plan.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>

#include "progression.h"

namespace Velmora::songbook {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string decimal(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::string capo_text(int capo) {
    return capo == 0 ? "no capo" : "capo " + std::to_string(capo);
}

// "A", "A and B", "A, B and C".
std::string listing(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

// A fret below zero becomes X, a damped string, so {-1, 0, 2} gives "[X 0 2]". Frets are written
// as given, so a caller with a capo must have added it already.
std::u16string notation_of(const std::vector<int>& frets) {
    std::u16string text = u"[";
    for (std::size_t s = 0; s < frets.size(); ++s) {
        if (s > 0) text += u' ';
        text += frets[s] < 0 ? u"X" : from_utf8(std::to_string(frets[s]));
    }
    return text + u"]";
}

// The instrument with `capo`; false when the library refuses that capo.
bool set_instrument(const Instrument& instrument, int capo) {
    // The finder is a temporary, yet its settings outlive it, as they belong to the process-wide
    // instrument; the searches of plan_with rely on that.
    ChordFinder finder;
    const std::vector<int> tuning =
        instrument.tuning.empty() ? ChordFinder::GetStandardTuning() : instrument.tuning;
    finder.SetGuitar(tuning, instrument.frets, capo, instrument.span);
    finder.SecondBarre(instrument.second_barre);
    finder.MinSoundingStrings(instrument.min_strings);
    finder.Unisons(instrument.unisons);
    finder.OpenStringsOutsideSpan(instrument.open_strings_outside_span);
    std::optional<std::u16string> error;
    // The outcome of SetGuitar is read back through a chord: one damped entry per string makes a
    // notation that needs no fret, and its CapoFret() tells which capo is in force. A differing
    // capo, or no chord at all, counts as a refusal.
    const std::optional<GuitarChord> probe =
        ChordFinder::ConstructChord(notation_of(std::vector<int>(tuning.size(), -1)), error);
    return probe && probe->CapoFret() == capo;
}

struct Candidates {
    std::vector<GuitarChord> chords;  // easiest first
    bool defined = false;
};

// One distinct chord as played at a capo.
struct Played {
    std::string name;
    std::string sounding;
    std::vector<std::size_t> marks;  // the song's chords that play it
    std::optional<Candidates> candidates;
};

class Planner {
  public:
    Planner(const Song& song_val, const Plan_options& options_val)
        : song(song_val), options(options_val) {
        song_capo = 0;
        if (const std::optional<std::string> capo = song.directive("capo")) {
            // atoi gives 0 for text without a leading number, and the clamp brings a negative or
            // large capo into 0 to 24, so "{capo: x}" plans as no capo.
            song_capo = std::clamp(std::atoi(capo->c_str()), 0, 24);
        }
        std::optional<Key> read;
        if (const std::optional<std::string> value = song.directive("key")) read = read_key(*value);
        if (read) {
            key = *read;
        } else if (!song.chords.empty()) {
            key = key_of_chord(song.chords.front().written);
        } else {
            key.tonic_name = "C";
        }
    }

    Song_plan plan() {
        std::vector<int> capos;
        if (options.auto_capo) {
            for (int capo = 0; capo <= highest_auto_capo; ++capo) capos.push_back(capo);
        } else {
            capos.push_back(options.capo.value_or(song_capo));
        }
        std::optional<Song_plan> best;
        std::vector<Capo_trial> trials;
        for (int capo : capos) {
            // Must come before plan_with, which constructs and searches on the instrument as set
            // here. A refusal ends the plan when one capo was asked for; in an automatic run it is
            // recorded and the next capo tried.
            if (!set_instrument(options.instrument, capo)) {
                if (!options.auto_capo) {
                    throw Plan_error("capo " + std::to_string(capo) +
                                     " is refused: the capo must lie on a fret below the last one");
                }
                trials.push_back({capo, false, 0});
                continue;
            }
            Song_plan plan = plan_with(capo);
            trials.push_back({capo, true, plan.total});
            // Automatic capos are tried from the lowest up, so the margin lets the lower one keep
            // its place on a tie: 41.5 at capo 2 is not displaced by 41.5 at capo 5, even with
            // rounding noise in the sums.
            if (!best || plan.total < best->total - 1e-9) best = std::move(plan);
        }
        best->trials = trials;
        // Runs after the trials are stored, as it looks for the runner-up among them.
        if (options.auto_capo) best->why = why(*best);
        return *best;
    }

  private:
    // Semitones a written chord moves when played at `capo`.
    int shift_of(const Chord_mark& mark, int capo) const {
        // The pitch heard is the written one plus the song's capo and both transpositions; the new
        // capo supplies part of that, so it is taken off. A G in a song with capo 2, played at
        // capo 5, moves 2 - 5 = -3 semitones to an E shape, and either way an A is heard.
        return song_capo + mark.transpose + options.transpose - capo;
    }

    std::string why(const Song_plan& plan) const {
        std::vector<std::string> names;
        for (const Planned_chord& chord : plan.chords) {
            const std::string name = display_name(chord.name);
            // With per-occurrence fingerings one name can have several planned chords, so repeats
            // are dropped.
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        std::string text =
            capo_text(plan.capo) + ": " + listing(names) + " shapes (cost " + decimal(plan.total);
        const Capo_trial* next = nullptr;
        for (const Capo_trial& trial : plan.trials) {
            if (!trial.playable || trial.capo == plan.capo) continue;
            if (!next || trial.cost < next->cost - 1e-9) next = &trial;
        }
        if (next) text += "; next best " + capo_text(next->capo) + ": " + decimal(next->cost);
        return text + ")";
    }

    const Chord_definition* definition_of(const std::string& name) const {
        for (const Chord_definition& definition : song.definitions) {
            if (definition.name == name) return &definition;
        }
        return nullptr;
    }

    // The song's own fingering for a chord played as written.
    std::optional<Candidates> defined(const Chord_definition& definition, int capo,
                                      Song_plan& plan) const {
        std::vector<int> frets;
        for (int fret : definition.frets) {
            // A definition counts frets from its base fret, which itself counts from the capo,
            // while the notation counts from the nut. Fret 2 with base fret 3 and capo 2 becomes 2
            // + 3 - 1 + 2 = 6. An open string sounds at the capo, so 0 becomes 2 on the next line;
            // a negative fret stays damped.
            frets.push_back(fret <= 0 ? fret : fret + definition.base_fret - 1 + capo);
            if (fret == 0) frets.back() = capo;
        }
        std::optional<std::u16string> error;
        std::optional<GuitarChord> chord = ChordFinder::ConstructChord(notation_of(frets), error);
        // Not final for the chord: the problem is noted, and the empty result makes plan_with
        // search for a fingering instead.
        if (!chord) {
            plan.problems.push_back({definition.where, "define of '" + definition.name +
                                                           "' does not fit the instrument: " +
                                                           to_utf8(error.value_or(u""))});
            return std::nullopt;
        }
        Candidates candidates;
        candidates.defined = true;
        candidates.chords.push_back(*chord);
        return candidates;
    }

    std::optional<Candidates> searched(const Played& played, Song_plan& plan) const {
        const auto report = [&](const std::string& reason) {
            for (std::size_t m : played.marks) {
                plan.problems.push_back({song.chords[m].where, reason});
            }
        };
        const std::string& written = song.chords[played.marks.front()].written;
        std::string error;
        // The guitar carries the capo, so the search asks for the chord heard; its
        // fingerings, read from the capo, are the shapes named.
        const std::optional<std::u16string> text = chord_for_search(played.sounding, error);
        if (!text) {
            report("unknown chord '" + written + "': " + error);
            return std::nullopt;
        }
        ChordFinder finder;
        // The library throws on a specification it cannot read. Caught here and reported, one bad
        // chord does not end the whole plan.
        try {
            if (options.rules) {
                finder.DoSavedSearch(*text, options.rules);
            } else {
                finder.ChordSpec(*text);
                finder.Search();
            }
        } catch (const InvalidChordSpecException& failure) {
            report("unknown chord '" + written + "': " + to_utf8(failure.Message()));
            return std::nullopt;
        }
        Candidates candidates;
        std::vector<std::pair<double, std::size_t>> ranked;
        const ObservableCollection<GuitarChord>& found = finder.SearchResults();
        for (int i = 0; i < found.Count(); ++i) {
            ranked.emplace_back(difficulty(found[i]), static_cast<std::size_t>(i));
        }
        if (ranked.empty()) {
            report("no fingering of '" + written + "' on this instrument with these rules");
            return std::nullopt;
        }
        // Positions are sorted rather than fingerings, so just those kept are copied. The stable
        // sort leaves equal difficulties in the library's order, which decides who survives the
        // cut below.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // The min keeps resize from growing a short list, which would add pairs of cost 0 and
        // index 0 and so repeat the first result.
        ranked.resize(std::min(ranked.size(), static_cast<std::size_t>(options.candidates)));
        for (const auto& [cost, index] : ranked) {
            candidates.chords.push_back(found[static_cast<int>(index)]);
        }
        return candidates;
    }

    Song_plan plan_with(int capo) const {
        Song_plan plan;
        plan.capo = capo;
        plan.key = transposed(key, song_capo + options.transpose - capo);
        plan.names.resize(song.chords.size());
        plan.played.assign(song.chords.size(), -1);

        // The distinct chords as played, in order of first appearance.
        std::vector<Played> played;
        std::vector<std::size_t> chord_of(song.chords.size(), 0);
        std::map<std::string, std::size_t> index_of;
        for (std::size_t m = 0; m < song.chords.size(); ++m) {
            const Chord_mark& mark = song.chords[m];
            const int shift = shift_of(mark, capo);
            // Chords are told apart by their name after the move, so a C moved up 2 semitones and
            // an unmoved D share one entry. The spelling follows the key moved by the same shift.
            const std::string name =
                std::string(trimmed(transpose_chord(mark.written, shift, transposed(key, shift))));
            // A move of whole octaves, 0 included, keeps the song's own spelling, so
            // write_chordpro sees no renaming.
            plan.names[m] = shift % 12 == 0 ? mark.written : name;
            auto [it, added] = index_of.emplace(name, played.size());
            if (added) {
                const int sounding_shift = song_capo + mark.transpose + options.transpose;
                played.push_back(
                    {name,
                     std::string(trimmed(transpose_chord(mark.written, sounding_shift,
                                                         transposed(key, sounding_shift)))),
                     {},
                     std::nullopt});
            }
            played[it->second].marks.push_back(m);
            chord_of[m] = it->second;
        }
        for (Played& chord : played) {
            const Chord_definition* definition = definition_of(chord.name);
            // A definition describes the shape at the written pitch, so it applies when the
            // chord's first mark is not moved at all; even a shift of 12 leads to a search.
            if (definition && shift_of(song.chords[chord.marks.front()], capo) == 0) {
                chord.candidates = defined(*definition, capo, plan);
            }
            if (!chord.candidates) chord.candidates = searched(chord, plan);
        }
        // Problems were gathered one distinct chord at a time, so they are put back in the order
        // of the text.
        std::sort(plan.problems.begin(), plan.problems.end(), [](const auto& a, const auto& b) {
            return std::tie(a.where.line, a.where.column) < std::tie(b.where.line, b.where.column);
        });

        // The song's chords that are played, in order, as a progression of the distinct
        // chords that have fingerings.
        Progression progression;
        std::vector<int> entry_of(played.size(), -1);
        for (std::size_t p = 0; p < played.size(); ++p) {
            if (!played[p].candidates) continue;
            entry_of[p] = static_cast<int>(progression.chords.size());
            // The candidates keep their order, so a choice made by the solver also indexes
            // played[p].candidates->chords.
            progression.chords.push_back(played[p].candidates->chords);
        }
        // Runs parallel to progression.sequence: marks[k] is the song's chord behind entry k.
        // Chords without fingerings are skipped, so in C, unknown, G the movement is charged from
        // C straight to G.
        std::vector<std::size_t> marks;
        for (std::size_t m = 0; m < song.chords.size(); ++m) {
            if (entry_of[chord_of[m]] < 0) continue;
            progression.sequence.push_back(static_cast<std::size_t>(entry_of[chord_of[m]]));
            marks.push_back(m);
        }
        const Progression_plan solved = plan_progression(progression, options.scope);
        plan.exact = solved.exact;
        plan.total = solved.total;
        plan.difficulty = solved.difficulty;
        plan.movement = solved.movement;

        // The planned chords: one per distinct chord and fingering, in order of first
        // appearance.
        std::map<std::pair<std::size_t, int>, int> planned_index;
        for (std::size_t k = 0; k < marks.size(); ++k) {
            const std::size_t m = marks[k];
            const int choice = solved.choice[k];
            const Played& chord = played[chord_of[m]];
            // Keyed by chord and candidate: a chord played with candidates 0, 3, 0 yields two
            // planned chords, with 2 and 1 occurrences. An existing entry is left as it is, and
            // its index is reused.
            auto [it, added] = planned_index.emplace(std::make_pair(chord_of[m], choice),
                                                     static_cast<int>(plan.chords.size()));
            if (added) {
                const GuitarChord& fingering =
                    chord.candidates->chords[static_cast<std::size_t>(choice)];
                plan.chords.push_back({chord.name, chord.sounding, fingering, difficulty(fingering),
                                       chord.candidates->defined, 0});
            }
            ++plan.chords[static_cast<std::size_t>(it->second)].occurrences;
            plan.played[m] = it->second;
        }
        return plan;
    }

    // Held by reference, so the song and the options must outlive the planner; plan_song uses it
    // within a single expression.
    const Song& song;
    const Plan_options& options;
    int song_capo = 0;
    Key key;
};

}  // namespace

Song_plan plan_song(const Song& song, const Plan_options& options) {
    // The instrument is the library's, shared by every thread: no other call may change it
    // between the searches of one plan.
    const std::unique_lock<std::recursive_mutex> lock = library_lock();
    return Planner(song, options).plan();
}

// The reverse of Planner::defined: frets from the nut go back to counts from the capo, then from
// the base fret.
std::string define_directive(const std::string& name, const GuitarChord& chord,
                             Chordpro_form form) {
    const int capo = std::max(0, chord.CapoFret());
    const auto strings = static_cast<std::size_t>(string_count(chord));
    std::vector<int> frets(strings, -1);
    std::vector<int> fingers(strings, 0);
    const std::optional<std::vector<int>> given = record_fingers(chord);
    int lowest = 0;
    int highest = 0;
    for (std::size_t i = 0; i < chord.Notes().size(); ++i) {
        const GuitarChordNote& note = chord.Notes()[i];
        const auto s = static_cast<std::size_t>(note.GuitarString());
        // Also catches a negative string number, which the cast makes huge; the writes below would
        // otherwise leave the vectors.
        if (s >= strings) continue;
        frets[s] = std::max(0, note.Fret() - capo);
        if (given) fingers[s] = (*given)[i];
        if (frets[s] > 0) {
            // 0 means no stopped fret so far. Open strings are kept out, as they would pull the
            // base fret down to 0.
            lowest = lowest == 0 ? frets[s] : std::min(lowest, frets[s]);
            highest = std::max(highest, frets[s]);
        }
    }
    // Frets 5 7 7 6 5 5 have lowest 5 and highest 7, so the base is 5 and they are written 1 3 3 2
    // 1 1. Open and damped strings stay 0 and x whatever the base.
    const int base = highest <= 4 ? 1 : lowest;
    std::string text = "{define: " + name + " base-fret " + std::to_string(base) + " frets";
    for (int fret : frets) {
        text += fret < 0 ? " x" : " " + std::to_string(fret == 0 ? 0 : fret - base + 1);
    }
    if (given && form == Chordpro_form::current) {
        text += " fingers";
        for (std::size_t s = 0; s < strings; ++s) {
            text += " " + std::to_string(frets[s] > 0 ? fingers[s] : 0);
        }
    }
    return text + "}";
}

std::string write_chordpro(const Song& song, const Song_plan& plan, Chordpro_form form) {
    const std::string line_break = line_break_of(song.text);
    // The edits are ranges of song.text as it was read; changing the text along the way would
    // shift the ranges still to come.
    std::vector<Text_edit> edits;
    for (std::size_t m = 0; m < song.chords.size(); ++m) {
        const Chord_mark& mark = song.chords[m];
        const std::string& name = m < plan.names.size() ? plan.names[m] : mark.written;
        if (song.format == Song_format::chord_list) {
            // A chord list needs brackets to become ChordPro, so even an unchanged name is
            // rewritten.
            edits.push_back({mark.begin, mark.end, "[" + name + "]"});
        } else if (name != mark.written) {
            edits.push_back({mark.begin, mark.end, name});
        }
    }
    // The chords now carry every transposition; a {transpose} kept would apply it twice.
    bool transposed_chords = false;
    for (const Chord_mark& mark : song.chords) transposed_chords |= mark.transpose != 0;
    int song_capo = 0;
    const Directive* capo_line = nullptr;
    for (const Directive& directive : song.directives) {
        if (directive.name == "transpose" && transposed_chords) {
            edits.push_back({directive.line_begin, directive.line_end, ""});
        }
        // The first {capo} counts, read with the same atoi and clamp as in Planner's constructor,
        // so that a capo that was kept compares equal below and adds no line.
        if (directive.name == "capo" && !capo_line) {
            capo_line = &directive;
            song_capo = std::clamp(std::atoi(directive.value.c_str()), 0, 24);
        }
    }
    std::string added;
    if (plan.capo != song_capo) {
        const std::string capo =
            form == Chordpro_form::current
                ? "{capo: " + std::to_string(plan.capo) + "}"
                : "{comment: " +
                      std::string(plan.capo == 0 ? "No capo"
                                                 : "Capo " + std::to_string(plan.capo)) +
                      "}";
        if (capo_line) {
            edits.push_back({capo_line->line_begin, capo_line->line_end, capo + line_break});
        } else {
            added += capo + line_break;
        }
    }
    std::vector<std::string> defined;
    for (const Planned_chord& chord : plan.chords) {
        // A chord fixed by the song has its {define} in the text already. Other names are defined
        // once, with their first planned fingering, as a {define} names one fingering.
        if (chord.defined) continue;
        if (std::find(defined.begin(), defined.end(), chord.name) != defined.end()) continue;
        defined.push_back(chord.name);
        added += define_directive(chord.name, chord.fingering, form) + line_break;
    }
    std::size_t at = song.format == Song_format::chord_list ? 0 : song.header_end;
    // Keeps the first added line from being glued to a header that ends without a line break.
    // Testing for '\n' covers "\r\n" too, and at > 0 guards the index.
    if (at > 0 && song.text[at - 1] != '\n' && !added.empty()) added = line_break + added;
    if (!added.empty()) edits.push_back({at, at, added});
    return apply_edits(song.text, std::move(edits));
}

}  // namespace Velmora::songbook
