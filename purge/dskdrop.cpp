// DSKDROP: removes a disk from the catalogue.  For each disk number typed,
// every line of that number goes from the free list and then from the
// master list; each list is rewritten whole and the old one kept as backup.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "catalogue/catalogue_commit.h"
#include "catalogue/catalogue_lines.h"
#include "catalogue/catalogue_lock.h"
#include "catalogue/line_blocks.h"
#include "catalogue/list_names.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "catalogue/list_rewrite.h"
#include "platform/text.h"

using namespace dsk;

namespace {

std::string disk_number;  // the number being purged, three digits
bool list_kept_old = false;  // a replacement failed: the run ends with status 1

// A valid reply starts with a digit, and the run of digits there has a value
// of at most 999; whatever follows is ignored.
std::optional<int> parse_reply(const std::string& reply) {
    if (reply.empty() || !is_digit(reply[0])) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < reply.size() && is_digit(reply[i]); ++i) {
        value = value * 10 + (reply[i] - '0');
        if (value > 999) return std::nullopt;
    }
    return value;
}

// Each pass writes the list's new content into its temporary file; both
// are put in place together once both are written.
void purge_free_list(list_rewrite& free_list) {
    if (!free_list.create()) fatal("Can't open DSKFREE.$$$");
    list_writer& out = free_list.new_list();
    long long dropped = 0, kept = 0;
    if (!copy_other_disks(free_list.old_list(), out, free_number_offset, disk_number, dropped, kept))
        fatal("ERROR writing DSKFREE.$$$");
    if (free_list.old_list().read_failed()) fatal("ERROR reading DSKFREE.DSK");
    if (!out.written_out()) fatal("ERROR writing DSKFREE.$$$");
}

void purge_master_list(list_rewrite& master) {
    long long dropped = 0, kept = 0;
    if (!master.create()) fatal("Can't create DSKMAST.$$$ for output");
    list_writer& out = master.new_list();
    if (!copy_other_disks(master.old_list(), out, master_number_offset, disk_number, dropped, kept))
        fatal("ERROR copying line to output file.");
    if (master.old_list().read_failed()) fatal("ERROR reading DSKMAST.DSK");
    if (!out.written_out()) fatal("ERROR copying line to output file.");
    print("\n%lld deletions. \t", dropped);
    print("DSKMAST.DSK now has %lld entries.\n", kept);
}

// Drops the disk from both lists, or, when anything fails before the
// commit, from neither.
void purge_disk() {
    // Both lists are there before anything is made, the lock file included.
    if (!list_can_be_opened(free_base)) fatal("Can't open DSKFREE.DSK");
    if (!list_can_be_opened(master_base)) fatal("Can't open DSKMAST.DSK");
    catalogue_lock lock;  // both lists of the disk, without another program between
    if (lock.refused()) fatal("ERROR locking the catalogue.");
    if (!lock.catalogue_whole()) fatal("ERROR finishing the change of the catalogue that was cut short.");
    list_rewrite free_list(free_base), master(master_base);
    if (!free_list.opened()) fatal("Can't open DSKFREE.DSK");
    if (!master.opened()) fatal("Can't open DSKMAST.DSK");
    purge_free_list(free_list);
    notice("DSKFREE.DSK purged. Now doing DSKMAST.DSK .");
    purge_master_list(master);
    check_standard_output();  // what it reports has reached the user before the change is made
    if (!commit_lists(lock, {&free_list, &master})) list_kept_old = true;
}

const program_about about{
    "dskdrop", "1.1", DSK_VERSION, "[NUMBER...]",
    "Removes every line of a disk number from DSKMAST.DSK and DSKFREE.DSK in\n"
    "the current directory, disk after disk; Ctrl-C at a prompt quits.\n"
    "With NUMBERs, drops each in turn as if typed at the prompt, then ends\n"
    "(status 1 when one was not valid).\n"};

// The numbers given on the command line; nothing when the program should
// end at once with the status given.
std::variant<std::vector<std::string>, int> read_arguments(int argc, char** argv) {
    std::vector<std::string> numbers;
    auto option = [&](std::string_view arg, int&) -> std::optional<int> {
        if (auto status = standard_option(arg, about)) return status;
        return unknown_option(about, arg);
    };
    if (auto status = take_arguments(argc, argv, option, [&](std::string_view arg) { numbers.emplace_back(arg); }))
        return *status;
    return numbers;
}

// Drops the disk the reply names; false when the reply is not valid.
bool drop_reply(const std::string& reply) {
    auto number = parse_reply(reply);
    if (!number) {
        notice("Entry not valid.");
        return false;
    }
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", *number);
    disk_number = digits;
    purge_disk();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    guard_standard_streams();
    end_on_memory_exhaustion();
    auto arguments = read_arguments(argc, argv);
    if (const int* status = std::get_if<int>(&arguments)) return *status;
    const auto& numbers = std::get<std::vector<std::string>>(arguments);
    report_broken_pipes();
    banner({"DSKDROP  Ver 1.1  11/3/85",
            "Part of the disk catalogue: DSKSCAN, DSKLIST, DSKDROP, DSKHOLE.",
            "Each list is rewritten whole; the previous one stays as .BAK.",
            " Allows deletion of entries from DSKMAST.DSK and",
            "  DSKFREE.DSK for disk numbers you select."});
    if (!numbers.empty()) {
        bool all_valid = true;
        for (const std::string& number : numbers) all_valid = drop_reply(number.substr(0, reply_limit)) && all_valid;
        check_standard_output();
        return list_kept_old || !all_valid ? 1 : 0;
    }
    for (;;) {
        say("\nEnter disk number of up to 3 digits: ");
        auto reply = read_reply();
        if (!reply) return list_kept_old ? 1 : 0;  // input has ended: nothing more to purge
        if (!drop_reply(*reply)) continue;
        say("\nNew disk number,\n  or <CRL>C to quit: ");
    }
}
