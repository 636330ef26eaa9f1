// One program at a time rewrites the lists of a directory: a program holds
// this lock (an advisory lock on DSKLOCK.$$$ in the current directory) from
// before it first opens a list to rewrite it until it has finished the
// disk.  The lock goes with the process, so a killed program leaves none.
//
// The lock file also holds the record of a commit in progress
// (catalogue_commit.h): the program that takes the lock first finishes,
// or drops, a commit that an earlier one left unfinished.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_layer.h"

namespace dsk {

class catalogue_lock {
public:
    // Takes the lock; when another program holds it, says so once as a
    // notice and waits.  Where the lock file can be neither made nor opened
    // there is nothing to wait for and the program goes on: the lists of
    // such a directory cannot be rewritten either, and that says why.
    // Then finishes or drops an unfinished commit, with one notice.
    catalogue_lock();
    catalogue_lock(const catalogue_lock&) = delete;
    catalogue_lock& operator=(const catalogue_lock&) = delete;

    // True when the lock file is there but could not be locked: another
    // program may be rewriting the lists, and no list may be rewritten.
    bool refused() const { return refused_; }

    // False when an earlier program's commit was found and could not be
    // finished (its message written): no list may be rewritten then, as
    // the temporary files still hold that commit's content.
    bool catalogue_whole() const { return whole_; }

    // The commit record: written and forced onto stable storage; read
    // (nothing when there is none, an empty text when it cannot be read);
    // cleared, forced onto stable storage when `sync` is set.
    bool write_record(std::string_view record);
    std::optional<std::string> read_record();
    bool clear_record(bool sync);

private:
    std::optional<file_handle> held_;
    bool whole_ = true;
    bool refused_ = false;
};

}  // namespace dsk
