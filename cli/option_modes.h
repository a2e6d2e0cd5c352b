// Which modes each option applies to. An option given in a mode it does not apply to is a
// usage error, where it would otherwise be ignored without a word.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace Velmora::cli {

// Throws Usage_error for the first of `given` (option names as typed, "--capo") that does
// not apply to `mode`. Help and version read no other option and refuse none.
void check_options_apply(Mode mode, const std::vector<std::string>& given);

}  // namespace Velmora::cli
