// The partition table at the start of a hard disk image: where the
// partitions that may hold a file system lie.
#pragma once

#include <cstdint>
#include <vector>

#include "drives/image_source.h"

namespace dsk {

struct partition {
    std::uint64_t first_byte = 0;
    std::uint64_t length = 0;  // bytes
};

// The partitions of a disk in the order they are tried: the MBR's primary
// entries in table order, then the logical partitions of its extended
// partitions, then the entries of a GPT; of every type but the containers
// themselves.  None when the disk holds no partition table.
std::vector<partition> disk_partitions(image_source& disk);

}  // namespace dsk
