// Feeds arbitrary bytes to the TeleDisk reader (both compressions of 2.x and the LZW of 1.x).
#include "container_target.h"
#include "drives/image_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::unpack_and_read([](const std::uint8_t* d, std::size_t n, std::size_t limit) { return dsk::unpack_teledisk(d, n, limit); },
                                 data, size);
}
