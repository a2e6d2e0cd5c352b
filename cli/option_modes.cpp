/*
 * Refuses an option given in a mode its table row does not list, by testing the mode's bit in the
 * row's mask and naming both in the error.
 */
#include "option_modes.h"

#include "option_table.h"

namespace Velmora::cli {

namespace {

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
        // Only Mode::chords gets here from check_options_apply, as help and version return before
        // it.
        default:
            return "a chord search";
    }
}

}  // namespace

void check_options_apply(Mode mode, const std::vector<std::string>& given) {
    if (mode == Mode::help || mode == Mode::version) return;
    for (const std::string& name : given) {
        const Option_row* option = find_option(name);
        if (option && (option->modes & in(mode)) == 0) {
            throw Usage_error(name + " does not apply to " + mode_name(mode));
        }
    }
}

}  // namespace Velmora::cli
