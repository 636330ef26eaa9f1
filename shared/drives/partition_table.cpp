#include "drives/partition_table.h"

#include <cstring>
#include <unordered_set>

namespace dsk {

namespace {

// Partition tables count in the disk's sectors: 512 bytes, or 4096 on
// disks of large sectors, whose GPT header is then at byte 4096.
constexpr std::uint64_t small_sectors = 512, large_sectors = 4096;
// An extended partition's chain of logical partitions is followed no
// further than this; a GPT's entries are read no further than this.
constexpr int logical_limit = 128;
constexpr std::uint32_t gpt_entry_limit = 1024;

std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t le64(const std::uint8_t* p) { return le32(p) | (std::uint64_t{le32(p + 4)} << 32); }

bool is_extended(std::uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

bool read_table_sector(image_source& disk, std::uint64_t lba, std::uint64_t sector_bytes, std::uint8_t (&sector)[512]) {
    if (lba > UINT64_MAX / sector_bytes) return false;
    return disk.read(lba * sector_bytes, sector, sizeof sector) && sector[510] == 0x55 && sector[511] == 0xAA;
}

void add(std::vector<partition>& out, std::uint64_t first_sector, std::uint64_t sectors, std::uint64_t sector_bytes) {
    if (first_sector == 0 || sectors == 0) return;
    if (first_sector > UINT64_MAX / sector_bytes || sectors > UINT64_MAX / sector_bytes) return;
    out.push_back({first_sector * sector_bytes, sectors * sector_bytes});
}

// The logical partitions of the extended partition at `first`: each
// extended boot record holds one logical partition (its start counted
// from that record) and the link to the next record (counted from the
// extended partition's start).
void add_logical(image_source& disk, std::uint64_t first, std::uint64_t sector_bytes, std::vector<partition>& out) {
    std::unordered_set<std::uint64_t> seen;
    std::uint64_t record = first;
    for (int step = 0; step < logical_limit && seen.insert(record).second; ++step) {
        std::uint8_t sector[512];
        if (!read_table_sector(disk, record, sector_bytes, sector)) return;
        const std::uint8_t* logical = sector + 446;
        const std::uint8_t* link = sector + 446 + 16;
        if (logical[4] != 0 && !is_extended(logical[4])) add(out, record + le32(logical + 8), le32(logical + 12), sector_bytes);
        if (!is_extended(link[4]) || le32(link + 8) == 0) return;
        record = first + le32(link + 8);
    }
}

// Whether the disk's second sector of `sector_bytes` holds a GPT header.
bool gpt_header(image_source& disk, std::uint64_t sector_bytes, std::uint8_t (&header)[512]) {
    return disk.read(sector_bytes, header, sizeof header) && std::memcmp(header, "EFI PART", 8) == 0;
}

// The used entries of the GPT whose header is in the disk's second sector.
void add_gpt(image_source& disk, std::uint64_t sector_bytes, std::vector<partition>& out) {
    std::uint8_t header[512];
    if (!gpt_header(disk, sector_bytes, header)) return;
    const std::uint64_t entries_lba = le64(header + 72);
    const std::uint32_t count = le32(header + 80), entry_size = le32(header + 84);
    if (entry_size < 128 || entry_size > 4096 || entry_size % 8 != 0) return;
    if (entries_lba == 0 || entries_lba > disk.size() / sector_bytes) return;
    std::uint8_t entry[128];
    for (std::uint32_t i = 0; i < count && i < gpt_entry_limit; ++i) {
        if (!disk.read(entries_lba * sector_bytes + std::uint64_t{i} * entry_size, entry, sizeof entry)) return;
        static const std::uint8_t unused[16] = {};
        if (std::memcmp(entry, unused, 16) == 0) continue;
        const std::uint64_t first = le64(entry + 32), last = le64(entry + 40);
        if (last < first || first > disk.size() / sector_bytes) continue;
        add(out, first, last - first + 1, sector_bytes);
    }
}

}  // namespace

std::vector<partition> disk_partitions(image_source& disk) {
    std::vector<partition> out;
    std::uint8_t mbr[512], header[512];
    if (!read_table_sector(disk, 0, small_sectors, mbr)) return out;
    const std::uint64_t sector_bytes =
        !gpt_header(disk, small_sectors, header) && gpt_header(disk, large_sectors, header) ? large_sectors
                                                                                             : small_sectors;
    std::vector<std::uint64_t> extended;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* entry = mbr + 446 + 16 * i;
        const std::uint8_t type = entry[4];
        if (type == 0 || type == 0xEE) continue;  // unused; a GPT's guard
        if (is_extended(type)) {
            if (le32(entry + 8) != 0) extended.push_back(le32(entry + 8));
            continue;
        }
        add(out, le32(entry + 8), le32(entry + 12), sector_bytes);
    }
    for (std::uint64_t first : extended) add_logical(disk, first, sector_bytes, out);
    add_gpt(disk, sector_bytes, out);
    return out;
}

}  // namespace dsk
