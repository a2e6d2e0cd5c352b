#include "song_plan.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <tuple>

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
    std::vector<double> difficulties;
    bool defined = false;
};

// One written form of the song's chords: the marks that write it alike, in one {transpose}.
struct Source {
    std::string written;   // as in the text
    std::string resolved;  // a bass change with its chord: "/D" after C is "C/D"
    int transpose = 0;
    bool bass_change = false;
    std::size_t first_mark = 0;
};

// One distinct chord as played at a capo.
struct Played {
    std::string name;
    std::string sounding;
    std::size_t first_mark = 0;
    std::optional<Candidates> candidates;
    std::string failure;   // why it has no candidates
    bool unknown = false;  // no chord at all, rather than one without a fingering
    bool seventh = false;
    bool jazz_seventh = false;  // a seventh other than the dominant one
};

// The chord type part of a resolved chord, without its bass: the chord a bass change keeps.
std::string without_bass(const std::string& written) {
    const std::optional<Chord_parts> parts = split_chord(written);
    if (!parts || parts->bass < 0) return written;
    return std::string(trimmed(std::string_view(written).substr(0, parts->suffix_end)));
}

bool is_open_chord(const GuitarChord& chord) {
    const int capo = std::max(0, chord.CapoFret());
    bool open = false;
    for (const GuitarChordNote& note : chord.Notes()) {
        if (note.Fret() <= capo) open = true;
        if (note.Fret() > capo + 3) return false;
    }
    return open;
}

// Root in the bass, a third and a seventh above it, nothing else, no open string.
bool is_shell(const GuitarChord& chord) {
    const std::vector<GuitarChordNote>& notes = chord.Notes();
    if (notes.size() != 3) return false;
    const int capo = std::max(0, chord.CapoFret());
    const GuitarChordNote* bass = &notes[0];
    for (const GuitarChordNote& note : notes) {
        if (note.Fret() <= capo) return false;
        if (note.Pitch() < bass->Pitch()) bass = &note;
    }
    if (!bass->IsRoot()) return false;
    bool third = false;
    bool seventh = false;
    for (const GuitarChordNote& note : notes) {
        if (&note == bass) continue;
        const int interval = ((note.Pitch() - bass->Pitch()) % 12 + 12) % 12;
        third = third || interval == 3 || interval == 4;
        seventh = seventh || interval == 9 || interval == 10 || interval == 11;
    }
    return third && seventh;
}

class Planner {
  public:
    Planner(const Song& song_val, const Plan_options& options_val)
        : song(song_val), options(options_val) {
        song_capo = 0;
        if (const std::optional<std::string> capo = song.directive("capo")) {
            song_capo = std::clamp(std::atoi(capo->c_str()), 0, 24);
        }
        candidate_count = std::clamp(options.candidates, 1, 255);
        std::optional<Key> read;
        if (const std::optional<std::string> value = song.directive("key")) read = read_key(*value);
        if (read) {
            key = *read;
        } else if (!song.chords.empty()) {
            key = key_of_chord(in_letters(song.chords.front().written));
        } else {
            key.tonic_name = "C";
        }
        read_sources();
    }

    Song_plan plan() {
        std::vector<int> capos;
        if (options.auto_capo) {
            for (int capo = 0; capo <= highest_auto_capo; ++capo) capos.push_back(capo);
        } else {
            capos.push_back(options.capo.value_or(song_capo));
        }
        // Fewest chords left without a fingering first; then the cost, a capo taken only
        // when it saves a tenth of it: open shapes as easy need no capo.
        const auto weighed = [](const Song_plan& plan) {
            return plan.total * (plan.capo > 0 ? 1.0 + capo_margin : 1.0);
        };
        // Only the best plan so far is kept: each holds a name per chord of the song.
        std::optional<Song_plan> best;
        std::vector<Capo_trial> trials;
        for (int capo : capos) {
            if (!set_instrument(options.instrument, capo)) {
                if (!options.auto_capo) {
                    throw Plan_error("capo " + std::to_string(capo) +
                                     " is refused: the capo must lie on a fret below the last one");
                }
                trials.push_back({capo, false, 0, 0});
                continue;
            }
            Song_plan plan = plan_with(capo);
            trials.push_back({capo, true, plan.total, plan.unfingered});
            if (!best ||
                (plan.unfingered != best->unfingered ? plan.unfingered < best->unfingered
                                                     : weighed(plan) < weighed(*best) - 1e-9)) {
                best = std::move(plan);
            }
        }
        if (!best)
            throw Plan_error("the instrument takes no capo from 0 to " +
                             std::to_string(highest_auto_capo));
        Song_plan chosen = std::move(*best);
        chosen.trials = trials;
        chosen.transpose = options.transpose;
        if (options.auto_capo) chosen.why = why(chosen);
        return chosen;
    }

