// Whether one line stands in the format of its list, and if not, the first
// field that is wrong.  The formats are those DSKSCAN writes:
//   master line: name (8.3, upper case up to the dot and lower case after
//   it, blank-filled to 12), blank, size (7 columns, right-justified, or 6
//   and a unit K, M, G...), blank, disk number (3 digits), "/", path (the
//   directories from the root, lower case, joined by backslashes);
//   free line: free space (5 columns, right-justified) and its unit,
//   blank, disk number, blank, label (an upper-case word of at most 9
//   characters without blanks, tabs or dots, or nothing).
#pragma once

#include <string_view>

namespace dsk {

enum class line_fault {
    none,
    // master lines
    master_too_short,
    name_field,
    size_field,
    master_blanks,
    master_number,
    no_slash,
    path_field,
    // free lines
    free_too_short,
    free_space_field,
    free_blanks,
    free_number,
    label_field,
};

// The lines are passed without their line ends.
line_fault master_line_fault(std::string_view line);
line_fault free_line_fault(std::string_view line);

// The verdict of master_line_fault with each field looked at on its own,
// one byte at a time, without the quick look at the usual line
// (usual_lines.h) that comes first there: what that look is held against.
line_fault master_line_fault_by_fields(std::string_view line);


// What is wrong, in a few words: "size field (offsets 13-19) holds no size".
std::string_view fault_text(line_fault fault);

}  // namespace dsk
