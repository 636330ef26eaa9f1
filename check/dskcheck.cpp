// DSKCHECK: tells whether the catalogue is sound.  Reads both lists once
// and reports on standard output, one line each, with the list's name and
// the line's number: every line out of its format, out of order or
// repeated, every disk number that one list holds and the other does not,
// a byte order mark, and a Ctrl-Z before the end of a list.  No list is
// changed.  Exit status 0 when it found nothing, 1 when it found something,
// 2 when a list could not be read.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "catalogue/line_blocks.h"
#include "catalogue/line_reader.h"
#include "catalogue/list_names.h"
#include "list_check.h"
#include "platform/command_line.h"
#include "platform/file_layer.h"

using namespace dsk;

namespace {

constexpr int status_sound = 0, status_found = 1, status_error = 2;

const program_about about{
    "dskcheck", "1.0", DSK_VERSION, "",
    "Checks DSKMAST.DSK and DSKFREE.DSK in the current directory and reports\n"
    "each line that is out of its format, out of order or repeated, each disk\n"
    "that one list holds and the other does not, a byte order mark, and a\n"
    "Ctrl-Z before the end.  Prints nothing when the catalogue is sound.\n"};

[[noreturn]] void fail(std::string_view message) { end_with_error(about, message, status_error); }

long long reported = 0;

void report(std::string_view list, std::uint64_t line, const std::string& what) {
    ++reported;
    std::printf("%.*s line %llu: %s\n", static_cast<int>(list.size()), list.data(),
                static_cast<unsigned long long>(line), what.c_str());
}

std::string describe(const list_check& check, const finding& f) {
    const bool master = check.kind() == list_kind::master;
    const std::string other = std::to_string(f.other);
    switch (f.kind) {
    case finding_kind::byte_order_mark: return "byte order mark before the first line";
    case finding_kind::ctrl_z: return "Ctrl-Z before the end of the list: no program reads past it";
    case finding_kind::not_in_format:
        return std::string(master ? "not a master line: " : "not a free line: ") + std::string(fault_text(f.fault));
    case finding_kind::out_of_order:
        return master ? "out of order: sorts before line " + other
                      : "out of order: less free space than line " + other;
    case finding_kind::repeated:
        return master ? "repeats line " + other
                      : "disk " + std::string(f.disk) + " again, first on line " + other;
    }
    return {};
}

// Checks a list from its first byte to its last, Ctrl-Zs and all.
void check_list(file_handle file, std::string_view name, list_check& check) {
    line_reader list(std::move(file), name);
    list.keep_ctrl_z();
    auto take = [&](std::string_view line) {
        check.take(line);
        for (const finding& f : check.findings()) report(name, f.line, describe(check, f));
        return true;
    };
    // A block at a time while its lines hold no carriage return but those
    // before their line feeds, then line by line.
    for (;;) {
        std::string_view block = list.whole_lines();
        if (block.empty()) {
            if (!list.more()) break;
            continue;
        }
        std::size_t taken = take_plain_lines(block, take);
        list.skip(taken);
        if (taken < block.size()) break;
    }
    while (const list_line* line = list.next()) take(line->text);
    if (list.read_failed()) fail("ERROR reading " + std::string(name));
    if (!list.close()) fail("ERROR closing " + std::string(name));
}

std::string disk_text(int disk) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", disk);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::set_new_handler([] { fail("ERROR allocating memory."); });
    if (auto status = standard_options(argc, argv, about)) return *status;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!options_done && arg == "--") {
            options_done = true;
            continue;
        }
        if (!options_done && arg.size() > 1 && arg[0] == '-') return unknown_option(about, arg);
        return usage_error(about, "takes no arguments: '" + std::string(arg) + "'");
    }

    // Both lists are opened before anything is reported.
    auto master_file = open_for_reading(master_list_name);
    if (!master_file) fail("Can't open DSKMAST.DSK");
    auto free_file = open_for_reading(free_list_name);
    if (!free_file) fail("Can't open DSKFREE.DSK");
    list_check master(list_kind::master), free(list_kind::free);
    check_list(std::move(*master_file), master_list_name, master);
    check_list(std::move(*free_file), free_list_name, free);

    // The disks of one list that the other does not hold.
    for (int disk = 0; disk < 1000; ++disk)
        if (master.first_line_of(disk) != 0 && free.first_line_of(disk) == 0)
            report(master_list_name, master.first_line_of(disk), "disk " + disk_text(disk) + " has no line in DSKFREE.DSK");
    for (int disk = 0; disk < 1000; ++disk)
        if (free.first_line_of(disk) != 0 && master.first_line_of(disk) == 0)
            report(free_list_name, free.first_line_of(disk), "disk " + disk_text(disk) + " has no line in DSKMAST.DSK");

    if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail("ERROR writing standard output.");
    return reported > 0 ? status_found : status_sound;
}
