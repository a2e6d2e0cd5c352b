/*
 * Copies the picture settings out of Options; text_options builds on diagram_options, so both
 * carry the same labels, mirroring and fingers.
 */
#include "picture_options.h"

#include "text.h"

namespace Velmora::cli {

render::Diagram_options diagram_options(const Options& options) {
    render::Diagram_options diagram;
    diagram.labels = options.labels;
    diagram.left_handed = options.left_handed;
    diagram.fingers = options.fingers;
    return diagram;
}

render::Text_options text_options(const Options& options, int width) {
    render::Text_options text;
    // Assigns just the inherited part, so a field added in diagram_options arrives here too.
    static_cast<render::Diagram_options&>(text) = diagram_options(options);
    text.ascii = options.ascii;
    text.to_ascii = to_ascii;
    text.width = width;
    return text;
}

}  // namespace Velmora::cli
