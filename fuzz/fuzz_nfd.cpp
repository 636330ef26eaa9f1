// Feeds arbitrary bytes to the NFD reader.
#include "container_target.h"
#include "drives/floppy_containers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::unpack_and_read(dsk::unpack_nfd, data, size);
}
