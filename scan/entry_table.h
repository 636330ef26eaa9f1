// The files of one disk, as the directory walk finds them, in the order in
// which their lines stand in the master list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drives/disk_services.h"

namespace dsk {

struct file_entry {
    std::string name;  // catalogue form, padded with blanks to 12 characters
    std::uint64_t size = 0;
    std::string size_text;  // the 7-character size field of the master line
    std::string path;       // directory path text: "util\asm", empty for the root
};

// The records of one disk; it grows as needed.
using entry_table = std::vector<file_entry>;

// A name as a directory search gives it ("COMMAND.COM") in catalogue form:
// upper case up to the first dot, lower case after it, padded to 12
// characters ("COMMAND.com ").
std::string catalogue_name(std::string_view name);

file_entry make_entry(std::string_view name, std::uint64_t size, std::string_view path);

// Order of records: by name, then by size field, then by path, all byte by
// byte; the order of the master lines made from them.
int compare_entries(const file_entry& a, const file_entry& b);

// The longest directory path text the walk enters.
inline constexpr std::size_t path_text_limit = 4096;

// Appends a record for every file of the directory (a path such as "A:\" or
// "A:\util\asm\") and, depth first, of all its subdirectories.  A
// subdirectory whose path text would pass path_text_limit is not entered;
// `too_deep` is set then.
void scan_directory(disk_drives& drives, const std::string& directory, entry_table& table, bool& too_deep);

// Says in a notice when the disk in the drive is an image cut short, or
// one that records unreadable sectors.
void tell_damaged_image(disk_drives& drives, char drive);

// Appends a record for every file of the disk in the drive, with one
// notice when directories nested too deep were left out.  False, after the
// notice "ERROR reading disk in drive A: no update of DSKMAST.DSK.", when
// the disk could not be read whole: it is then catalogued in neither list.
bool read_disk_tree(disk_drives& drives, char drive, entry_table& table);

// Sorts the records into the order of compare_entries.
void sort_entries(entry_table& table);

}  // namespace dsk