  private:
    void read_sources() {
        std::map<std::tuple<std::string, std::string, int>, std::size_t> index_of;
        source_of.assign(song.chords.size(), no_source);
        std::string before;  // the last chord, for a bass change
        for (std::size_t m = 0; m < song.chords.size(); ++m) {
            const Chord_mark& mark = song.chords[m];
            std::string resolved(trimmed(mark.written));
            if (mark.bass_change) {
                if (before.empty()) {
                    lone_bass_changes.push_back(m);
                    continue;
                }
                resolved = before + resolved;
            } else {
                // After a text that is no chord, a bass change has no chord to keep.
                before = split_chord(resolved) ? without_bass(resolved) : std::string();
            }
            auto [it, added] = index_of.emplace(
                std::make_tuple(mark.written, resolved, mark.transpose), sources.size());
            if (added) {
                sources.push_back({mark.written, resolved, mark.transpose, mark.bass_change, m});
            }
            source_of[m] = it->second;
        }
    }

    // Semitones a written chord moves when played at `capo`.
    int shift_of(int transpose, int capo) const {
        return song_capo + transpose + options.transpose - capo;
    }

    std::string why(const Song_plan& plan) const {
        std::vector<std::string> names;
        for (const Planned_chord& chord : plan.chords) {
            const std::string name = display_name(chord.name);
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        std::string text =
            capo_text(plan.capo) + ": " + listing(names) + " shapes (cost " + decimal(plan.total);
        const Capo_trial* next = nullptr;
        std::vector<std::string> faulty;
        for (const Capo_trial& trial : plan.trials) {
            if (!trial.playable || trial.capo == plan.capo) continue;
            if (trial.unfingered > plan.unfingered) {
                faulty.push_back(std::to_string(trial.capo));
                continue;
            }
            if (!next || trial.cost < next->cost - 1e-9) next = &trial;
        }
        if (next) {
            text += "; next best " + capo_text(next->capo) + ": " + decimal(next->cost);
            if (plan.capo == 0 && next->cost < plan.total) {
                text += ", too little saved for a capo";
            }
        }
        if (!faulty.empty()) {
            text += std::string("; ") + (faulty.size() == 1 ? "capo " : "capos ") +
                    listing(faulty) + " would leave a chord without a fingering";
        }
        if (plan.unfingered > 0) {
            text += std::string("; ") + (options.auto_capo ? "under every capo " : "") +
                    std::to_string(plan.unfingered) +
                    (plan.unfingered == 1 ? " chord has" : " chords have") + " no fingering";
        }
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
            frets.push_back(fret <= 0 ? fret : fret + definition.base_fret - 1 + capo);
            if (fret == 0) frets.back() = capo;
        }
        std::optional<std::u16string> error;
        std::optional<GuitarChord> chord = ChordFinder::ConstructChord(notation_of(frets), error);
        if (!chord) {
            plan.problems.push_back({definition.where, "define of '" + definition.name +
                                                           "' does not fit the instrument: " +
                                                           to_utf8(error.value_or(u""))});
            return std::nullopt;
        }
        Candidates candidates;
        candidates.defined = true;
        candidates.chords.push_back(*chord);
        candidates.difficulties.push_back(difficulty(*chord));
        return candidates;
    }

    // The search's fingerings of `text`, or none with `played.failure` set.
    std::optional<std::vector<GuitarChord>> search(const std::u16string& text,
                                                   Played& played) const {
        ChordFinder finder;
        try {
            if (options.rules) {
                finder.DoSavedSearch(text, options.rules);
            } else {
                finder.ChordSpec(text);
                finder.Search();
            }
        } catch (const InvalidChordSpecException& failure) {
            played.failure = to_utf8(failure.Message());
            played.unknown = true;
            return std::nullopt;
        }
        // Jazz harmony: a seventh that is not a dominant one (maj7, m7, m7b5, dim7, 7sus4).
        // Dominants alone, extended or not (A7 D9 E7), are a blues, played on open chords.
        const std::vector<int>& degrees = finder.ChordNoteDegrees();
        const std::vector<NoteClassChoice>& classes = finder.ChordNoteClasses();
        played.seventh = std::find(degrees.begin(), degrees.end(), 7) != degrees.end();
        played.jazz_seventh = false;
        if (played.seventh && classes.size() == degrees.size() + 1) {
            // The interval of a degree above the root, -1 when the chord lacks it.
            const auto above_root = [&](int degree) {
                const auto at = [&](int d) {
                    return static_cast<std::size_t>(std::find(degrees.begin(), degrees.end(), d) -
                                                    degrees.begin());
                };
                if (at(1) >= degrees.size() || at(degree) >= degrees.size()) return -1;
                const int interval = static_cast<int>(classes[at(degree) + 1]) -
                                     static_cast<int>(classes[at(1) + 1]);
                return (interval % 12 + 12) % 12;
            };
            played.jazz_seventh = above_root(3) != 4 || above_root(7) != 10;
        }
        const ObservableCollection<GuitarChord>& found = finder.SearchResults();
        return std::vector<GuitarChord>(found.begin(), found.end());
    }

