// Walks every disk of a changer drive as DSKSCAN --all does (files first,
// then a second search for the subdirectories), and writes nothing: the
// reading alone, to set the time of a run of many disks against.
//   changer_walk LETTER       prints the number of disks and files walked
#include <cstdio>
#include <string>

#include "drives/disk_services.h"

namespace {

long long files = 0;

void walk(dsk::disk_drives& drives, const std::string& directory) {
    const std::string pattern = directory + "*.*";
    dsk::search_area area;
    for (int r = drives.find_first(pattern, area, dsk::search_everything); r == dsk::search_found;
         r = dsk::find_next(area))
        if (!(area.attributes & (dsk::attr_volume_label | dsk::attr_directory)) && area.name[0] != '.') ++files;
    dsk::search_area subdirs;
    for (int r = drives.find_first(pattern, subdirs, dsk::search_everything); r == dsk::search_found;
         r = dsk::find_next(subdirs))
        if ((subdirs.attributes & dsk::attr_directory) && subdirs.name[0] != '.')
            walk(drives, directory + subdirs.name + "\\");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: changer_walk LETTER\n");
        return 2;
    }
    const char letter = argv[1][0];
    long long disks = 0;
    dsk::disk_drives drives;
    while (drives.disk_free_bytes(letter) >= 0) {
        (void)drives.volume_label(letter);
        walk(drives, std::string(1, letter) + ":\\");
        drives.take_out_disk(letter);
        ++disks;
    }
    std::printf("%lld disks, %lld files\n", disks, files);
    return 0;
}
