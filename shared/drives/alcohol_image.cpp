// Alcohol images: a descriptor (.mds, it begins "MEDIA DESCRIPTOR") beside
// the image of the CD's sectors (.mdf, the same name).  The descriptor's
// track table is not needed to read a data CD: the image's own sectors
// tell their size (2048 bytes, or raw 2352 with or without 96 bytes of
// subchannel data after each) and the CD that begins it.
#include "drives/cd_images.h"

namespace dsk {

std::shared_ptr<image_source> alcohol_image(const std::string& path, image_source& file) {
    char start[16];
    if (!file.read(0, start, sizeof start) || std::string_view(start, sizeof start) != "MEDIA DESCRIPTOR")
        return nullptr;
    auto image = open_image_beside(path, ".mdf");
    if (!image) return nullptr;
    return data_track_at(raw_image(std::move(*image)), 0, to_the_end, 0);
}

}  // namespace dsk
