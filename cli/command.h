// What the command prints for a chord search or a typed fingering, for the serve subcommand, whose
// API answers with the command's own JSON.
#pragma once

#include <functional>
#include <string>

#include "TavriloShared.h"
#include "json.h"
#include "options.h"

namespace Velmora::cli {

// The --instrument list --json object of one instrument.
std::string instrument_json(const InstrumentInfo& info, bool ascii);

// The --types --json object of one chord type.
std::string chord_type_json(const ChordTypeInfo& type, bool ascii);

// The --json object of one chord, searched on the instrument the options give (options
// not given keep the library's current values); `found` says whether the library read the
// chord, else the object holds the chord and the library's message. `pictures`: each
// fingering with its diagram as an SVG document ("svg"), drawn as the options say.
std::string chord_search_json(const Options& options, const std::string& chord, bool pictures,
                              bool& found);

// The same in two steps: the search now, and the call returned writes its object later. The
// records are copies and the writing takes the library's lock only in its own calls, so it
// may run on another thread once the lock is released.
std::function<std::string()> chord_search(const Options& options, const std::string& chord,
                                          bool pictures, bool& found);

// The --parse or --name object (after the mode in `options`) of one typed fingering.
std::string fingering_search_json(const Options& options, const std::string& fingering,
                                  bool pictures, bool& found);

// The --parse --svg - sheet of the typed fingerings in `options.inputs`; `refusal` gets the
// first refused fingering's message as the command reports it, and the sheet holds the rest.
std::string fingering_sheet_svg(const Options& options, std::string& refusal);

}  // namespace Velmora::cli
