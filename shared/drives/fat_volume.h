// A read-only reader of FAT12, FAT16 and FAT32 file systems on a disk
// image, bare or in the first FAT partition of a partition table.
#pragma once

#include <memory>

#include "drives/image_source.h"
#include "drives/volume.h"

namespace dsk {

// The FAT file system on the image; nothing when it holds none that makes
// sense.
std::shared_ptr<volume> open_fat_volume(std::shared_ptr<image_source> image);

}  // namespace dsk
