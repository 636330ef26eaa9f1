// Feeds arbitrary bytes to the SCP flux reader and the FM/MFM decoder
// behind it: decoded on their own, then, when small and holding a
// disk, read as the image in drive A as the scanner reads it.
#include <cstdint>
#include <vector>

#include "drives/flux_images.h"
#include "drives/flux_pll.h"
#include "drives/mfm_decoder.h"
#include "drives/volume.h"
#include "image_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Less work than the product does keeps each run quick; the bounds are
    // checked by the same code whatever their figures.
    dsk::limit_flux_work(1u << 18);
    dsk::limit_cell_work(1u << 19, 1u << 20);
    auto file = dsk::memory_image(std::vector<std::uint8_t>(data, data + size));
    auto image = dsk::decode_scp(*file);
    // What holds a disk is read again through the drive, as the scanner reads it.
    if (image && size < 65536 && dsk::open_image_volume(image)) fuzz::read_as_drive(data, size);
    return 0;
}
