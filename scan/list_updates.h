// DSKSCAN's two list updates: the disk's line in the free list, and its
// lines in the master list.  Each reads the old list once, writes the new
// one to the temporary file and puts it in place with a backup.
#pragma once

#include <cstdint>
#include <string_view>

#include "entry_table.h"

namespace dsk {

// Each update ends the program through `fatal` on an error of opening,
// creating, reading or writing; a failed replacement (reported already)
// gives false and the program goes on.

// Replaces the disk's free line: every old line of the number goes, and the
// new one stands after every line with as much free space or less.
bool update_free_list(std::uint64_t free_bytes, std::string_view number, std::string_view label);

// Replaces the disk's master lines by one line per record of the sorted
// table (at least one), each placed before the first kept line it does not
// follow; reports deletions, additions and the new number of entries.
bool merge_master_list(const entry_table& table, std::string_view number);

}  // namespace dsk
