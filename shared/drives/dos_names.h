// MS-DOS names for the entries of a host directory.  A catalogue line holds
// an 8.3 name, so every host name is reported either as it is, when it is
// already a valid MS-DOS name, or under an alias such as LONGNA~1.TXT.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dsk {

// 1 to 8 characters, optionally a dot and 1 to 3 more, with no blank, no
// control character, none of "*+,/:;<=>?[\]| and no second dot.
bool is_valid_dos_name(std::string_view name);

// The MS-DOS names of one directory's entries.  `names` are the host names
// in ascending byte order, without "." and ".."; the result gives the name
// of each, in the same order.  A valid name keeps its spelling unless a name
// before it differs from it only in case; every other name gets the alias
// with the smallest ~N that no entry of the directory has yet.  The same
// directory always gives the same names, and no two of them are equal
// without regard to case.
std::vector<std::string> assign_dos_names(const std::vector<std::string>& names);

}  // namespace dsk