    // The easiest fingerings, as the natural order ranks them, without a thinner shape in
    // the first position than an open chord ranked before it: a player keeps the full open
    // chord (E as 022100, not xx2100) whatever it saves in movement.
    void searched(Played& played) const {
        std::string error;
        // The guitar carries the capo, so the search asks for the chord heard; its
        // fingerings, read from the capo, are the shapes named.
        const std::optional<std::u16string> text = chord_for_search(played.sounding, error);
        if (!text) {
            played.failure = error;
            played.unknown = true;
            return;
        }
        std::optional<std::vector<GuitarChord>> found = search(*text, played);
        if (!found) return;
        if (found->empty()) {
            played.failure = "no fingering on this instrument with these rules";
            return;
        }
        std::vector<std::pair<double, std::size_t>> ranked;
        for (std::size_t i = 0; i < found->size(); ++i) {
            ranked.emplace_back(difficulty((*found)[i]), i);
        }
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        Candidates candidates;
        std::size_t fullest_open = 0;  // strings of the fullest open chord ranked so far
        for (const auto& [cost, index] : ranked) {
            if (candidates.chords.size() >= static_cast<std::size_t>(candidate_count)) break;
            const GuitarChord& chord = (*found)[index];
            const std::size_t strings = chord.Notes().size();
            if (stopped_range(chord).second <= 4 && strings < fullest_open) continue;
            if (is_open_chord(chord)) fullest_open = std::max(fullest_open, strings);
            candidates.chords.push_back(chord);
            candidates.difficulties.push_back(cost);
        }
        played.candidates = std::move(candidates);
    }

