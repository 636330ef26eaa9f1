// NFD files of the PC-98 emulator T98-Next, revision 0: "T98FDDIMAGE.R0",
// a comment, the header's size at 110h, then from 120h a table of 163
// tracks of 26 sector IDs of 16 bytes (cylinder, head, number, size code,
// FM or MFM, deleted mark, status, ...; a cylinder of FFh for none), and
// after the header the data of every sector of the table in its order.
// A status other than 0 records a sector read with an error.
#include <cstring>

#include "drives/floppy_containers.h"
#include "drives/floppy_tracks.h"

namespace dsk {

namespace {

constexpr char mark[] = "T98FDDIMAGE.R0";
constexpr std::size_t table_at = 0x120, tracks = 163, ids = 26, id_bytes = 16;
constexpr std::size_t table_end = table_at + tracks * ids * id_bytes;
constexpr unsigned largest_size_code = 6;  // 8192 bytes

std::uint64_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint64_t{p[3]} << 24);
}

}  // namespace

bool is_nfd(const std::uint8_t* head, std::size_t n, std::uint64_t) {
    return n >= sizeof mark && std::memcmp(head, mark, sizeof mark) == 0;
}

std::optional<floppy_sectors> unpack_nfd(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    if (size < table_end || !is_nfd(data, size, size)) return std::nullopt;
    const std::uint64_t header = le32(data + 0x110);
    if (header < table_end || header > size) return std::nullopt;
    std::size_t at = static_cast<std::size_t>(header);
    floppy_tracks found(limit);
    bool unreadable = false;
    for (std::size_t t = 0; t < tracks; ++t) {
        for (std::size_t s = 0; s < ids; ++s) {
            const std::uint8_t* id = data + table_at + (t * ids + s) * id_bytes;
            if (id[0] == 0xFF) continue;
            if (id[3] > largest_size_code) return std::nullopt;
            const std::size_t length = std::size_t{128} << id[3];
            if (length > size - at) return std::nullopt;
            if (id[6] != 0) unreadable = true;
            const auto cylinder = static_cast<unsigned>(t / 2), side = static_cast<unsigned>(t % 2);
            if (!found.add_bytes(cylinder, side, id[2], data + at, length)) return std::nullopt;
            at += length;
        }
    }
    return floppy_sectors{found.take_image(), unreadable};
}

}  // namespace dsk
