// Arbitrary bytes as the image in drive A, read through the drive layer as
// the scanner reads a disk: its whole tree with find_first/find_next, its
// label and free space, and the start of every file.  The image lives in a
// memory file, so a run costs one write and no disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "drives/disk_services.h"

namespace fuzz {

inline int image_fd() {
    static const int fd = [] {
        int f = memfd_create("fuzz_image", MFD_CLOEXEC);
        if (f < 0) std::abort();
        std::string path = "/proc/self/fd/" + std::to_string(f);
        ::setenv("DSK_DRIVE_A", path.c_str(), 1);
        return f;
    }();
    return fd;
}

// A path longer than the scanner ever enters is not walked: a hostile image
// can nest a directory in each of its clusters, and this walk recurses.
inline constexpr std::size_t longest_path = 4096;

// The start of a file; its buffer lives outside the walk's frames, which
// a deeply nested image stacks up by the thousand.
[[gnu::noinline]] inline void read_start(dsk::disk_drives& drives, const std::string& path) {
    if (auto file = drives.open_drive_file(path)) {
        char buf[4096];
        for (int i = 0; i < 4 && file->read(buf, sizeof buf) > 0; ++i) {
        }
    }
}

inline void walk(dsk::disk_drives& drives, const std::string& directory) {
    if (directory.size() > longest_path) return;
    dsk::search_area area;
    for (int r = drives.find_first("A:\\" + directory + "*.*", area, dsk::search_everything);
         r == dsk::search_found; r = dsk::find_next(area)) {
        if (area.name == "." || area.name == ".." || (area.attributes & dsk::attr_volume_label)) continue;
        if (area.attributes & dsk::attr_directory) {
            walk(drives, directory + area.name + "\\");
            continue;
        }
        read_start(drives, "A:\\" + directory + area.name);
    }
}

inline void read_as_drive(const std::uint8_t* data, std::size_t size) {
    int fd = image_fd();
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return;
    dsk::disk_drives drives;
    drives.disk_free_bytes('A');
    drives.volume_label('A');
    drives.disk_cut_short('A');
    walk(drives, "");
}

}  // namespace fuzz
