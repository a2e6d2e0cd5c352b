// The names of typed fingerings (--name): the chords their notes play, best first.
#pragma once

#include <string>
#include <vector>

#include "TavriloShared.h"
#include "json.h"
#include "text_diagram.h"

namespace Velmora::cli {

// Spells the fingering's notes as its best name reads them (the third of E as G♯, not A♭);
// unchanged when no chord type fits.
void spell_as_named(GuitarChord& chord, const std::vector<ChordName>& names);

// A typed fingering drawn under the best of its `names` (none when no chord type of the
// catalogue fits it), with that chord's type and formula.
render::Chart named_chart(const GuitarChord& chord, const std::vector<ChordName>& names);

// "names": [{"chord", "root", "bass", "name", "formula", "missing"}, ...] as a member of the
// object being written; "bass" is null for a root in the bass.
void write_names_member(Json_writer& json, const std::vector<ChordName>& names);

// The fingering's diagram headed by its best name, then one line per name: chord text,
// chord type name, formula and the optional degrees that do not sound.
std::u16string name_listing(const GuitarChord& chord, const std::vector<ChordName>& names,
                            const render::Text_options& options);

}  // namespace Velmora::cli
