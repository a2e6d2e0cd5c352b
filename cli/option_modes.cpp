#include "option_modes.h"

#include <string_view>

namespace Velmora::cli {

namespace {

constexpr unsigned in(Mode mode) {
    return 1u << static_cast<unsigned>(mode);
}

// Every option that does not apply to every mode has a row; a new mode adds itself to the
// rows of the options it takes, a new option adds a row. The reach changes what a search
// finds, while a typed fingering is read as it is.
constexpr unsigned searching = in(Mode::chords);
constexpr unsigned on_the_instrument = in(Mode::chords) | in(Mode::parse) | in(Mode::name);
constexpr unsigned printing =
    in(Mode::chords) | in(Mode::parse) | in(Mode::name) | in(Mode::types) | in(Mode::instruments);
constexpr unsigned drawing = in(Mode::chords) | in(Mode::parse) | in(Mode::name);
constexpr unsigned sheets = in(Mode::chords) | in(Mode::parse);
constexpr unsigned serving = in(Mode::serve);

struct Scope {
    std::string_view option;
    unsigned modes;
};

constexpr Scope scopes[] = {
    {"--ascii", printing},
    {"--json", printing},
    {"--limit", searching},
    {"--order", searching},
    {"--rule", searching},
    {"--no-rules", searching},
    {"--tuning", on_the_instrument},
    {"--frets", on_the_instrument},
    {"--capo", on_the_instrument},
    {"--span", on_the_instrument},
    {"--instrument", on_the_instrument | in(Mode::instruments)},
    {"--svg", sheets},
    {"--left-handed", drawing},
    {"--labels", drawing},
    {"--no-fingers", drawing},
    {"--second-barre", searching},
    {"--min-strings", searching},
    {"--unisons", searching},
    {"--open-outside-span", searching},
    {"--rootless", searching},
    {"--close", searching},
    {"--seconds", searching},
    {"--reach", searching},
    {"--no-reach", searching},
    {"--host", serving},
    {"--port", serving},
};

std::string mode_name(Mode mode) {
    switch (mode) {
        case Mode::parse:
            return "--parse";
        case Mode::types:
            return "--types";
        case Mode::name:
            return "--name";
        case Mode::instruments:
            return "--instrument list";
        case Mode::serve:
            return "serve";
        default:
            return "a chord search";
    }
}

}  // namespace

void check_options_apply(Mode mode, const std::vector<std::string>& given) {
    if (mode == Mode::help || mode == Mode::version) return;
    for (const std::string& option : given) {
        for (const Scope& scope : scopes) {
            if (scope.option == option && (scope.modes & in(mode)) == 0) {
                throw Usage_error(option + " does not apply to " + mode_name(mode));
            }
        }
    }
}

}  // namespace Velmora::cli
