// FAT images for the drive tests, made and read back with the real tools
// (mkfs.fat and mtools), and the drive variables that point at them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace dsktest {

// Runs a shell command line with mtools' geometry check off; true on
// success.  The image set-up of a test goes through here.
bool mtools(const std::string& command);

// What mtools tells of an image: `mdir -/ -a` for the tree, the label and
// the free bytes, and `minfo` for the label in the boot sector.  `image` is
// what -i takes (FILE, or FILE@@OFFSET for a partition).
struct mtools_view {
    std::string label;       // "" when the root has none
    std::string boot_label;  // 11 bytes
    std::uint64_t free_bytes = 0;
    // One line per entry below the root, "." and ".." left out: a
    // directory as "PATH\NAME\", a file as "PATH\NAME.EXT SIZE", PATH in
    // upper case with backslashes, empty for the root.  Sorted.
    std::vector<std::string> entries;
};
mtools_view view_with_mtools(const std::string& image);

// The master list that the files of mtools' view give for a disk numbered
// 042: each name in catalogue form, its size, and its path in lower case,
// in the list's order.
std::string master_of(const mtools_view& view);

// The kinds of image the tests make: two floppies, FAT16, FAT32 and FAT16
// behind an MBR partition table.
struct image_kind {
    const char* name;
    // Makes an empty file system in $F, and sets I to the -i argument that
    // mtools needs for it.
    const char* format;
};
extern const std::vector<image_kind> image_kinds;
// gtest shows a parameter by its name.
inline void PrintTo(const image_kind& kind, std::ostream* os) { *os << kind.name; }

// Makes an image of the kind in `path` holding the same tree on every kind:
// the label "DISK 042", hidden, system and read-only files, a file of many
// clusters, long names, nested and hidden directories, and deleted files.
// Gives what mtools' -i takes for it, or an empty string when it failed.
std::string make_test_image(const image_kind& kind, const std::string& path);

// Sets DSK_DRIVE_<letter> for as long as it lives.
class drive_variable {
public:
    drive_variable(char letter, const std::string& path) : name_(std::string("DSK_DRIVE_") + letter) {
        ::setenv(name_.c_str(), path.c_str(), 1);
    }
    ~drive_variable() { ::unsetenv(name_.c_str()); }
    drive_variable(const drive_variable&) = delete;
    drive_variable& operator=(const drive_variable&) = delete;

private:
    std::string name_;
};

}  // namespace dsktest
