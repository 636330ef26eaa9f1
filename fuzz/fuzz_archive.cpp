// Feeds arbitrary bytes to the archive path as the file of drive A: tells
// what it holds, takes every disk out of it as a changer does, and walks
// each disk found.  Images are unpacked up to 512 KiB, so that a small input
// that expands without end costs no more than a large one.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "drives/archive_disks.h"
#include "drives/image_source.h"
#include "drives/volume.h"

namespace {

const std::string& archive_path() {
    static const std::string path = [] {
        int f = memfd_create("fuzz_archive", MFD_CLOEXEC);
        if (f < 0) std::abort();
        dsk::limit_unpacked_size(512 << 10);
        return "/proc/self/fd/" + std::to_string(f);
    }();
    return path;
}

void look_at(dsk::volume& disk) {
    disk.free_bytes();
    disk.label();
    if (auto root = disk.list({}))
        for (const dsk::volume_entry& e : *root->entries)
            if (e.attributes & dsk::attr_directory) disk.list({e.name});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = archive_path();
    int fd = std::atoi(path.c_str() + 14);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    switch (dsk::packed_kind_of(path)) {
        case dsk::packed_kind::compressed:
            if (auto image = dsk::unpack_whole(path))
                if (auto disk = dsk::open_image_volume(image)) look_at(*disk);
            break;
        case dsk::packed_kind::archive:
            if (auto entries = dsk::archive_entries::open(path)) {
                std::string name;
                for (int i = 0; i < 64; ++i) {
                    auto image = entries->next(name);
                    if (!image) break;
                    if (auto disk = dsk::open_image_volume(image)) look_at(*disk);
                }
            }
            break;
        case dsk::packed_kind::none: break;
    }
    return 0;
}
