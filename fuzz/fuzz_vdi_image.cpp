// Arbitrary bytes as a VDI file: the disk it gives is read whole.
#include "drives/hard_disk_images.h"
#include "input_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = std::make_shared<fuzz::input_image>(data, size);
    fuzz::walk_image(dsk::vdi_image(image));
    return 0;
}
