// Finding the number and label of the disk in a drive: from its volume
// label, from the first line of IDENT.SYS in its root, or from the user.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "drives/disk_services.h"

namespace dsk {

// What DSKSCAN carries from disk to disk: its drives, the disk being
// catalogued, and how the run stands.  The program owns one and hands it
// down.
struct scan_session {
    disk_drives drives;

    // The disk being catalogued: three digits, and an optional one-word
    // label of at most 9 characters, upper case, without blanks or dots.
    std::string disk_number = "000";
    std::string disk_label;

    // While set, the readers of the number below show nothing of what they
    // read (the label, the first line of IDENT.SYS, a part number refused):
    // a run of many disks gives one result line for each instead.
    bool identify_quietly = false;

    // Set when a list kept its old content because its replacement failed,
    // or a disk could not be read whole: the run then ends with status 1.
    bool run_failed = false;

    // When set, what happens in place of the end of the program when input
    // has ended or (the wait for a reply being watched for Ctrl-C then) an
    // interrupt came: a run of many disks first puts away the disks it has
    // read.  It does not return.
    std::function<void()> replies_ended;
};

// Reads a disk number from a text: the last three digits (fewer are filled
// with leading zeros), and the word before them as `disk_label`.  Gives
// nothing when the text holds no digit, or when it looks like a part number
// (more than 6 digits and more than 1 dash), which is said on the console
// and leaves `disk_label` as it was.
std::optional<std::string> parse_disk_id(scan_session& session, std::string_view text);

// The number on the volume label of the disk in the drive, if any.
std::optional<std::string> read_volume_label(scan_session& session, char drive);
// The number in the first line of the drive's IDENT.SYS, if any.
std::optional<std::string> read_ident_file(scan_session& session, char drive);
// Asks the user until a number is typed.
std::string ask_disk_id(scan_session& session);

// A reply to a prompt of DSKSCAN.  When input has ended the program ends
// at once, with the lists as they stand, as Ctrl-C would: with status 0,
// or 1 after run_failed; or replies_ended is called, where it is set.
std::string read_reply_or_end(scan_session& session);

// Sets `disk_number` and `disk_label` for the disk in the drive; a number
// found on the disk is shown for confirmation first.  At the end of input
// the program ends, with the lists as they stand.  False, before anything
// is asked, when the label or IDENT.SYS could not be read for a failed read
// of the disk.
bool identify_disk(scan_session& session, char drive);

}  // namespace dsk
