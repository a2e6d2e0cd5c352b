#include "guitar/chord_evaluator.h"

#include <algorithm>
#include <cstdlib>

#include "guitar/small_sort.h"

namespace Velmora {

namespace {

bool gh_note_fret_gstr_less(const Evaluator_note& a, const Evaluator_note& b) {
    if (a->get_fret() != b->get_fret()) return a->get_fret() < b->get_fret();
    return a->get_gstring() < b->get_gstring();
}

bool gh_note_gstr_less(const Evaluator_note& a, const Evaluator_note& b) {
    return a->get_gstring() < b->get_gstring();
}

}  // namespace

Chord_evaluator::Chord_evaluator(const Guitar_note_handle* gl_notes, int num_notes_val,
                                 int capo_idx_val, const Reach_settings& reach)
    : capo_idx(capo_idx_val),
      playable_if_barre1(reach.playable_if_barre1),
      num_notes(std::clamp(num_notes_val, 0, static_cast<int>(max_num_gstrings))) {
    for (int i = 0; i < num_notes; ++i) {
        notes_by_fret[i] = Evaluator_note(gl_notes[i]);
        notes_by_gstr[i] = Evaluator_note(gl_notes[i]);
    }
    // Both orders are total (one note per string), so any sort gives the same result.
    small_stable_sort(notes_by_fret, notes_by_fret + num_notes, gh_note_fret_gstr_less);
    small_stable_sort(notes_by_gstr, notes_by_gstr + num_notes, gh_note_gstr_less);
    for (int i = 0; i < num_notes; ++i) {
        const int gstr = notes_by_gstr[i]->get_gstring();
        if (gstr >= 0 && gstr < max_num_gstrings) gstring_used[gstr] = true;
    }
    calc_gstrings_info();
    notes_info_ok = calc_notes_info();
}

void Chord_evaluator::calc_gstrings_info() {
    num_open_notes = 0;
    while (num_open_notes < num_notes && notes_by_fret[num_open_notes]->get_fret() == capo_idx) {
        ++num_open_notes;
    }
    int hi = max_num_gstrings - 1;
    while (hi > 0 && !gstring_used[hi]) --hi;
    int lo = 0;
    while (lo < hi && !gstring_used[lo]) ++lo;
    num_silent_gstrings_outside_chord = lo + (max_num_gstrings - 1 - hi);
    int second = lo + 1;
    while (second < hi && !gstring_used[second]) ++second;
    num_silent_gstrings_btw_index_n_thumb = second <= hi ? second - lo - 1 : 0;
    num_silent_gstrings = max_num_gstrings - num_notes;
}

bool Chord_evaluator::calc_notes_info() {
    num_fretted_notes = num_notes - num_open_notes;
    if (!calc_barre_info()) return false;
    return calc_top_pl_fret_notes_info();
}

bool Chord_evaluator::calc_barre_info() {
    has_barre1 = false;
    has_barre0 = false;
    if (num_fretted_notes <= 4) return true;  // four fingers suffice
    calc_barre0_info();
    if (num_notes - barre0_num_notes > 3) calc_barre1_info();
    if (has_barre1 && !playable_if_barre1) return false;
    return test_barre();
}

void Chord_evaluator::calc_barre0_info() {
    const int i = num_open_notes;
    barre0_fret = notes_by_fret[i]->get_fret();
    barre0_gstr = notes_by_fret[i]->get_gstring();
    barre0_num_notes = 0;
    for (int j = i; j < num_notes && notes_by_fret[j]->get_fret() == barre0_fret; ++j) {
        ++barre0_num_notes;
    }
    has_barre0 = barre0_num_notes > 1;
}

void Chord_evaluator::calc_barre1_info() {
    const int n = num_notes;
    barre1_fret = notes_by_fret[n - 1]->get_fret();
    int j = n - 2;
    while (j >= num_open_notes + barre0_num_notes && notes_by_fret[j]->get_fret() == barre1_fret &&
           (n - 1 - j) < 2) {
        --j;
    }
    barre1_first_idx = j + 1;
    barre1_gstr = notes_by_fret[j + 1]->get_gstring();
    barre1_num_notes = n - 1 - j;
    has_barre1 = barre1_num_notes > 1;
}

bool Chord_evaluator::test_barre() const {
    const int n = num_notes;
    if (has_barre0 && !has_barre1 && n - barre0_num_notes > 3) return false;
    if (!has_barre0 && has_barre1 && n - barre1_num_notes > 3) return false;
    if (has_barre0 && has_barre1 && n - barre0_num_notes - barre1_num_notes > 2) return false;
    if (!has_barre0 && !has_barre1) return false;
    // A barre presses every string from its lowest one up, open strings included.
    for (int i = 0; i < n; ++i) {
        const int fret = notes_by_fret[i]->get_fret();
        const int gstr = notes_by_fret[i]->get_gstring();
        if (has_barre0 && gstr > barre0_gstr && fret < barre0_fret) return false;
        if (has_barre1 && gstr > barre1_gstr && fret < barre1_fret) return false;
    }
    return true;
}

void Chord_evaluator::calc_top_pl_fret_notes() {
    for (Evaluator_note& note : top_pl_fret_notes) note.release();
    num_top_pl_fret_notes = 0;
    const int n = num_notes;
    int i = 0;
    while (i < n && notes_by_fret[i]->get_fret() == capo_idx) ++i;
    if (i >= n) return;
    top_pl_fret_notes[num_top_pl_fret_notes++] = notes_by_fret[i];
    i += has_barre0 ? barre0_num_notes : 1;
    if (i >= n) return;
    top_pl_fret_notes[num_top_pl_fret_notes++] = notes_by_fret[i];
    for (int finger = 0; finger < 2; ++finger) {
        ++i;
        if (i >= n) return;
        top_pl_fret_notes[num_top_pl_fret_notes++] = notes_by_fret[i];
        if (has_barre1 && i >= barre1_first_idx) return;
    }
}

bool Chord_evaluator::test_top_pl_fret_notes() const {
    if (num_top_pl_fret_notes < 4) return true;
    const int middle = top_pl_fret_notes[1]->get_fret();
    const int ring = top_pl_fret_notes[2]->get_fret();
    const int little = top_pl_fret_notes[3]->get_fret();
    return ring - middle <= 1 && little - ring <= 1;
}

bool Chord_evaluator::calc_top_pl_fret_notes_info() {
    calc_top_pl_fret_notes();
    if (test_top_pl_fret_notes()) return true;
    if (has_barre0 && has_barre1) return false;
    if (!has_barre0) {
        calc_barre0_info();
        if (has_barre0 && test_barre()) {
            calc_top_pl_fret_notes();
            if (test_top_pl_fret_notes()) return true;
            if (has_barre0 && has_barre1) return false;
        }
    }
    if (!has_barre1) {
        calc_barre1_info();
        if (has_barre1 && test_barre()) {
            calc_top_pl_fret_notes();
            if (test_top_pl_fret_notes()) return true;
        }
    }
    return false;
}

float Chord_evaluator::calc_dist_score() const {
    float score = 0.0f;
    for (int i = 1; i < num_top_pl_fret_notes; ++i) {
        const Guitar_chord_note& a = *top_pl_fret_notes[i - 1];
        const Guitar_chord_note& b = *top_pl_fret_notes[i];
        score += static_cast<float>(2 * std::abs(b.get_fret() - a.get_fret()) +
                                    std::abs(b.get_gstring() - a.get_gstring()));
    }
    return score * 50.0f;
}

bool Chord_evaluator::is_chord_playable() {
    if (!notes_info_ok) return false;
    pl_score = 0.0f;
    if (has_barre0) pl_score += 10000.0f;
    if (has_barre1) pl_score += 50000.0f;
    pl_score += 100.0f * static_cast<float>(num_fretted_notes);
    pl_score += 20.0f * static_cast<float>(num_silent_gstrings - num_silent_gstrings_outside_chord);
    pl_score += calc_dist_score();
    return true;
}

void Chord_evaluator::get_chord_info(Guitar_chord& chord) const {
    if (num_notes > 0) {
        chord.start_fret = notes_by_fret[0]->get_fret();
        chord.end_fret = notes_by_fret[num_notes - 1]->get_fret();
    }
    chord.barre0_fret = has_barre0 ? barre0_fret : 0;
    chord.barre0_gstr = has_barre0 ? barre0_gstr : 0;
    chord.barre1_fret = has_barre1 ? barre1_fret : 0;
    chord.barre1_gstr = has_barre1 ? barre1_gstr : 0;
    chord.num_notes = num_notes;
    chord.num_silent_gstrings = num_silent_gstrings;
    chord.num_silent_gstrings_btw_index_n_thumb = num_silent_gstrings_btw_index_n_thumb;
    chord.num_silent_gstrings_outside_chord = num_silent_gstrings_outside_chord;
    chord.pl_score = pl_score;
}

}  // namespace Velmora
