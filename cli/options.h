// The command line of tavrilo: options, their values, and the search rules they name.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TavriloShared.h"
#include "fingering.h"

namespace Velmora::cli {

// A command line the program cannot run; the message is one line without the program name.
class Usage_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Mode { chords, parse, name, types, instruments, help, version, serve };

enum class Rule_mode {
    defaults,  // the library's default rules (Search)
    none,      // an empty rule list: every fingering
    given,     // the --rule list
};

struct Options {
    Mode mode = Mode::chords;
    // Chords or typed fingerings, as typed (UTF-8); "-" reads one per line from stdin.
    std::vector<std::string> inputs;
    bool ascii = false;
    bool json = false;
    bool fingers = true;  // finger numbers in the diagrams
    // Where the sheet of diagrams goes as SVG: a file, or "-" for standard output.
    std::optional<std::string> svg;
    bool left_handed = false;
    render::Labels labels = render::Labels::notes;
    // A named instrument; --tuning, --frets and --span override its values.
    std::optional<InstrumentInfo> instrument;
    std::optional<std::vector<int>> tuning;
    std::optional<int> frets;
    std::optional<int> capo;
    std::optional<int> span;
    // Natural unless given: the shapes a chord chart prints first.
    std::optional<ChordOrder> order;
    // Shapes beyond the library's default fingering model.
    bool second_barre = false;
    std::optional<int> min_strings;
    bool unisons = false;
    bool open_outside_span = false;
    // Voicings beyond the guitar's habits.
    bool rootless = false;
    bool close = false;
    bool seconds = false;
    // The library's own fingering model, without what the instrument's players expect.
    bool no_reach = false;
    Rule_mode rule_mode = Rule_mode::defaults;
    ChordFinder::RuleList rules;
    std::optional<int> limit;
};

// Reads argv (options and operands in any order; "--" ends the options).
Options parse_options(int argc, const char* const* argv);
// The same for the arguments after the program's name.
Options parse_options(const std::vector<std::string>& args);

// One --rule value ("no-barre", "inversion=first", "top-pitch<=E4") as a rule.
std::shared_ptr<ChordRule> parse_rule(const std::string& text);

// A rule written the way --rule reads it: "inversion=root", "top-pitch<=E4".
std::u16string rule_to_text(const ChordRule& rule);

std::string help_text();

}  // namespace Velmora::cli
