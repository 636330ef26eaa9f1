// DSKSCAN: catalogues the disk in a drive.  For each disk it finds the
// number and label, replaces the disk's line in the free list, walks the
// whole directory tree, and merges one line per file into the master list
// in place of the disk's earlier lines; then it asks for the next disk.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "catalogue/catalogue_commit.h"
#include "catalogue/catalogue_lock.h"
#include "catalogue/list_names.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "disk_identity.h"
#include "drives/disk_services.h"
#include "entry_table.h"
#include "list_updates.h"
#include "platform/text.h"
#include "unattended_run.h"

using namespace dsk;

namespace {

enum class scan_result { merged, no_files, unreadable };

// A disk of which a read failed changes neither list, and the run ends
// with status 1.
void report_unreadable(scan_session& session, char drive) {
    notice(std::string("ERROR reading disk in drive ") + drive + ": no update of DSKMAST.DSK.");
    session.run_failed = true;
}

// Reads the disk's tree into a table, sorts it and merges it into the
// master list's temporary file.  A disk without files leaves the master
// list as it is; one that could not be read whole leaves both lists.
scan_result scan_and_merge(scan_session& session, char drive, list_rewrite& master) {
    entry_table table;
    table.reserve(818);
    if (!read_disk_tree(session.drives, drive, table)) return scan_result::unreadable;
    if (table.empty()) {
        notice("No files this disk: no update of DSKMAST.DSK.");
        return scan_result::no_files;
    }
    sort_entries(table);
    merge_master_list(master, table, session.disk_number);
    return scan_result::merged;
}

// The disk's change of both lists (of the free list alone for a disk
// without files), or of neither when anything fails before the commit.
void catalogue_disk(scan_session& session, char drive, std::int64_t free_bytes) {
    // Both lists are there before anything is made, the lock file included.
    if (!list_can_be_opened(free_base)) fatal("Can't open DSKFREE.DSK");
    if (!list_can_be_opened(master_base)) fatal("Can't open DSKMAST.DSK");
    // From the free list to the end of the merge, no other program
    // rewrites the lists.
    catalogue_lock lock;
    if (lock.refused()) fatal("ERROR locking the catalogue.");
    if (!lock.catalogue_whole()) fatal("ERROR finishing the change of the catalogue that was cut short.");
    list_rewrite free_list(free_base), master(master_base);
    if (!free_list.opened()) fatal("Can't open DSKFREE.DSK");
    if (!master.opened()) fatal("Can't open DSKMAST.DSK");
    update_free_list(free_list, static_cast<std::uint64_t>(free_bytes), session.disk_number, session.disk_label);
    bool committed = false;
    const scan_result scanned = scan_and_merge(session, drive, master);
    if (scanned != scan_result::unreadable) check_standard_output();  // what it reports comes before the change
    switch (scanned) {
        case scan_result::merged: committed = commit_lists(lock, {&free_list, &master}); break;
        case scan_result::no_files: committed = commit_lists(lock, {&free_list}); break;
        case scan_result::unreadable: break;
    }
    if (!committed) session.run_failed = true;
}

const program_about about{
    "dskscan", "1.7", DSK_VERSION, "[--all [--free-numbers]] [DRIVE]",
    "Catalogues the disk in a drive into DSKMAST.DSK and DSKFREE.DSK in the\n"
    "current directory, then asks for the next drive; Ctrl-C at a prompt quits.\n"
    "DRIVE is a letter whose place is set by DSK_DRIVE_A ... DSK_DRIVE_Z.\n",
    "  -a, --all      catalogue every disk the drive holds (each image of a\n"
    "                 changer in turn) without the next-drive prompt, then end;\n"
    "                 a number found on a disk is taken without the VERIFY\n"
    "                 question, no two disks of the run get one number; one\n"
    "                 result line a disk, one summary line at the end\n"
    "  --free-numbers with --all: a disk without a number gets the lowest one\n"
    "                 that DSKFREE.DSK does not hold and the run has not given\n"};

// The command line: the options, and the drive (the first other argument;
// any further ones are ignored, as they always were).  Nothing when the
// program should end at once with the status given.
struct scan_arguments {
    std::string drive;  // empty: none
    bool all = false;
    bool free_numbers = false;
};

std::variant<scan_arguments, int> read_arguments(int argc, char** argv) {
    scan_arguments out;
    bool have_drive = false;
    auto option = [&](std::string_view arg, int&) -> std::optional<int> {
        if (auto status = standard_option(arg, about)) return status;
        if (arg == "--all" || arg == "-a")
            out.all = true;
        else if (arg == "--free-numbers")
            out.free_numbers = true;
        else
            return unknown_option(about, arg);
        return std::nullopt;
    };
    auto operand = [&](std::string_view arg) {
        if (!have_drive) out.drive = arg;
        have_drive = true;
    };
    if (auto status = take_arguments(argc, argv, option, operand)) return *status;
    if (out.free_numbers && !out.all) return usage_error(about, "--free-numbers goes with --all");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    guard_standard_streams();
    end_on_memory_exhaustion();
    auto arguments = read_arguments(argc, argv);
    if (const int* status = std::get_if<int>(&arguments)) return *status;
    const scan_arguments& given = std::get<scan_arguments>(arguments);
    report_broken_pipes();
    scan_session session;
    banner({"DSKSCAN  Ver 1.7  10/10/85",
            "Catalogues a disk into DSKMAST.DSK and DSKFREE.DSK; Ctrl-C at a prompt quits.",
            session.drives.describe_drives()});
    if (given.all)
        catalogue_every_disk(session, {given.drive.empty() ? '\0' : given.drive[0], given.free_numbers});

    std::optional<char> pending;  // the next drive, if one was named
    if (!given.drive.empty()) pending = given.drive[0];
    char drive = 0;
    for (;;) {
        if (pending && is_letter(*pending)) {
            drive = *pending;
            pending.reset();
        } else {
            pending.reset();
            say("Enter drive letter: ");
            std::string reply = read_reply_or_end(session);
            drive = reply.empty() ? '\0' : reply[0];
        }
        drive = upper_char(drive);

        std::int64_t free_bytes = session.drives.disk_free_bytes(drive);
        const bool unreadable = session.drives.disk_read_failed(drive);
        if (free_bytes == -1 && !unreadable) {
            notice("Invalid drive chosen.");
            continue;
        }
        tell_damaged_image(session.drives, drive);
        if (unreadable || !identify_disk(session, drive)) report_unreadable(session, drive);
        else catalogue_disk(session, drive, free_bytes);
        session.drives.take_out_disk(drive);

        say("\nNew drive letter,\n or <CR> for SAME drive,\n  or <CRL>C to quit: ");
        std::string reply = read_reply_or_end(session);
        pending = reply.empty() ? drive : reply[0];
    }
}
