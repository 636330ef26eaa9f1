// DSKSCAN's run over every disk a drive holds (--all): the disks of a
// changer one after the other, or the one disk of any other drive, without
// the next-drive prompt.  A number found on a disk is taken without the
// VERIFY question; no two disks of the run get the same number.  Each disk
// gives one result line on standard output, the run one summary line.
//
// The disks read are held in memory and merged into both lists in one
// pass each, as one commit: at the end of the run, before the disks held
// pass a memory budget, and after at most about 10 seconds of work (the
// environment variable DSK_COMMIT_SECONDS sets another interval).  Ctrl-C
// commits what was read, then ends the run as the interrupt would; a kill
// loses the disks read since the last commit, never more.
#pragma once

namespace dsk {

struct unattended_options {
    char drive = '\0';         // the letter given on the command line, if any
    bool free_numbers = false;  // a disk without a number gets the lowest free one
};

struct scan_session;
[[noreturn]] void catalogue_every_disk(scan_session& session, const unattended_options& options);

}  // namespace dsk
