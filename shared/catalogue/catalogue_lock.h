// One program at a time rewrites the lists of a directory: a program holds
// this lock (an advisory lock on DSKLOCK.$$$ in the current directory) from
// before it first opens a list to rewrite it until it has finished the
// disk.  The lock goes with the process, so a killed program leaves none.
#pragma once

#include <optional>

#include "platform/file_layer.h"

namespace dsk {

class catalogue_lock {
public:
    // Takes the lock; when another program holds it, says so once as a
    // notice and waits.  Where the lock file can be neither made nor opened
    // there is nothing to wait for and the program goes on: the lists of
    // such a directory cannot be rewritten either, and that says why.
    catalogue_lock();
    catalogue_lock(const catalogue_lock&) = delete;
    catalogue_lock& operator=(const catalogue_lock&) = delete;

private:
    std::optional<file_handle> held_;
};

}  // namespace dsk
