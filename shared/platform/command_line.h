// The options every program of the catalogue knows, as a Linux tool does:
// --help and --version.  Any other argument that starts with "--" is an
// unknown option; the remaining arguments are left to the program.
#pragma once

#include <optional>
#include <string_view>

namespace dsk {

struct program_about {
    std::string_view name;     // the command, in lower case ("dskscan")
    std::string_view version;  // the program's own version ("1.7")
    std::string_view release;  // the version of the whole catalogue ("1.0.0")
    std::string_view usage;    // what follows the name in the usage line ("[DRIVE]")
    std::string_view summary;  // a few lines on what the program does, each ended by "\n"
};

// Looks at every argument before a lone "--".  Gives the exit status when
// the program has answered an option and should end now: 0 after --help or
// --version, 1 when that answer could not be written, 2 for an unknown
// option.  Nothing when the program should run as usual.
std::optional<int> standard_options(int argc, char** argv, const program_about& about);

}  // namespace dsk
