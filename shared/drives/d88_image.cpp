// D88 and D77 files (PC-98, PC-88, FM-7): a 2B0h-byte header (a name, the
// write protection at 1Ah, the media at 1Bh, the disk's size at 1Ch, then
// 164 track offsets), and each track as sectors, each a 16-byte header
// (cylinder, head, number, size code, the track's sector count, density,
// deleted mark, status, the data's length at 0Eh) and its data.  Track i
// is cylinder i / 2, side i % 2.  A status from A0h up records a sector
// read with an error.
#include <cstring>

#include "drives/floppy_containers.h"
#include "drives/floppy_tracks.h"

namespace dsk {

namespace {

constexpr std::size_t header_bytes = 0x2B0, table_at = 0x20, tracks = 164, sector_header = 16;
constexpr std::size_t largest_sector = 8192;

std::size_t le16(const std::uint8_t* p) { return static_cast<std::size_t>(p[0] | (p[1] << 8)); }
std::uint64_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint64_t{p[3]} << 24);
}

bool known_media(std::uint8_t m) { return m == 0x00 || m == 0x10 || m == 0x20 || m == 0x30 || m == 0x40; }

}  // namespace

bool is_d88(const std::uint8_t* head, std::size_t n, std::uint64_t size) {
    if (n < header_bytes || (head[0x1A] != 0 && head[0x1A] != 0x10) || !known_media(head[0x1B])) return false;
    const std::uint64_t disk = le32(head + 0x1C);
    if (disk < header_bytes || disk > size) return false;
    // Every track offset lies past the table and inside the disk, and at
    // least one track is there.
    bool any = false;
    for (std::size_t t = 0; t < tracks; ++t) {
        const std::uint64_t at = le32(head + table_at + 4 * t);
        if (at == 0) continue;
        if (at < table_at + 4 * t + 4 || at >= disk) return false;
        any = true;
    }
    return any;
}

std::optional<floppy_sectors> unpack_d88(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    if (!is_d88(data, size, size)) return std::nullopt;
    const std::size_t disk = static_cast<std::size_t>(le32(data + 0x1C));
    floppy_tracks found(limit);
    bool unreadable = false;
    for (std::size_t t = 0; t < tracks; ++t) {
        std::size_t at = static_cast<std::size_t>(le32(data + table_at + 4 * t));
        if (at == 0) continue;
        std::size_t count = 1;
        for (std::size_t s = 0; s < count; ++s) {
            if (disk - at < sector_header) return std::nullopt;
            const std::uint8_t* h = data + at;
            if (s == 0) count = le16(h + 4);
            const std::size_t length = le16(h + 14);
            at += sector_header;
            if (length > largest_sector || length > disk - at) return std::nullopt;
            if (h[8] >= 0xA0) unreadable = true;
            const auto cylinder = static_cast<unsigned>(t / 2), side = static_cast<unsigned>(t % 2);
            if (!found.add_bytes(cylinder, side, h[2], data + at, length)) return std::nullopt;
            at += length;
        }
    }
    return floppy_sectors{found.take_image(), unreadable};
}

}  // namespace dsk
