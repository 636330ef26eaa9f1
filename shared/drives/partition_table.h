// The partition table at the start of a hard disk image: where its FAT
// partitions lie.
#pragma once

#include <cstdint>
#include <vector>

namespace dsk {

struct partition {
    std::uint64_t first_byte = 0;
    std::uint64_t length = 0;  // bytes
};

// The primary partitions of a FAT type, in table order, from the first 512
// bytes of a disk; none when they hold no partition table.
std::vector<partition> fat_partitions(const std::uint8_t (&sector)[512]);

}  // namespace dsk
