// DSKSCAN's two list updates for all the disks that a run has read since
// its last commit: each reads its old list once and writes the new one to
// its temporary file, with the lines of every one of those disks; the
// caller then puts both in place as one commit (catalogue_commit.h).  For
// lists in order the new lists are those that the updates of one disk at
// a time (list_updates.h) give, disk after disk in the order read.  The
// disks carry distinct numbers.
#pragma once

#include "catalogue/list_rewrite.h"
#include "pending_disks.h"

namespace dsk {

// Each update ends the program through `fatal`, with the messages of the
// update of one disk, on an error of creating, reading or writing; no list
// has changed then.

// Every old line of the disks' numbers goes; each disk's new free line
// stands after every line with as much free space or less, and after the
// new lines of the disks read before it.
void update_free_list(list_rewrite& free_list, const pending_disks& disks);

// The master lines of the disks that have files replace those disks' old
// lines, each placed before the first kept line it does not follow.  Gives
// the number of lines of the new list.
long long merge_master_list(list_rewrite& master, const pending_disks& disks);

}  // namespace dsk
