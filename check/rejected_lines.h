// The lines that a fix takes out of a list because no program can read or
// place them: gathered in a spill file while the list is read, and added
// at the end of the list's .REJ file (DSKMAST.REJ, DSKFREE.REJ) before the
// list changes, so that a line is in the list or in that file, never in
// neither.  Each line is written as it was read, with carriage return and
// line feed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "spill_file.h"

namespace dsk {

class rejected_lines {
public:
    // False when the spill file cannot be made or written.
    bool add(std::string_view line);
    std::uint64_t count() const { return count_; }

    // Adds every line at the end of the file `name` of the current
    // directory (matched without regard to case; made, in upper case, when
    // missing) and forces it onto stable storage.  Nothing to do when no
    // line was added.  False when the file cannot be opened or written.
    bool append_to(std::string_view name);

private:
    spill_file lines_;
    std::uint64_t count_ = 0;
};

}  // namespace dsk
