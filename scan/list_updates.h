// DSKSCAN's two list updates: the disk's line in the free list, and its
// lines in the master list.  Each reads the old list (opened by the caller)
// once and writes the new one to its temporary file; the caller then puts
// both in place as one commit (catalogue/catalogue_commit.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "catalogue/list_rewrite.h"
#include "entry_table.h"

namespace dsk {

// Each update ends the program through `fatal` on an error of creating,
// reading or writing; no list has changed then.

// The disk's new free line: every old line of the number goes, and the new
// one stands after every line with as much free space or less.
void update_free_list(list_rewrite& free_list, std::uint64_t free_bytes, std::string_view number,
                      std::string_view label);

// The disk's master lines replaced by one line per record of the sorted
// table (at least one), each placed before the first kept line it does not
// follow; reports deletions, additions and the new number of entries.
void merge_master_list(list_rewrite& master, const entry_table& table, std::string_view number);

}  // namespace dsk
