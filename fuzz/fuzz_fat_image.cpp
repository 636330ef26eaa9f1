// Feeds arbitrary bytes to the drive layer as the image in drive A: walks
// its whole tree with find_first/find_next, reads its label and free space,
// and reads the start of every file (see image_drive.h).
#include <cstddef>
#include <cstdint>

#include "image_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::read_as_drive(data, size);
    return 0;
}