    // Where the progression is jazz, the shells of each chord join its candidates.
    void add_shells(Played& played) const {
        std::string error;
        const std::optional<std::u16string> text = chord_for_search(played.sounding, error);
        if (!text || !played.candidates || played.candidates->defined) return;
        // Three sounding strings for this search only, whatever leaves it.
        struct Three_strings {
            ChordFinder finder;
            int fewest = finder.MinSoundingStrings();
            Three_strings() { finder.MinSoundingStrings(3); }
            ~Three_strings() { finder.MinSoundingStrings(fewest); }
        };
        std::optional<std::vector<GuitarChord>> found;
        {
            const Three_strings three;
            Played probe;
            found = search(*text, probe);
        }
        if (!found) return;
        Candidates& candidates = *played.candidates;
        std::vector<std::pair<double, GuitarChord>> shells;
        for (const GuitarChord& chord : *found) {
            // Shells are judged on their own terms: in jazz they are the first shapes, not
            // thinner ones.
            if (is_shell(chord)) shells.emplace_back(shell_difficulty(chord), chord);
        }
        std::stable_sort(shells.begin(), shells.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // A few shells, in place of the hardest full shapes when the list is full.
        const std::size_t room = std::min<std::size_t>(shells.size(), 6);
        const auto size = static_cast<std::size_t>(candidate_count);
        if (candidates.chords.size() + room > size) {
            const std::size_t keep = size > room ? size - room : 1;
            if (candidates.chords.size() > keep) {
                candidates.chords.erase(candidates.chords.begin() + static_cast<long>(keep),
                                        candidates.chords.end());
                candidates.difficulties.resize(keep);
            }
        }
        for (std::size_t i = 0; i < room && candidates.chords.size() < size; ++i) {
            candidates.chords.push_back(shells[i].second);
            candidates.difficulties.push_back(shells[i].first);
        }
    }

    Song_plan plan_with(int capo) const {
        Song_plan plan;
        plan.capo = capo;
        plan.key = transposed(key, song_capo + options.transpose - capo);
        plan.names.resize(song.chords.size());
        plan.played.assign(song.chords.size(), -1);
        for (std::size_t m = 0; m < song.chords.size(); ++m) plan.names[m] = song.chords[m].written;

        // The distinct chords as played, in order of first appearance.
        std::vector<Played> played;
        std::vector<int> played_of_source(sources.size(), -1);
        std::map<std::string, std::size_t> index_of;
        std::vector<std::string> source_names(sources.size());
        for (std::size_t s = 0; s < sources.size(); ++s) {
            const Source& source = sources[s];
            const int shift = shift_of(source.transpose, capo);
            const Key moved = transposed(key, shift);
            const std::string name(trimmed(transpose_chord(source.resolved, shift, moved)));
            source_names[s] =
                shift % 12 == 0 ? source.written : transpose_chord(source.written, shift, moved);
            auto [it, added] = index_of.emplace(name, played.size());
            if (added) {
                if (played.size() >= most_distinct_chords) {
                    index_of.erase(it);
                    continue;
                }
                const int sounding_shift = song_capo + source.transpose + options.transpose;
                Played chord;
                chord.name = name;
                chord.sounding = std::string(trimmed(transpose_chord(
                    source.resolved, sounding_shift, transposed(key, sounding_shift))));
                chord.first_mark = source.first_mark;
                played.push_back(std::move(chord));
            }
            played_of_source[s] = static_cast<int>(it->second);
        }
        bool jazz = played.size() >= 2;
        bool jazz_colour = false;
        for (Played& chord : played) {
            const Chord_definition* definition = definition_of(chord.name);
            const Chord_mark& mark = song.chords[chord.first_mark];
            if (definition && shift_of(mark.transpose, capo) == 0) {
                chord.candidates = defined(*definition, capo, plan);
            }
            if (!chord.candidates) searched(chord);
            if (chord.candidates && !chord.candidates->defined) {
                jazz = jazz && chord.seventh;
                jazz_colour = jazz_colour || chord.jazz_seventh;
            }
        }
        if (jazz && jazz_colour) {
            for (Played& chord : played) add_shells(chord);
        }

        // The song's chords that are played, in order, as a progression of the distinct
        // chords that have fingerings.
        Progression progression;
        std::vector<int> entry_of(played.size(), -1);
        for (std::size_t p = 0; p < played.size(); ++p) {
            if (!played[p].candidates) {
                plan.unfingered += !played[p].unknown;
                continue;
            }
            entry_of[p] = static_cast<int>(progression.chords.size());
            progression.chords.push_back(played[p].candidates->chords);
            progression.difficulties.push_back(played[p].candidates->difficulties);
        }
        // Said first, so that the bound on the problems listed never hides it.
        std::size_t left_out = 0;
        for (std::size_t s : source_of) left_out += s != no_source && played_of_source[s] < 0;
        if (left_out > 0) {
            problem(plan, song.chords.front().where,
                    std::to_string(left_out) + " chords left out: more than " +
                        std::to_string(most_distinct_chords) + " distinct chords");
        }
        std::vector<std::size_t> marks;
        for (std::size_t m = 0; m < song.chords.size(); ++m) {
            const std::size_t s = source_of[m];
            if (s == no_source || played_of_source[s] < 0) continue;
            const int p = played_of_source[s];
            const Played& chord = played[static_cast<std::size_t>(p)];
            if (!chord.candidates) {
                // A chord the search knows is renamed with the others; a text that is no
                // chord stays as written.
                if (!chord.unknown) plan.names[m] = source_names[s];
                const std::string& written = song.chords[m].written;
                problem(plan, song.chords[m].where,
                        chord.unknown ? "unknown chord '" + written + "': " + chord.failure
                                      : "no fingering of '" + written + "'" +
                                            (chord.name != written ? " (played " + chord.name + ")"
                                                                   : std::string()) +
                                            ": " + chord.failure);
                continue;
            }
            plan.names[m] = source_names[s];
            progression.sequence.push_back(
                static_cast<std::size_t>(entry_of[static_cast<std::size_t>(p)]));
            marks.push_back(m);
        }
        for (std::size_t m : lone_bass_changes) {
            problem(plan, song.chords[m].where,
                    "bass change '" + song.chords[m].written + "' follows no chord");
        }
        if (plan.problems.size() > most_problems) {
            const std::size_t more = plan.problems.size() - most_problems;
            plan.problems.resize(most_problems);
            plan.problems.push_back(
                {plan.problems.back().where, "and " + std::to_string(more) + " more problems"});
        }
        std::stable_sort(plan.problems.begin(), plan.problems.end(),
                         [](const auto& a, const auto& b) {
                             return std::tie(a.where.line, a.where.column) <
                                    std::tie(b.where.line, b.where.column);
                         });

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
            const auto p = static_cast<std::size_t>(played_of_source[source_of[m]]);
            const Played& chord = played[p];
            auto [it, added] = planned_index.emplace(std::make_pair(p, choice),
                                                     static_cast<int>(plan.chords.size()));
            if (added) {
                const auto c = static_cast<std::size_t>(choice);
                plan.chords.push_back({chord.name, chord.sounding, chord.candidates->chords[c],
                                       chord.candidates->difficulties[c], chord.candidates->defined,
                                       0});
            }
            ++plan.chords[static_cast<std::size_t>(it->second)].occurrences;
            plan.played[m] = it->second;
        }
        return plan;
    }

