// CopyQM files: a 133-byte header ("CQ" 14h, then the disk's BIOS
// parameter block from its bytes per sector on, a description, the used and
// total cylinders at 5Ah and 5Bh, a comment length at 6Fh, the whole header
// summing to 0 modulo 256), the comment, then the sectors of the used
// cylinders in cylinder, head, sector order, packed in runs: a signed
// 16-bit count, then that many bytes as they are, or (a negative count)
// one byte repeated that many times.  The sectors past the packed ones
// are empty.
#include <cstring>

#include "drives/floppy_containers.h"

namespace dsk {

namespace {

constexpr std::size_t header_bytes = 133;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

struct copyqm_geometry {
    std::size_t sector_bytes, sectors, heads, used_cylinders, cylinders;
    std::size_t image_bytes() const { return cylinders * heads * sectors * sector_bytes; }
};

// The disk's layout as the header gives it; nothing when it makes no sense.
std::optional<copyqm_geometry> geometry_of(const std::uint8_t* h) {
    copyqm_geometry g{le16(h + 0x03), le16(h + 0x10), le16(h + 0x12), h[0x5A], h[0x5B]};
    const bool size_ok = g.sector_bytes >= 128 && g.sector_bytes <= 8192 && (g.sector_bytes & (g.sector_bytes - 1)) == 0;
    if (!size_ok || g.sectors == 0 || g.sectors > 255 || g.heads == 0 || g.heads > 2) return std::nullopt;
    if (g.used_cylinders > g.cylinders) g.cylinders = g.used_cylinders;
    if (g.cylinders == 0) return std::nullopt;
    return g;
}

}  // namespace

bool is_copyqm(const std::uint8_t* head, std::size_t n, std::uint64_t) {
    if (n < header_bytes || std::memcmp(head, "CQ\x14", 3) != 0) return false;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < header_bytes; ++i) sum = static_cast<std::uint8_t>(sum + head[i]);
    return sum == 0 && geometry_of(head).has_value();
}

std::optional<floppy_sectors> unpack_copyqm(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    if (!is_copyqm(data, size, size)) return std::nullopt;
    const copyqm_geometry g = *geometry_of(data);
    if (g.image_bytes() > limit) return std::nullopt;
    const std::size_t packed = g.used_cylinders * g.heads * g.sectors * g.sector_bytes;
    std::size_t at = header_bytes + le16(data + 0x6F);  // past the comment
    floppy_sectors disk;
    disk.bytes.reserve(g.image_bytes());
    std::vector<std::uint8_t>& out = disk.bytes;
    while (out.size() < packed && at + 2 <= size) {
        const auto count = static_cast<std::int16_t>(le16(data + at));
        at += 2;
        if (count >= 0) {
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), packed - out.size());
            if (n > size - at) return std::nullopt;
            out.insert(out.end(), data + at, data + at + n);
            at += static_cast<std::size_t>(count);
        } else {
            if (at >= size) return std::nullopt;
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(-count), packed - out.size());
            out.insert(out.end(), n, data[at]);
            at += 1;
        }
    }
    // A file that ends early holds the sectors it packs; the rest are empty.
    out.resize(g.image_bytes(), 0);
    return disk;
}

}  // namespace dsk
