// DSKCHECK --fix: both lists rewritten as one commit of the catalogue
// (catalogue_commit.h), under the catalogue's lock, as the check of each
// line (list_check) says:
//   - the lines each list holds, a byte order mark and Ctrl-Zs taken out;
//   - the master list in whole-line order, each line once; a list that is
//     in order already goes through in one pass, else through
//     sorted_runs;
//   - the free list in order of free space, lines of equal free space in
//     the order in which they stood, each disk once (its first line);
//   - every line that is in no list's format, every later free line of a
//     disk that differs from its first, and every master line of a disk
//     that the free list does not hold, added to the list's .REJ file
//     (rejected_lines) before either list changes.
// A list in which the check found nothing is left as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "list_check.h"

namespace dsk {

struct list_mended {
    bool rewritten = false;
    std::uint64_t lines = 0;     // the lines it holds now
    std::uint64_t rejected = 0;  // moved to its .REJ file
    std::uint64_t repeats = 0;   // dropped, as the same line stays
};

struct catalogue_mended {
    list_mended master, free;
    // A failure before either list changed, with its message; the lists
    // are as they were.
    std::string error;
    // The commit failed (its messages written): the lists may be as they
    // were, or the next writer finishes the commit.
    bool commit_failed = false;
};

// Called after each line of a list in which the check found something,
// with the list's name.
using findings_seen = std::function<void(std::string_view list, const list_check& check)>;

// Reads the free list and then the master list once each, through the
// checks given (fresh ones, one of each kind), and rewrites them.
catalogue_mended mend_catalogue(list_check& master, list_check& free, const findings_seen& seen);

}  // namespace dsk
