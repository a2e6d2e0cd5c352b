// The process-wide objects every finder shares, and loading of the catalogue.
#pragma once

namespace Velmora {

// Reads the catalogue the first time the library is needed. A failed read throws the
// catalogue's message text (a bare text such as "expected <"), leaves nothing half-built
// and is tried again by the next call.
void ensure_library_loaded();

// True once the catalogue has been read.
bool is_library_loaded();

}  // namespace Velmora