    static void problem(Song_plan& plan, Text_position where, std::string reason) {
        // Past the bound only the count matters; the strings need not be built.
        if (plan.problems.size() <= most_problems) {
            plan.problems.push_back({where, std::move(reason)});
        } else {
            plan.problems.push_back({where, {}});
        }
    }

    static constexpr std::size_t no_source = static_cast<std::size_t>(-1);

    const Song& song;
    const Plan_options& options;
    int song_capo = 0;
    int candidate_count = default_candidates;
    Key key;
    std::vector<Source> sources;
    std::vector<std::size_t> source_of;  // per mark
    std::vector<std::size_t> lone_bass_changes;
};

}  // namespace

Song_plan plan_song(const Song& song, const Plan_options& options) {
    // The instrument is the library's, shared by every thread: no other call may change it
    // between the searches of one plan.
    const auto lock = library_lock();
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
    std::vector<Text_edit> edits;
    for (std::size_t m = 0; m < song.chords.size(); ++m) {
        const Chord_mark& mark = song.chords[m];
        const std::string& name = m < plan.names.size() ? plan.names[m] : mark.written;
        if (mark.place == Mark_place::list) {
            // A word that would close its own bracket stays a word of the text.
            if (name.find(']') == std::string::npos) {
                edits.push_back({mark.begin, mark.end, "[" + name + "]"});
            }
        } else if (name != mark.written) {
            edits.push_back({mark.begin, mark.end, name});
        }
    }
    // The chords now carry every transposition; a {transpose} kept would apply it twice.
    bool transposed_chords = false;
    for (const Chord_mark& mark : song.chords) transposed_chords |= mark.transpose != 0;
    int song_capo = 0;
    const Directive* capo_line = nullptr;
    // The key moves with the chords: by the transposition asked and the song's own {transpose}
    // that the chords now carry (the one its first chord is read under).
    const int key_shift =
        plan.transpose + (song.chords.empty() ? 0 : song.chords.front().transpose);
    for (const Directive& directive : song.directives) {
        if (directive.name == "transpose" && transposed_chords) {
            edits.push_back({directive.line_begin, directive.line_end, ""});
        }
        if (directive.name == "key" && key_shift % 12 != 0) {
            if (const std::optional<Key> key = read_key(directive.value)) {
                const Key moved = transposed(*key, key_shift);
                const std::string value = directive.value;
                const bool solfege = split_chord(value).has_value() && split_chord(value)->solfege;
                const std::string tonic =
                    solfege ? in_solfege(moved.tonic_name, value.find("Ti") != std::string::npos)
                            : moved.tonic_name;
                const std::string_view line(song.text.data() + directive.line_begin,
                                            directive.line_end - directive.line_begin);
                const std::size_t name_end = line.find_first_of(": \t", line.find('{') + 1);
                const std::size_t at =
                    name_end == std::string_view::npos ? name_end : line.find(value, name_end);
                if (at != std::string_view::npos) {
                    const std::size_t begin = directive.line_begin + at;
                    edits.push_back(
                        {begin, begin + value.size(), tonic + (moved.minor ? "m" : "")});
                }
            }
        }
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
        if (chord.defined) continue;
        if (std::find(defined.begin(), defined.end(), chord.name) != defined.end()) continue;
        defined.push_back(chord.name);
        added += define_directive(chord.name, chord.fingering, form) + line_break;
    }
    // After the opening directives, or at the start of a chord list (past a byte order mark).
    const std::size_t at = song.header_end;
    const bool line_start = at == 0 || song.text[at - 1] == '\n' ||
                            (at == 3 && song.text.compare(0, 3, "\xEF\xBB\xBF") == 0);
    if (!line_start && !added.empty()) added = line_break + added;
    if (!added.empty()) edits.push_back({at, at, added});
    return apply_edits(song.text, std::move(edits));
}

}  // namespace Velmora::songbook
