// How the command refuses typed input it cannot take.
#pragma once

#include <optional>
#include <string>

#include "TavriloShared.h"

namespace Velmora::cli {

// The library's message for a refused fingering, whose quote of the rest of the text is cut
// like any other echo of the input (escaped for a message line when `escape`).
std::u16string refusal_text(const std::u16string& message, bool escape);

// The library's refusal of a fret out of range, for `typed`, naming the fret, its string and
// the last fret of the instrument in force; any other message as it is.
std::u16string fret_range_text(const std::u16string& message, const std::u16string& typed);

// Why a typed fingering cannot sound under the capo in force, or none. Frets count from the
// nut under a capo too, as search results print them: a fret below the capo lies under it,
// and one at the capo is the open string under it.
std::optional<std::u16string> below_capo(const GuitarChord& chord);

}  // namespace Velmora::cli
