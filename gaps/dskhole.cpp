// DSKHOLE: lists the disk numbers from 000 to 999 that have no line in the
// free list, that is the numbers not yet given to a catalogued disk.  The
// report goes to standard output; the banner and the question stay on the
// screen.
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <variant>

#include "catalogue/catalogue_lines.h"
#include "catalogue/list_names.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/file_layer.h"
#include "catalogue/line_reader.h"
#include "catalogue/time_stamps.h"
#include "platform/clock.h"

using namespace dsk;

namespace {

// Flags 0-999 are set while no free line names that number; flag 1000 is
// never set, so that every run of set flags ends at 999 at the latest.
std::array<bool, 1001> gap_flags;

// The disk number that begins at offset 7: blanks and tabs skipped, a sign
// allowed, digits up to the first other character; no digits give 0.  A
// number outside 0-999 and a line too short to reach offset 7 give -1.
long number_at_offset_7(std::string_view line) {
    if (line.size() < 8) return -1;
    std::size_t i = free_number_offset;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + (line[i] - '0');
        if (value > 999) return -1;
    }
    return negative && value != 0 ? -1 : value;
}

void read_free_list() {
    auto file = open_for_reading(free_list_name);
    if (!file) fatal("Can't open DSKFREE.DSK");
    gap_flags.fill(true);
    gap_flags[1000] = false;
    line_reader list(std::move(*file), free_list_name);
    while (const list_line* line = list.next()) {
        long number = number_at_offset_7(line->text);
        if (number >= 0) gap_flags[static_cast<std::size_t>(number)] = false;
    }
    if (list.read_failed()) fatal("ERROR reading DSKFREE.DSK");
    if (!list.close()) fatal("ERROR closing DSKFREE.DSK");
}

void print_gaps(int columns) {
    int units_left = columns;
    for (int i = 0; i <= 1000; ++i) {
        if (!gap_flags[static_cast<std::size_t>(i)]) continue;
        print("%03d", i);
        --units_left;
        if (gap_flags[static_cast<std::size_t>(i + 1)]) {
            while (gap_flags[static_cast<std::size_t>(i + 1)]) ++i;
            print("-%03d ", i);
            --units_left;
        } else {
            say(" ");
        }
        if (units_left <= 0) {
            units_left = columns;
            say(columns > 1 ? "\n\n" : "\n");
        }
    }
    if (columns > 1) say("\n");
}

const program_about about{
    "dskhole", "1.1", DSK_VERSION, "[-m | -1]",
    "Shows on standard output the disk numbers from 000 to 999 that have no\n"
    "line in DSKFREE.DSK in the current directory, in one column or in rows.\n",
    "  -m, --multi-column\n"
    "                 rows of ten, without the column question\n"
    "  -1, --single-column\n"
    "                 one column, without the column question\n"};

// The columns named on the command line (the last option counts), if any;
// the program ends at once with the status when it should.  Other
// arguments are ignored, as they always were.
std::variant<std::optional<int>, int> read_arguments(int argc, char** argv) {
    std::optional<int> columns;
    auto option = [&](std::string_view arg, int&) -> std::optional<int> {
        if (auto status = standard_option(arg, about)) return status;
        if (arg == "--multi-column" || arg == "-m")
            columns = 10;
        else if (arg == "--single-column" || arg == "-1")
            columns = 1;
        else
            return unknown_option(about, arg);
        return std::nullopt;
    };
    if (auto status = take_arguments(argc, argv, option, [](std::string_view) {})) return *status;
    return columns;
}

}  // namespace

int main(int argc, char** argv) {
    guard_standard_streams();
    end_on_memory_exhaustion();
    auto arguments = read_arguments(argc, argv);
    if (const int* status = std::get_if<int>(&arguments)) return *status;
    std::optional<int> columns = std::get<std::optional<int>>(arguments);
    report_broken_pipes();
    banner({"DSKHOLE Ver 1.1 10/29/85",
            "Part of the disk catalogue: DSKSCAN, DSKLIST, DSKDROP, DSKHOLE.",
            "Reads the free list only; no list is changed.",
            " Produces list of UNcataloged disks from DSKFREE.DSK.",
            "  Writes to stdout.  Use redirection for file output.",
            "Call this program from subdir containing DSKFREE.DSK."});
    read_free_list();

    if (!columns) {
        say_on_error_stream("\nEnter any char for multi column,");
        say_on_error_stream("\n  or just <CR> for single column:");
        auto reply = read_reply();
        columns = reply && !reply->empty() ? 10 : 1;
    }

    std::tm now = local_time_now();
    print("\nGaps in DSKFREE.DSK, printed %s, %s\n", date_stamp(now).c_str(),
          time_stamp(now).c_str());
    say("The following disks have NOT been cataloged.\n\n");
    print_gaps(*columns);
    check_standard_output();
    return 0;
}
