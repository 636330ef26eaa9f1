// The body of a floppy container's fuzz target: arbitrary bytes unpacked
// by the container's reader, then (when they unpack and are small) read as
// the file in drive A, so that the disk the reader gives is read through
// the drive layer as a FAT disk too.
#pragma once

#include <cstdint>

#include "image_drive.h"

namespace fuzz {

template <typename Unpacker>
int unpack_and_read(Unpacker unpack, const std::uint8_t* data, std::size_t size) {
    // A smaller bound than the product's keeps each run quick; the bound is
    // checked by the same code whatever its figure.
    if (!unpack(data, size, std::size_t{1} << 20)) return 0;
    if (size < 4096) read_as_drive(data, size);
    return 0;
}

}  // namespace fuzz
