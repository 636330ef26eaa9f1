// Feeds arbitrary bytes to the CD reader as an image: walks its whole tree,
// reads its label and free space, and reads the start of every file.
#include "drives/iso9660_volume.h"
#include "input_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto cd = dsk::open_iso9660_volume(std::make_shared<fuzz::input_image>(data, size));
    if (!cd) return 0;
    cd->free_bytes();
    cd->label();
    std::vector<std::string> names;
    fuzz::walk_directories(*cd, names);
    return 0;
}
