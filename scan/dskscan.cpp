// DSKSCAN: catalogues the disk in a drive.  For each disk it finds the
// number and label, replaces the disk's line in the free list, walks the
// whole directory tree, and merges one line per file into the master list
// in place of the disk's earlier lines; then it asks for the next disk.
#include <optional>
#include <string>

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

using namespace dsk;

namespace {

enum class scan_result { merged, no_files, unreadable };

// A disk of which a read failed changes neither list, and the run ends
// with status 1.
void report_unreadable(char drive) {
    notice(std::string("ERROR reading disk in drive ") + drive + ": no update of DSKMAST.DSK.");
    run_failed = true;
}

// Reads the disk's tree into a table, sorts it and merges it into the
// master list's temporary file.  A disk without files leaves the master
// list as it is; one that could not be read whole leaves both lists.
scan_result scan_and_merge(char drive, list_rewrite& master) {
    entry_table table;
    table.reserve(818);
    bool too_deep = false;
    scan_directory(std::string(1, drive) + ":\\", table, too_deep);
    if (too_deep) {
        std::string text = "Directories nested too deep in drive ";
        notice(text + drive + ": not catalogued below 4096 characters of path.");
    }
    if (disk_directory_cut(drive)) {
        std::string text = "Directory too large in drive ";
        notice(text + drive + ": not catalogued past 65,536 entries.");
    }
    if (disk_read_failed(drive)) {
        report_unreadable(drive);
        return scan_result::unreadable;
    }
    if (table.empty()) {
        notice("No files this disk: no update of DSKMAST.DSK.");
        return scan_result::no_files;
    }
    sort_entries(table);
    merge_master_list(master, table, disk_number);
    return scan_result::merged;
}

// The disk's change of both lists (of the free list alone for a disk
// without files), or of neither when anything fails before the commit.
void catalogue_disk(char drive, std::int64_t free_bytes) {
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
    update_free_list(free_list, static_cast<std::uint64_t>(free_bytes), disk_number, disk_label);
    bool committed = false;
    switch (scan_and_merge(drive, master)) {
        case scan_result::merged: committed = commit_lists(lock, {&free_list, &master}); break;
        case scan_result::no_files: committed = commit_lists(lock, {&free_list}); break;
        case scan_result::unreadable: break;
    }
    if (!committed) run_failed = true;
}

const program_about about{
    "dskscan", "1.7", DSK_VERSION, "[DRIVE]",
    "Catalogues the disk in a drive into DSKMAST.DSK and DSKFREE.DSK in the\n"
    "current directory, then asks for the next drive; Ctrl-C at a prompt quits.\n"
    "DRIVE is a letter whose place is set by DSK_DRIVE_A ... DSK_DRIVE_Z.\n"};

}  // namespace

int main(int argc, char** argv) {
    guard_standard_streams();
    end_on_memory_exhaustion();
    if (auto status = standard_options(argc, argv, about)) return *status;
    report_broken_pipes();
    banner({"DSKSCAN  Ver 1.7  10/10/85",
            "Catalogues a disk into DSKMAST.DSK and DSKFREE.DSK; Ctrl-C at a prompt quits.",
            describe_drives()});

    std::optional<char> pending;  // the next drive, if one was named
    if (argc > 1 && argv[1][0] != '\0') pending = argv[1][0];
    char drive = 0;
    for (;;) {
        if (pending && is_letter(*pending)) {
            drive = *pending;
            pending.reset();
        } else {
            pending.reset();
            say("Enter drive letter: ");
            std::string reply = read_reply_or_end();
            drive = reply.empty() ? '\0' : reply[0];
        }
        drive = upper_char(drive);

        std::int64_t free_bytes = disk_free_bytes(drive);
        const bool unreadable = disk_read_failed(drive);
        if (free_bytes == -1 && !unreadable) {
            notice("Invalid drive chosen.");
            continue;
        }
        if (disk_cut_short(drive))
            notice(std::string("The disk in drive ") + drive + ": is an image cut short: files past its end are missing.");
        if (disk_unreadable_sectors(drive))
            notice(std::string("The disk in drive ") + drive +
                   ": is an image with unreadable sectors: they read as the image stores them.");
        if (unreadable || !identify_disk(drive)) report_unreadable(drive);
        else catalogue_disk(drive, free_bytes);
        take_out_disk(drive);

        say("\nNew drive letter,\n or <CR> for SAME drive,\n  or <CRL>C to quit: ");
        std::string reply = read_reply_or_end();
        pending = reply.empty() ? drive : reply[0];
    }
}
