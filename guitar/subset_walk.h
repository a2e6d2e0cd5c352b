// The enumeration searches use: every string subset walked at once, window by window, each
// string either sounding a candidate or staying silent, so that the choices of the upper
// strings are made once for every subset that holds them; the rules a search's notes decide
// are applied in the walk, and the fingerings come out in the order of the subset tables.
#pragma once

#include <vector>

#include "guitar/chord_list.h"
#include "guitar/walk_rules.h"
#include "theory/chord_shape.h"
#include "theory/counted_handle.h"

namespace Velmora {

class Guitar;

// Every fingering of the chord on `guitar`, in the fixed enumeration order; destroys what
// `res` held first, and keeps `chord_shape` in it for the fingerings. The guitar's reach may admit
// fewer strings (their subsets come after all the larger ones), unisons, and open strings outside
// the span (found after the ordinary windows of each subset). Under `rules`, only the
// fingerings the rules may pass, in the same order.
void get_all_chords(const Guitar& guitar, int root_note,
                    const Counted_handle<Chord_shape>& chord_shape, Guitar_chord_list& res,
                    const Walk_rules& rules = Walk_rules());

// The degrees of `chord_shape` (stored degrees, in formula order) that no fingering on
// `guitar` sounds with all the others: leaving any one of them out alone lets the
// enumeration find fingerings. Empty when the chord has fingerings, when only its root or
// more than one degree stand in the way, or for a chord type other than the catalogue's.
std::vector<int> get_degrees_no_shape_holds(const Guitar& guitar, int root_note,
                                            const Counted_handle<Chord_shape>& chord_shape);

}  // namespace Velmora
