// DSKCHECK: tells whether the catalogue is sound.  Reads both lists once
// and reports on standard output, one line each, with the list's name and
// the line's number: every line out of its format, out of order or
// repeated, every disk of the master list that the free list does not
// hold, a byte order mark, and a Ctrl-Z before the end of a list.  No list
// is changed, but with --fix (catalogue_fix.h).  Exit status 0 when it
// found nothing, 1 when it found something, 2 when a list could not be
// read (or, with --fix, rewritten).
//
// A disk that the free list holds and the master list does not is a disk
// catalogued without files: its free line is written, and the master list
// left as it is.  That is no fault.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue_fix.h"
#include "catalogue/line_blocks.h"
#include "catalogue/line_reader.h"
#include "catalogue/list_names.h"
#include "list_check.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/file_layer.h"

using namespace dsk;

namespace {

constexpr int status_sound = 0, status_found = 1, status_error = 2;

const program_about about{
    "dskcheck", "1.1", DSK_VERSION, "[--fix]",
    "Checks DSKMAST.DSK and DSKFREE.DSK in the current directory and reports\n"
    "each line that is out of its format, out of order or repeated, each disk\n"
    "of DSKMAST.DSK that DSKFREE.DSK does not hold, a byte order mark, and a\n"
    "Ctrl-Z before the end.  Prints nothing when the catalogue is sound.\n",
    "  --fix          rewrite both lists, sorted, each line once, without a\n"
    "                 byte order mark or Ctrl-Zs; the lines that no program\n"
    "                 can read or place are added to DSKMAST.REJ and\n"
    "                 DSKFREE.REJ, never dropped; the old lists stay as .BAK\n"};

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
    auto report_findings = [&] {
        for (const finding& f : check.findings()) report(name, f.line, describe(check, f));
    };
    // A block at a time while its lines hold no carriage return but those
    // before their line feeds, then line by line.
    for (;;) {
        std::string_view block = list.whole_lines();
        if (block.empty()) {
            if (!list.more()) break;
            continue;
        }
        std::size_t taken = check_lines(check, block, report_findings);
        list.skip(taken);
        if (taken < block.size()) break;
    }
    while (const list_line* line = list.next()) {
        check.take(line->text);
        report_findings();
    }
    if (list.read_failed()) fail("ERROR reading " + std::string(name));
    if (!list.close()) fail("ERROR closing " + std::string(name));
}

std::string disk_text(int disk) {
    char text[12];  // room for any int, as the compiler checks
    std::snprintf(text, sizeof text, "%03d", disk);
    return text;
}

// The disks of the master list that the free list does not hold.
void report_disks_without_free_line(const list_check& master, const list_check& free) {
    for (int disk = 0; disk < 1000; ++disk)
        if (master.first_line_of(disk) != 0 && free.first_line_of(disk) == 0)
            report(master_list_name, master.first_line_of(disk), "disk " + disk_text(disk) + " has no line in DSKFREE.DSK");
}

std::string count_of(std::uint64_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

void say_what_changed(std::string_view list, std::string_view rejects, const list_mended& mended) {
    if (!mended.rewritten) return;
    std::printf("%.*s rewritten: %s kept, %llu moved to %.*s, %s dropped.\n", static_cast<int>(list.size()),
                list.data(), count_of(mended.lines, "line").c_str(), static_cast<unsigned long long>(mended.rejected),
                static_cast<int>(rejects.size()), rejects.data(), count_of(mended.repeats, "repeat").c_str());
}

int fix_catalogue(list_check& master, list_check& free) {
    catalogue_mended mended = mend_catalogue(master, free, [](std::string_view name, const list_check& check) {
        for (const finding& f : check.findings()) report(name, f.line, describe(check, f));
    });
    if (!mended.error.empty()) fail(mended.error);
    report_disks_without_free_line(master, free);
    if (!mended.commit_failed) {
        say_what_changed(free_list_name, "DSKFREE.REJ", mended.free);
        say_what_changed(master_list_name, "DSKMAST.REJ", mended.master);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail("ERROR writing standard output.");
    if (mended.commit_failed) return status_error;
    return reported > 0 ? status_found : status_sound;
}

}  // namespace

int main(int argc, char** argv) {
    guard_standard_streams();
    std::set_new_handler([] { fail("ERROR allocating memory."); });
    // Options anywhere before a lone "--"; no other argument.
    bool options_done = false, fix = false;
    std::optional<std::string_view> argument;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            if (!argument) argument = arg;
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--fix") {
            fix = true;
        } else if (auto status = standard_option(arg, about)) {
            return *status;
        } else {
            return unknown_option(about, arg);
        }
    }
    if (argument) return usage_error(about, "takes no arguments: '" + std::string(*argument) + "'");

    list_check master(list_kind::master), free(list_kind::free);
    if (fix) return fix_catalogue(master, free);

    // Both lists are opened before anything is reported.
    auto master_file = open_for_reading(master_list_name);
    if (!master_file) fail("Can't open DSKMAST.DSK");
    auto free_file = open_for_reading(free_list_name);
    if (!free_file) fail("Can't open DSKFREE.DSK");
    check_list(std::move(*master_file), master_list_name, master);
    check_list(std::move(*free_file), free_list_name, free);

    report_disks_without_free_line(master, free);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail("ERROR writing standard output.");
    return reported > 0 ? status_found : status_sound;
}
