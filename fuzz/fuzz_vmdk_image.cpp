// Arbitrary bytes as a VMDK sparse extent file: the disk it gives is read
// whole.  (Descriptors and their extent files: fuzz_image_sheets.)
#include "drives/hard_disk_images.h"
#include "input_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = std::make_shared<fuzz::input_image>(data, size);
    fuzz::walk_image(dsk::vmdk_image("/nonexistent/disk.vmdk", image));
    return 0;
}
