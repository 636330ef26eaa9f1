// Feeds arbitrary bytes to the D88 reader.
#include "container_target.h"
#include "drives/floppy_containers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::unpack_and_read(dsk::unpack_d88, data, size);
}
