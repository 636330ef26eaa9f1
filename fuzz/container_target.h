// The body of a floppy container's fuzz target: arbitrary bytes unpacked
// by the container's reader, then the disk it gives read as a FAT volume
// in memory (its free space, label and the directories of its root), so
// that what the reader gives is read as a disk too.
#pragma once

#include <cstdint>

#include "drives/fat_volume.h"
#include "drives/floppy_containers.h"
#include "drives/image_source.h"
#include "drives/volume.h"

namespace fuzz {

inline std::vector<std::uint8_t>& bytes_of(std::vector<std::uint8_t>& bytes) { return bytes; }
inline std::vector<std::uint8_t>& bytes_of(dsk::floppy_sectors& sectors) { return sectors.bytes; }

template <typename Unpacker>
int unpack_and_read(Unpacker unpack, const std::uint8_t* data, std::size_t size) {
    // A smaller bound than the product's keeps each run quick; the bound is
    // checked by the same code whatever its figure.
    auto sectors = unpack(data, size, std::size_t{2} << 20);
    if (!sectors) return 0;
    // The disk is read when the input or the disk is small, which keeps
    // each run quick and still reads every disk the seeds give.
    if (size >= 4096 && bytes_of(*sectors).size() > (64u << 10)) return 0;
    if (auto disk = dsk::open_fat_volume(dsk::memory_image(std::move(bytes_of(*sectors))))) {
        disk->free_bytes();
        disk->label();
        if (auto root = disk->list({}))
            for (const dsk::volume_entry& e : *root->entries)
                if (e.attributes & dsk::attr_directory) disk->list({e.name});
    }
    return 0;
}

}  // namespace fuzz
