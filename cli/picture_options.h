// What the command's options ask of the pictures: labels, mirroring, fingers, the terminal's
// width and character set. Shared by chord searches, typed fingerings and songs.
#pragma once

#include "options.h"
#include "text_diagram.h"

namespace Velmora::cli {

render::Diagram_options diagram_options(const Options& options);

// The diagram options, drawn for a terminal `width` columns wide.
render::Text_options text_options(const Options& options, int width);

}  // namespace Velmora::cli
