// Atari ST MSA files: a 10-byte header of big-endian words (0E0Fh, sectors
// a track, sides less one, first and last track), then each track of the
// first to the last (both sides of a cylinder in turn) as a word giving
// its length and its bytes: as they are when the length is the whole
// track's, else packed, E5h starting a run (E5h, the byte, a word count)
// and every other byte standing for itself.  The tracks before the first
// are empty.
#include <cstring>

#include "drives/floppy_containers.h"

namespace dsk {

namespace {

constexpr std::size_t header_bytes = 10, sector_bytes = 512;

std::size_t be16(const std::uint8_t* p) { return static_cast<std::size_t>(p[0] << 8 | p[1]); }

}  // namespace

bool is_msa(const std::uint8_t* head, std::size_t n, std::uint64_t) {
    if (n < header_bytes || be16(head) != 0x0E0F) return false;
    const std::size_t sectors = be16(head + 2), sides = be16(head + 4), first = be16(head + 6), last = be16(head + 8);
    return sectors >= 1 && sectors <= 255 && sides <= 1 && first <= last && last <= 255;
}

std::optional<floppy_sectors> unpack_msa(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    if (!is_msa(data, size, size)) return std::nullopt;
    const std::size_t track_bytes = be16(data + 2) * sector_bytes, sides = be16(data + 4) + 1;
    const std::size_t first = be16(data + 6), last = be16(data + 8);
    if ((last + 1) * sides > limit / track_bytes) return std::nullopt;
    floppy_sectors disk;
    std::vector<std::uint8_t>& out = disk.bytes;
    out.reserve((last + 1) * sides * track_bytes);
    out.resize(first * sides * track_bytes, 0);
    std::size_t at = header_bytes;
    for (std::size_t track = first * sides; track < (last + 1) * sides; ++track) {
        if (size - at < 2) return std::nullopt;
        const std::size_t length = be16(data + at);
        at += 2;
        if (length > size - at) return std::nullopt;
        const std::uint8_t* p = data + at;
        at += length;
        const std::size_t end = out.size() + track_bytes;
        if (length == track_bytes) {
            out.insert(out.end(), p, p + length);
            continue;
        }
        for (std::size_t i = 0; i < length;) {
            if (p[i] != 0xE5) {
                if (out.size() == end) return std::nullopt;
                out.push_back(p[i++]);
                continue;
            }
            if (length - i < 4) return std::nullopt;
            const std::size_t run = be16(p + i + 2);
            if (run > end - out.size()) return std::nullopt;
            out.insert(out.end(), run, p[i + 1]);
            i += 4;
        }
        if (out.size() != end) return std::nullopt;
    }
    return disk;
}

}  // namespace dsk
