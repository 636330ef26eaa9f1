// Feeds arbitrary bytes to the ImageDisk reader.
#include "container_target.h"
#include "drives/image_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::unpack_and_read([](const std::uint8_t* d, std::size_t n, std::size_t limit) { return dsk::unpack_imagedisk(d, n, limit); },
                                 data, size);
}
