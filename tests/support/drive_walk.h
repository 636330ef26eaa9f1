// A walk of a whole drive through find_first and find_next, as the scanner
// makes it: one search open per level, each continued after the levels
// below it have run.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "drives/disk_services.h"

namespace dsktest {

// Appends every entry below `directory` (as "PATH\", empty for the root):
// a directory as "PATH\NAME\", a file as "PATH\NAME SIZE".
inline void walk_drive(dsk::disk_drives& drives, char drive, const std::string& directory,
                       std::vector<std::string>& out) {
    dsk::search_area area;
    std::string pattern = std::string(1, drive) + ":\\" + directory + "*.*";
    for (int r = drives.find_first(pattern, area, dsk::search_everything); r == dsk::search_found;
         r = dsk::find_next(area)) {
        if (area.attributes & dsk::attr_volume_label) continue;
        if (area.name == "." || area.name == "..") continue;
        if (area.attributes & dsk::attr_directory) {
            out.push_back(directory + area.name + "\\");
            walk_drive(drives, drive, directory + area.name + "\\", out);
        } else {
            out.push_back(directory + area.name + " " + std::to_string(area.size));
        }
    }
}

inline std::vector<std::string> walk_drive(dsk::disk_drives& drives, char drive) {
    std::vector<std::string> out;
    walk_drive(drives, drive, "", out);
    std::sort(out.begin(), out.end());
    return out;
}

// The whole content of a file on a drive; "<none>" when it cannot be
// opened, "<error>" when a read fails.
inline std::string read_drive_file(dsk::disk_drives& drives, const std::string& path) {
    auto file = drives.open_drive_file(path);
    if (!file) return "<none>";
    std::string out;
    char buf[1000];
    for (;;) {
        long n = file->read(buf, sizeof buf);
        if (n < 0) return "<error>";
        if (n == 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace dsktest
