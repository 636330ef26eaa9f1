// The options every program of the catalogue knows, as a Linux tool does:
// --help (-h) and --version (-V).  Any other argument that starts with
// "--" is an unknown option; the remaining arguments are left to the
// program.  A program with options of its own reads its arguments itself
// and asks standard_option about each.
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
    std::string_view options = {};  // the help's lines for the program's own options
};

// Looks at every argument before a lone "--".  Gives the exit status when
// the program has answered an option and should end now: 0 after --help or
// --version, 1 when that answer could not be written, 2 for an unknown
// option.  Nothing when the program should run as usual.
std::optional<int> standard_options(int argc, char** argv, const program_about& about);

// The answer to one argument: the exit status after -h, --help, -V or
// --version has been answered (as above); nothing for any other argument.
std::optional<int> standard_option(std::string_view arg, const program_about& about);

// Takes the arguments as GNU tools do: up to a lone "--", an argument that
// starts with "-" and has more after it is an option, handed to `option`
// with its index (so that it may take the next argument as its value, and
// move the index past it); every other argument is an operand, handed to
// `operand` in order.  `option` gives a status to end the program with, or
// nothing to go on; so does the whole.
template <class Option, class Operand>
std::optional<int> take_arguments(int argc, char** argv, Option&& option, Operand&& operand) {
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (options_done || arg.size() < 2 || arg[0] != '-') {
            operand(arg);
        } else if (std::optional<int> status = option(arg, i)) {
            return status;
        }
    }
    return std::nullopt;
}

// Says on the error stream that the option is unknown, or what is wrong
// with the arguments, with a pointer to --help; gives the status 2.
int unknown_option(const program_about& about, std::string_view option);
int usage_error(const program_about& about, std::string_view message);

// Says "NAME: MESSAGE" on the error stream and ends the program with the
// status, for a program whose statuses are those of grep rather than
// `fatal`'s 1.
[[noreturn]] void end_with_error(const program_about& about, std::string_view message, int status);

}  // namespace dsk
