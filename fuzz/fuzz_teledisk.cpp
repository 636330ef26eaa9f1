// Feeds arbitrary bytes to the TeleDisk reader (both compressions):
// unpacked on their own, then read as the image in drive A, so that what
// the reader gives is also read as a FAT disk.
#include <cstdint>

#include "drives/image_source.h"
#include "image_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A smaller bound than the product's keeps each run quick; the bound is
    // checked by the same code whatever its figure.
    if (!dsk::unpack_teledisk(data, size, 1u << 20)) return 0;
    if (size < 2048) fuzz::read_as_drive(data, size);
    return 0;
}
