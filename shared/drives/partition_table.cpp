#include "drives/partition_table.h"

namespace dsk {

namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// FAT12, FAT16 (small, large, LBA), FAT32 (CHS, LBA), and their hidden forms.
bool is_fat_type(std::uint8_t type) {
    switch (type & 0xEF) {  // the hidden forms differ in bit 4 alone
        case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E: return true;
        default: return false;
    }
}

}  // namespace

std::vector<partition> fat_partitions(const std::uint8_t (&sector)[512]) {
    std::vector<partition> out;
    if (sector[510] != 0x55 || sector[511] != 0xAA) return out;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* entry = sector + 446 + 16 * i;
        std::uint32_t start = le32(entry + 8), count = le32(entry + 12);
        if (!is_fat_type(entry[4]) || start == 0 || count == 0) continue;
        out.push_back({std::uint64_t{start} * 512, std::uint64_t{count} * 512});
    }
    return out;
}

}  // namespace dsk
