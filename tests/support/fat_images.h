// FAT images for the drive tests, made and read back with the real tools
// (mkfs.fat and mtools), and the drive variables that point at them.
#pragma once

#include <cstdint>
#include <cstdlib>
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
