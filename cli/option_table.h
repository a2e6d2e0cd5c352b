// The command's options as one table: each option's name, whether it takes a value, the
// modes it applies to, where else it is read (a server request, a song) and its help. The
// command line, the help's option list, the mode checks, the server's parameters and the
// song's options are all read from it, so an option is added in one place.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "options.h"

namespace Velmora::cli {

constexpr unsigned in(Mode mode) {
    return 1u << static_cast<unsigned>(mode);
}

// The options of one reading so far, and what the mode options asked for; the mode is
// settled once every option is in (finish_reading), as the options may come in any order.
struct Reading {
    Options options;
    bool parse_mode = false;
    bool name_mode = false;
    bool types_mode = false;
    bool instruments_mode = false;
    bool version = false;
    bool help = false;  // the rest of the command line is not read
    bool reach = false;
    std::vector<std::string> given;  // option names as typed, for the mode checks
};

// Where an option is read besides the command line.
enum Host : unsigned {
    request_parameter = 1,  // a server or module request's parameter of the same name
    song_option = 2,        // read by `tavrilo song` as the chord command reads it
};

struct Option_row {
    struct Help_form {
        std::string label;      // "--capo N"
        std::string_view text;  // its lines, joined by "\n"
    };
    std::string_view name;  // "--capo"
    bool takes_value;
    unsigned modes;  // in(Mode) bits; the mode options apply to every mode
    unsigned hosts;
    int section;  // the help's section, -1 for none
    std::vector<Help_form> help;
    void (*apply)(Reading&, const std::string& value);
};

const std::vector<Option_row>& option_table();

// The help's line for each kind of --rule.
std::vector<Option_row::Help_form> rule_help();

// The option of that name ("--capo"), or null.
const Option_row* find_option(std::string_view name);

// Records the option as given and applies it; throws Usage_error for a bad value.
void take_option(Reading& reading, const Option_row& option, const std::string& value);

// The mode, the reach's defaults and the checks between options and operands. Without
// operands (a song, whose chords stand for them) the options are checked as if given some.
Options finish_reading(Reading& reading, bool with_operands = true);

// Reads command-line arguments (after the program's name) into `reading`.
void read_arguments(Reading& reading, const std::vector<std::string>& args);

// Options as a server's request or a module's call gives them: name and value pairs in the
// order given, the names those of the command without their dashes ("capo", "2"); a flag is
// given by a pair with an empty value.
using Option_pairs = std::vector<std::pair<std::string, std::string>>;

// The option a request or a module's call may give as `name` ("capo"), in any mode, or null.
const Option_row* request_option(std::string_view name);

// Takes the pairs in order, as the command takes its options: the same values, messages and
// mode checks. A name that request_option does not know is refused as an unknown option, a
// flag with a value as the command refuses "--reach=0".
void take_pairs(Reading& reading, const Option_pairs& pairs);

// A help line's label and text laid out from `column` ("  --capo N          capo fret ..."),
// one line of the result for each of the text's, after the label's own line when the label
// reaches the column.
std::string help_lines(const Option_row::Help_form& form, std::size_t column);

}  // namespace Velmora::cli
