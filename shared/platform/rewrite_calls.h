// The span of a list's rewrite, which the fault seam of the test build
// counts calls in; the catalogue marks it without seeing the table of
// system calls.
#pragma once

namespace dsk {

// The calls made while one of these lives are those of a list's rewrite:
// opening the list and its temporary file, writing, forcing to storage,
// closing, the links and renames of the replacement, the directory's own
// fsync, and the commit record in the lock file.  The fault seam of the test build counts them (see
// system_calls.cpp); in the programs as shipped it does nothing.
class rewrite_calls {
public:
    rewrite_calls();
    ~rewrite_calls();
    rewrite_calls(const rewrite_calls&) = delete;
    rewrite_calls& operator=(const rewrite_calls&) = delete;
};

}  // namespace dsk
