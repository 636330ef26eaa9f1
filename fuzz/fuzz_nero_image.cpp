// Arbitrary bytes as a Nero image: the disk it gives is read whole.
#include "drives/cd_images.h"
#include "input_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = std::make_shared<fuzz::input_image>(data, size);
    fuzz::walk_image(dsk::nero_image(image));
    return 0;
}
