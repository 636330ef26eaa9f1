// FDI files of the PC-98 emulator Anex86: a header of little-endian
// 32-bit words (0, the drive type, the header's size, the size of the
// sectors, the bytes a sector, sectors a track, sides, cylinders), then
// the sectors as a raw image holds them.  Told by the words agreeing with
// each other and with the file's size.
#include "drives/floppy_containers.h"

namespace dsk {

namespace {

constexpr std::size_t fields_bytes = 32;

std::uint64_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint64_t{p[3]} << 24);
}

}  // namespace

bool is_fdi(const std::uint8_t* head, std::size_t n, std::uint64_t size) {
    if (n < fields_bytes || le32(head) != 0) return false;
    const std::uint64_t header = le32(head + 8), data = le32(head + 12), sector = le32(head + 16);
    const std::uint64_t sectors = le32(head + 20), sides = le32(head + 24), cylinders = le32(head + 28);
    if (header < fields_bytes || header > (1u << 16) || sector < 128 || sector > 8192 || (sector & (sector - 1)))
        return false;
    if (sectors == 0 || sectors > 255 || sides == 0 || sides > 2 || cylinders == 0 || cylinders > 255) return false;
    return data == sector * sectors * sides * cylinders && header + data == size;
}

std::optional<floppy_sectors> unpack_fdi(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    if (!is_fdi(data, size, size)) return std::nullopt;
    const std::size_t header = static_cast<std::size_t>(le32(data + 8));
    if (size - header > limit) return std::nullopt;
    return floppy_sectors{std::vector<std::uint8_t>(data + header, data + size), false};
}

}  // namespace dsk
