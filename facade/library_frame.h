// The process-wide objects every finder shares, and loading of the catalogue.
#pragma once

#include <string>

namespace Velmora {

// Reads the catalogue the first time the library is needed. A failed read throws the
// catalogue's message text with where the reader stopped (a bare text such as "line 1,
// column 1: expected <"), leaves nothing half-built and is tried again by the next call.
void ensure_library_loaded();

// ensure_library_loaded for the facade: a failed read raises LibraryLoadException with the
// catalogue's message and path.
void require_library();

// The absolute path of chord_types.xml, in the folder of the library's module file.
std::string catalogue_path();

// True once the catalogue has been read.
bool is_library_loaded();

}  // namespace Velmora
