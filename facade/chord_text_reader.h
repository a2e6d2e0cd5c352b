// Library-internal: the reader behind ChordFinder::ReadChordText, once the catalogue is in.
#pragma once

#include <string>

#include "tavrilo/chord_text.h"

namespace Velmora {

ChordTextReading read_chord_text(const std::u16string& typed);

}  // namespace Velmora
