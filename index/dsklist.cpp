// DSKLIST: writes a one-column index of the master list.  Every distinct
// file (name and size) is listed once, followed by the numbers of all disks
// that hold it; a "*" behind a number marks a disk that holds the file more
// than once.  One pass over the list, whatever its size.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "catalogue/catalogue_lines.h"
#include "catalogue/list_names.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/file_layer.h"
#include "index_lines.h"
#include "catalogue/line_reader.h"
#include "output_target.h"
#include "catalogue/time_stamps.h"
#include "platform/clock.h"

using namespace dsk;

namespace {

// The output name that a reply to the output prompt stands for.
std::string output_name(const std::string& reply) {
    switch (reply.size()) {
    case 0: return "DSKLIST.DSK";
    case 1: return reply + ":DSKLIST.DSK";
    case 2: return reply + "DSKLIST.DSK";
    default: return reply;
    }
}

std::unique_ptr<output_target> ask_for_output() {
    for (;;) {
        say("\nSPECIFY OUTPUT FILE:\n");
        say("\t\tFull [path and] file name ( > 2-chars long),\n");
        say("\tor\t Drive-letter[:] for DSKLIST.DSK,\n");
        say("\tor\t  <CR> defaults to DSKLIST.DSK on current drive.\n");
        auto reply = read_reply();
        if (!reply) fatal("No output file given: no index written.");
        std::string name = output_name(*reply);
        if (auto target = output_target::open(name)) return target;
        print("Can't open %s.  Try again.\n", name.c_str());
    }
}

const program_about about{
    "dsklist", "1.2", DSK_VERSION, "[-o NAME]",
    "Writes an index of DSKMAST.DSK in the current directory: every file once,\n"
    "with the numbers of the disks that hold it.  Asks for the output file\n"
    "(DSKLIST.DSK by default; CON: for the screen, PRN: for the printer).\n",
    "  -o, --output=NAME\n"
    "                 the output file, as the reply to the prompt would name it\n"
    "                 (CON: included), without the prompt\n"};

// The output named on the command line, if any; the program ends at once
// with the status when it should.  Other arguments are ignored, as they
// always were.
std::variant<std::optional<std::string>, int> read_arguments(int argc, char** argv) {
    std::optional<std::string> output;
    auto option = [&](std::string_view arg, int& i) -> std::optional<int> {
        if (auto status = standard_option(arg, about)) return status;
        if (arg.starts_with("--output=")) {
            output = std::string(arg.substr(9));
        } else if (arg == "--output" || arg == "-o") {
            if (i + 1 >= argc) return usage_error(about, "option '" + std::string(arg) + "' needs a file name");
            output = argv[++i];
        } else if (arg.starts_with("-o") && !arg.starts_with("--")) {
            output = std::string(arg.substr(2));
        } else {
            return unknown_option(about, arg);
        }
        return std::nullopt;
    };
    if (auto status = take_arguments(argc, argv, option, [](std::string_view) {})) return *status;
    return output;
}

}  // namespace

int main(int argc, char** argv) {
    guard_standard_streams();
    end_on_memory_exhaustion();
    auto arguments = read_arguments(argc, argv);
    if (const int* status = std::get_if<int>(&arguments)) return *status;
    const std::optional<std::string>& output = std::get<std::optional<std::string>>(arguments);
    report_broken_pipes();
    banner({"DSKLIST  Ver 1.2  11/2/85",
            "Part of the disk catalogue: DSKSCAN, DSKLIST, DSKDROP, DSKHOLE.",
            "Reads the master list only; no list is changed.",
            "   Produces 1-column DSKLIST.DSK from DSKMAST.DSK.",
            "Call this program from subdir containing DSKMAST.DSK."});
    auto master_file = open_for_reading(master_list_name);
    if (!master_file) fatal("Can't open DSKMAST.DSK");
    line_reader master(std::move(*master_file), master_list_name);

    std::unique_ptr<output_target> target;
    if (output) {
        std::string name = output_name(output->substr(0, reply_limit));
        target = output_target::open(name);
        if (!target) fatal("Can't open " + name + ".");
    } else {
        target = ask_for_output();
    }
    list_writer& out = target->writer();
    std::tm now = local_time_now();
    std::string header = "Index of DSKMAST.DSK, printed " + date_stamp(now) + ", " +
                         time_stamp(now) + ".";
    if (!out.write_line(header) ||
        !out.write_line(" Trailing '*' shows multiple entries on same disk."))
        fatal("ERROR writing output file.");

    index_builder index(out);
    if (!index.add_list(master)) fatal("ERROR writing output file.");
    if (master.read_failed()) fatal("ERROR reading DSKMAST.DSK");
    if (!index.finish()) fatal("ERROR writing output file.");

    if (!master.close()) fatal("ERROR closing DSKMAST.DSK");
    if (!target->close()) fatal("ERROR closing output file.");
    return 0;
}
