// How far the fingering model reaches: the shapes players use that the model leaves out by
// default. Every setting is off by default, and then every list stays exactly as the model
// makes it; a host (or an instrument preset) switches on what its players need.
#pragma once

namespace Velmora {

struct Reach_settings {
    // A fingering that needs a second finger laid across the two highest notes (C6 as
    // x35555) is playable, subject to the same barre test as the main barre.
    bool playable_if_barre1 = false;

    friend bool operator==(const Reach_settings&, const Reach_settings&) = default;
};

}  // namespace Velmora
