// MS-DOS paths and wildcard patterns: "A:\UTIL\*.*" taken apart, and 8.3
// names matched against a pattern the way the DOS directory search does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dsk {

// A path in MS-DOS form: the drive letter (upper case), the directories
// from the root down (as written, "." and ".." already applied), and the
// last part, which may hold wildcards and may be empty ("A:\").
struct dos_path {
    char drive = 0;
    std::vector<std::string> directories;
    std::string last;
};

// Takes a path apart; none when it does not begin with a drive letter and a
// colon.  Backslashes and slashes both separate; a path without a backslash
// after the colon is taken from the root, which is every drive's current
// directory here.
std::optional<dos_path> parse_dos_path(std::string_view path);

// The 11 characters of a name or pattern as a directory entry holds them:
// base padded to 8, extension padded to 3, upper case; in a pattern "*"
// fills the rest of its part with "?".  "." and ".." keep their dots.
std::string fcb_form(std::string_view name);

// True when a name matches a pattern, both in their 11-character form: "?"
// matches any character, padding included, and other characters match
// exactly (fcb_form has upper-cased both).  So "*.*" matches everything,
// "*" only names without an extension.
bool fcb_matches(std::string_view pattern, std::string_view name);

bool has_wildcards(std::string_view name);

}  // namespace dsk
