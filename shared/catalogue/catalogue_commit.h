// The two lists are one catalogue: a change of both reaches both or
// neither.  commit_lists puts the new content of the lists given in place
// as one commit:
//
//   1. each old list is closed, and each temporary file closed and forced
//      onto stable storage;
//   2. each list's previous content is given a new backup name beside it
//      (.BA$), and once every one is there each takes its backup's name
//      (.BAK) in one rename over the backup before, so that a failure here
//      leaves every backup as it was; a read-only list or backup is not
//      replaced;
//   3. the commit record, which names each list with the length and
//      checksum of its new content, is written into the lock file and
//      forced onto stable storage;
//   4. each temporary file is renamed over its list, and the directory
//      forced onto stable storage;
//   5. the record is cleared.
//
// A failure in steps 1 to 3 leaves every list as it was: the messages of
// the replacement (backup_replace.h) for the list that failed, then the
// notice "DSKMAST.DSK left as it was." for each other list ("ERROR writing
// DSKLOCK.$$$" and a notice for every list when the record cannot be
// written).  When the first rename fails the record is cleared and the
// other lists are left as they were, with their notices; once one list has
// its new content the commit stands: a later rename that fails is made once
// more where the temporary file still matches the record, and a failure
// after that is reported and the record stays, so that the next program
// to take the lock finishes it.
//
// The program that takes the lock (catalogue_lock) and finds a record not
// cleared finishes that commit, renaming each temporary file that matches
// the record over its list, or, where a list matches neither before nor
// after, drops the record; it says which in one notice.  After a kill at
// any instant the next writer thus finds every list old or every list new.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_lock.h"
#include "catalogue/content_checksum.h"
#include "catalogue/list_rewrite.h"

namespace dsk {

// Each list_rewrite has read its old list through and written the whole
// new content into its temporary file (its writer's pass is over; the
// commit writes out what it still holds).  The lists are replaced in the
// order given: the free list before the master list.  True when every
// list holds its new content.
bool commit_lists(catalogue_lock& lock, std::initializer_list<list_rewrite*> lists);

// Finishes or drops the commit whose record the lock file holds, if any
// (catalogue_lock does this when it takes the lock).  False when a commit
// was found that could not be finished; its message has been written.
bool finish_unfinished_commit(catalogue_lock& lock);

// The record as it stands in the lock file: one line per list, its base
// ("DSKFREE.", "DSKMAST.") with the length and checksum of its new content.
struct commit_record {
    struct list_content {
        std::string base;
        file_checksum content;
    };
    std::vector<list_content> lists;
};
std::string format_commit_record(const commit_record& record);
// Nothing when the text is not a whole record (one cut short, one damaged,
// one that names a file that is no list of the catalogue).
std::optional<commit_record> parse_commit_record(std::string_view text);

}  // namespace dsk
