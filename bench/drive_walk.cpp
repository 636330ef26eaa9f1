// Walks a whole drive through find_first/find_next and prints each file as
// "SIZE PATH", the way `find DIR -printf '%s %p\n'` prints a tree.
//   drive_walk LETTER            one search per level, entering each
//                                directory as the search meets it
//   drive_walk --scanner LETTER  as the disk entry program walks: files
//                                first, then a second search for the
//                                subdirectories
#include <cstdio>
#include <cstring>
#include <string>

#include "drives/disk_services.h"

namespace {

bool scanner_order = false;

void walk(dsk::disk_drives& drives, const std::string& directory) {
    dsk::search_area area;
    const std::string pattern = directory + "*.*";
    for (int r = drives.find_first(pattern, area, dsk::search_everything); r == dsk::search_found;
         r = dsk::find_next(area)) {
        if (area.attributes & dsk::attr_volume_label) continue;
        if (area.attributes & dsk::attr_directory) {
            if (!scanner_order && area.name[0] != '.') walk(drives, directory + area.name + "\\");
            continue;
        }
        std::printf("%llu %s%s\n", static_cast<unsigned long long>(area.size), directory.c_str(), area.name.c_str());
    }
    if (!scanner_order) return;
    dsk::search_area subdirs;
    for (int r = drives.find_first(pattern, subdirs, dsk::search_everything); r == dsk::search_found;
         r = dsk::find_next(subdirs))
        if ((subdirs.attributes & dsk::attr_directory) && subdirs.name[0] != '.')
            walk(drives, directory + subdirs.name + "\\");
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--scanner") == 0) {
        scanner_order = true;
        ++arg;
    }
    if (arg >= argc) {
        std::fprintf(stderr, "usage: drive_walk [--scanner] LETTER\n");
        return 2;
    }
    dsk::disk_drives drives;
    if (drives.disk_free_bytes(argv[arg][0]) < 0) {
        std::fprintf(stderr, "drive %c: does not exist\n", argv[arg][0]);
        return 1;
    }
    walk(drives, std::string(1, argv[arg][0]) + ":\\");
    return 0;
}
