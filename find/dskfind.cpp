// DSKFIND: which disk holds a file, and where on it.  Shows the master
// lines whose file name matches one of the patterns (MS-DOS wildcards),
// in the order of the list, each with its disk's label from the free list.
// One pass over each list, in constant memory; no list is changed.
// Exit status as grep's: 0 when a line matched, 1 when none did, 2 on an
// error.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "catalogue/line_blocks.h"
#include "catalogue/line_reader.h"
#include "catalogue/list_names.h"
#include "catalogue/list_writer.h"
#include "candidate_lines.h"
#include "disk_labels.h"
#include "found_lines.h"
#include "name_patterns.h"
#include "platform/command_line.h"
#include "platform/file_layer.h"
#include "platform/text.h"

using namespace dsk;

namespace {

constexpr int status_found = 0, status_none = 1, status_error = 2;

const program_about about{
    "dskfind", "1.0", DSK_VERSION, "[OPTION]... PATTERN...",
    "Shows the files of DSKMAST.DSK in the current directory whose names match\n"
    "a PATTERN, with MS-DOS wildcards (* and ?, any case): name, size, disk\n"
    "number, the disk's label from DSKFREE.DSK, and the directory.  A pattern\n"
    "with a backslash names the directory too, from the root: UTIL\\*.COM.\n",
    "  --disk=NNN     only the files of disk NNN\n"
    "  --format=csv   CSV with a header line (RFC 4180) instead of columns\n"};

[[noreturn]] void fail(std::string_view message) { end_with_error(about, message, status_error); }

struct request {
    std::vector<name_pattern> patterns;
    std::string disk;  // three digits, or empty for every disk
    found_format format = found_format::text;
};

// The disk number of --disk: one to three digits, given as three.
std::optional<std::string> disk_number(std::string_view text) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    for (char c : text)
        if (!is_digit(c)) return std::nullopt;
    return std::string(3 - text.size(), '0') + std::string(text);
}

// The request of the command line, or the exit status when the program
// should end now (after --help, or for an argument it cannot take).
std::variant<request, int> read_arguments(int argc, char** argv) {
    request out;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            auto pattern = make_name_pattern(arg);
            if (!pattern) return usage_error(about, "not a pattern: '" + std::string(arg) + "'");
            out.patterns.push_back(std::move(*pattern));
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (auto status = standard_option(arg, about)) return *status;
        std::string_view value;
        if (arg.starts_with("--disk=") || arg.starts_with("--format=")) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
        } else if ((arg == "--disk" || arg == "--format") && i + 1 < argc) {
            value = argv[++i];
        } else {
            return unknown_option(about, arg);
        }
        if (arg == "--disk") {
            auto number = disk_number(value);
            if (!number) return usage_error(about, "not a disk number: '" + std::string(value) + "'");
            out.disk = *number;
        } else if (value == "csv" || value == "text") {
            out.format = value == "csv" ? found_format::csv : found_format::text;
        } else {
            return usage_error(about, "unknown format '" + std::string(value) + "' (text or csv)");
        }
    }
    if (out.patterns.empty()) return usage_error(about, "no pattern given");
    return out;
}

// Looks at every line of the master list and shows those that match.
class finder {
public:
    finder(const request& wanted, const disk_labels& labels, found_writer& out)
        : wanted_(wanted), labels_(labels), out_(out) {}

    // One master line, without its line end.  False when writing failed.
    bool take(std::string_view line) {
        if (line.size() < 24) return true;  // holds no disk number
        if (!wanted_.disk.empty() && line.compare(21, 3, wanted_.disk) != 0) return true;
        for (const name_pattern& pattern : wanted_.patterns) {
            if (!may_match(pattern, line.data()) || !matches(pattern, line)) continue;
            ++found_;
            return out_.write(line, labels_.of(line.substr(21, 3)));
        }
        return true;
    }

    long long found() const { return found_; }

private:
    const request& wanted_;
    const disk_labels& labels_;
    found_writer& out_;
    long long found_ = 0;
};

// The bytes that a line whose name matches one of the patterns can begin
// with: each pattern's first character; none (any byte) when a pattern
// begins with a wildcard or there are too many.
first_bytes first_bytes_of(const std::vector<name_pattern>& patterns) {
    first_bytes out;
    for (const name_pattern& pattern : patterns) {
        char c = pattern.name[0];
        if (c == '?') return {};
        if (out.admits(c)) continue;
        if (out.count == 4) return {};
        out.folded[out.count++] = static_cast<char>(c | 0x20);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::set_new_handler([] { fail("ERROR allocating memory."); });
    auto arguments = read_arguments(argc, argv);
    if (const int* status = std::get_if<int>(&arguments)) return *status;
    const request& wanted = std::get<request>(arguments);

    // Both lists are opened before anything is shown.
    auto master_file = open_for_reading(master_list_name);
    if (!master_file) fail("Can't open DSKMAST.DSK");
    auto free_file = open_for_reading(free_list_name);
    if (!free_file) fail("Can't open DSKFREE.DSK");
    disk_labels labels;
    {
        line_reader free_list(std::move(*free_file), free_list_name);
        if (!labels.read(free_list)) fail("ERROR reading DSKFREE.DSK");
        if (!free_list.close()) fail("ERROR closing DSKFREE.DSK");
    }

    list_writer out(file_handle::standard_output(),
                    wanted.format == found_format::csv ? line_end::crlf : line_end::lf);
    found_writer shown(out, wanted.format);
    finder find(wanted, labels, shown);
    line_reader master(std::move(*master_file), master_list_name);
    bool written = true;
    auto take = [&](std::string_view line) { return written = find.take(line); };
    const first_bytes first = first_bytes_of(wanted.patterns);
    // A block at a time while its lines hold no carriage return but those
    // before their line feeds, then line by line.
    while (written) {
        std::string_view block = master.whole_lines();
        if (block.empty()) {
            if (!master.more()) break;
            continue;
        }
        std::size_t taken = first.count > 0 ? take_candidate_lines(block, first, take) : take_plain_lines(block, take);
        master.skip(taken);
        if (taken < block.size()) break;
    }
    while (written)
        if (const list_line* line = master.next())
            written = find.take(line->text);
        else
            break;
    if (!written || !out.flush()) fail("ERROR writing standard output.");
    if (master.read_failed()) fail("ERROR reading DSKMAST.DSK");
    if (!master.close()) fail("ERROR closing DSKMAST.DSK");
    if (!out.close(false)) fail("ERROR writing standard output.");
    return find.found() > 0 ? status_found : status_none;
}
