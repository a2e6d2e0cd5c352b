// The walk of one string subset at a time: the windows of the hand span up the neck, each
// walked as an odometer over the subset's strings, then its open strings outside the span.
// Production searches use the subset walk, which finds the same list at once; this one is
// the oracle the tests compare it with, and still serves Guitar::get_chords, the walk of one
// subset or one window.
#pragma once

#include "guitar/chord_list.h"
#include "theory/chord_shape.h"
#include "theory/counted_handle.h"

namespace Velmora {

class Guitar;

// The same list walked subset by subset in the order of the subset tables, each subset's
// ordinary windows and then its open strings outside the span: the plain form of what
// get_all_chords finds at once.
void get_all_chords_by_subset(const Guitar& guitar, int root_note,
                              const Counted_handle<Chord_shape>& chord_shape,
                              Guitar_chord_list& res);

// Advances the odometer over the strings `idxs` (the first turning fastest); false once
// every combination has been visited.
bool get_next_vector(const int* start_vec, const int* end_vec, int* cur_vec, const int* idxs,
                     int num_idxs);

}  // namespace Velmora
