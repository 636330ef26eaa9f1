// A read-only reader of ISO 9660 CD file systems on an image or device, as
// the CD extensions of MS-DOS show a CD: the primary hierarchy's names
// without their version, aliases for names that are no MS-DOS names, and
// no free space.
#pragma once

#include <memory>

#include "drives/image_source.h"
#include "drives/volume.h"

namespace dsk {

// The CD file system on the image ("CD001" at byte 32768 and a primary
// volume descriptor); nothing when it holds none that makes sense.
std::shared_ptr<volume> open_iso9660_volume(std::shared_ptr<image_source> image);

}  // namespace dsk
