// DIM files (DIFC.X of the X68000, also used for PC-98 disks): a 256-byte
// header whose first byte names the disk's layout and whose bytes 1 on
// flag each track as present, "DIFC HEADER" at 0ABh, then the present
// tracks in order (cylinder, then side), each whole.  Absent tracks are
// empty.
#include <cstring>

#include "drives/floppy_containers.h"

namespace dsk {

namespace {

constexpr std::size_t header_bytes = 256, mark_at = 0xAB, track_flags = 170;
constexpr char mark[] = "DIFC HEADER";

struct dim_layout {
    std::uint8_t type;
    std::size_t cylinders, sectors, sector_bytes;  // two sides
};
constexpr dim_layout layouts[] = {
    {0, 77, 8, 1024},   // 2HD, 1232K
    {1, 80, 9, 1024},   // 2HS
    {2, 80, 15, 512},   // 2HC, 1.2M
    {3, 80, 9, 1024},   // 2HDE
    {9, 80, 18, 512},   // 2HQ, 1.44M
};

const dim_layout* layout_of(std::uint8_t type) {
    for (const dim_layout& l : layouts)
        if (l.type == type) return &l;
    return nullptr;
}

}  // namespace

bool is_dim(const std::uint8_t* head, std::size_t n, std::uint64_t) {
    return n >= header_bytes && std::memcmp(head + mark_at, mark, sizeof mark - 1) == 0 && layout_of(head[0]);
}

std::optional<floppy_sectors> unpack_dim(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    if (!is_dim(data, size, size)) return std::nullopt;
    const dim_layout& l = *layout_of(data[0]);
    const std::size_t track_bytes = l.sectors * l.sector_bytes, tracks = l.cylinders * 2;
    if (tracks * track_bytes > limit) return std::nullopt;
    floppy_sectors disk;
    disk.bytes.assign(tracks * track_bytes, 0);
    std::size_t at = header_bytes;
    for (std::size_t t = 0; t < tracks && t < track_flags; ++t) {
        if (!data[1 + t]) continue;
        // A file cut short holds the tracks before the cut.
        const std::size_t n = std::min(track_bytes, size - at);
        std::memcpy(disk.bytes.data() + t * track_bytes, data + at, n);
        at += n;
    }
    return disk;
}

}  // namespace dsk
