// Feeds arbitrary bytes to the 86F reader and the FM/MFM decoder
// behind it: decoded on their own, then, when small and holding a
// disk, read as the image in drive A as the scanner reads it.
#include <cstdint>
#include <vector>

#include "drives/flux_images.h"
#include "drives/mfm_decoder.h"
#include "drives/volume.h"
#include "image_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Fewer cells than the product decodes keep each run quick; the bound
    // is checked by the same code whatever its figure.
    dsk::limit_cell_work(1u << 17, 1u << 20);
    auto file = dsk::memory_image(std::vector<std::uint8_t>(data, data + size));
    auto image = dsk::decode_86f(*file);
    // What holds a disk is read again through the drive, as the scanner reads it.
    if (image && size < 65536 && dsk::open_image_volume(image)) fuzz::read_as_drive(data, size);
    return 0;
}
