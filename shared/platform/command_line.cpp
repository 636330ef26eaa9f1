#include "platform/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace dsk {

namespace {

void put(std::FILE* stream, std::string_view text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

// Ends an answer on standard output: 0, or 1 with a message when it could
// not be written (a full disk, a closed pipe).
int finish_answer(const program_about& about) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "%.*s: error writing standard output\n", static_cast<int>(about.name.size()),
                 about.name.data());
    return 1;
}

int show_help(const program_about& about) {
    put(stdout, "Usage: ");
    put(stdout, about.name);
    if (!about.usage.empty()) {
        put(stdout, " ");
        put(stdout, about.usage);
    }
    put(stdout, "\n");
    put(stdout, about.summary);
    put(stdout, "\n");
    put(stdout, about.options);
    put(stdout, "  -h, --help     show this help and exit\n  -V, --version  show the version and exit\n\n");
    put(stdout, "See ");
    put(stdout, about.name);
    put(stdout, "(1) for the whole manual, and dskmast.dsk(5) for the lists.\n");
    return finish_answer(about);
}

int show_version(const program_about& about) {
    put(stdout, about.name);
    put(stdout, " ");
    put(stdout, about.version);
    put(stdout, " (disk catalogue ");
    put(stdout, about.release);
    put(stdout, ")\n");
    return finish_answer(about);
}

}  // namespace

int usage_error(const program_about& about, std::string_view message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%.*s: %.*s\nTry '%.*s --help' for more information.\n",
                 static_cast<int>(about.name.size()), about.name.data(), static_cast<int>(message.size()),
                 message.data(), static_cast<int>(about.name.size()), about.name.data());
    return 2;
}

void end_with_error(const program_about& about, std::string_view message, int status) {
    std::fflush(stdout);
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(about.name.size()), about.name.data(),
                 static_cast<int>(message.size()), message.data());
    std::exit(status);
}

int unknown_option(const program_about& about, std::string_view option) {
    std::string message = "unrecognized option '";
    message.append(option).append("'");
    return usage_error(about, message);
}

std::optional<int> standard_option(std::string_view arg, const program_about& about) {
    if (arg == "--help" || arg == "-h") return show_help(about);
    if (arg == "--version" || arg == "-V") return show_version(about);
    return std::nullopt;
}

std::optional<int> standard_options(int argc, char** argv, const program_about& about) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--") break;
        if (auto status = standard_option(arg, about)) return status;
        if (arg.starts_with("--")) return unknown_option(about, arg);
    }
    return std::nullopt;
}

}  // namespace dsk
