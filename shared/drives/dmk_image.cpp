// DMK files: a 16-byte header (write protection 00h or FFh, tracks, the
// bytes a track as a little-endian word, flags: 10h one side, 40h single
// density, 80h density ignored; zeros up to 12, then 0 or 12345678h),
// then each track of each side in turn, as it was read off the disk: a
// table of 64 words pointing at each sector's ID mark (8000h for a
// double-density sector, 0 ending the table), then the track's bytes.  A
// single-density sector's bytes stand twice over unless the flags say
// otherwise.  Each sector is an ID field (FEh, cylinder, head, number,
// size code, CRC) and after it a data field (F8h to FBh, the bytes, CRC);
// a data field missing or whose CRC fails makes the sector unreadable.
#include <cstring>

#include "drives/floppy_containers.h"
#include "drives/floppy_tracks.h"

namespace dsk {

namespace {

constexpr std::size_t header_bytes = 16, table_bytes = 128, largest_track = 0x4000;
constexpr unsigned largest_size_code = 6;  // 8192 bytes
// How far past its ID field a sector's data mark may begin.
constexpr std::size_t data_mark_window = 64;

struct dmk_layout {
    std::size_t tracks, sides, track_bytes;
    bool single_density_once;  // single-density bytes stand once
};

std::size_t le16(const std::uint8_t* p) { return static_cast<std::size_t>(p[0] | (p[1] << 8)); }

// The layout the header gives; false when it is no DMK header.
bool layout_of(const std::uint8_t* h, dmk_layout& l) {
    if ((h[0] != 0x00 && h[0] != 0xFF) || h[1] == 0) return false;
    for (std::size_t i = 5; i < 12; ++i)
        if (h[i] != 0) return false;
    const bool native = h[12] == 0x78 && h[13] == 0x56 && h[14] == 0x34 && h[15] == 0x12;
    if (!native && (h[12] | h[13] | h[14] | h[15]) != 0) return false;
    l = {h[1], (h[4] & 0x10) ? 1u : 2u, le16(h + 2), (h[4] & 0xC0) != 0};
    return l.track_bytes > table_bytes && l.track_bytes <= largest_track;
}

// CRC-CCITT (polynomial 1021h) of a field, from FFFFh, with the three A1h
// sync bytes that precede a double-density field.
std::uint16_t field_crc(const std::uint8_t* p, std::size_t step, std::size_t n, bool double_density) {
    std::uint16_t crc = 0xFFFF;
    auto add = [&](std::uint8_t byte) {
        crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
        for (int i = 0; i < 8; ++i) crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    };
    if (double_density)
        for (int i = 0; i < 3; ++i) add(0xA1);
    for (std::size_t i = 0; i < n; ++i) add(p[i * step]);
    return crc;
}

// The sectors of one track into `found`; false when the image would pass
// its limit.
bool read_track(const std::uint8_t* track, const dmk_layout& l, unsigned cylinder, unsigned side,
                floppy_tracks& found, bool& unreadable, std::vector<std::uint8_t>& data) {
    for (std::size_t k = 0; k < table_bytes / 2; ++k) {
        const std::size_t pointer = le16(track + 2 * k);
        if (pointer == 0) break;
        const bool double_density = pointer & 0x8000;
        const std::size_t step = double_density || l.single_density_once ? 1 : 2;
        std::size_t at = pointer & 0x3FFF;
        // The ID field: FEh and four bytes, then the CRC.
        if (at < table_bytes || at + 7 * step > l.track_bytes || track[at] != 0xFE) continue;
        const std::uint8_t* id = track + at;
        const std::uint16_t id_crc = static_cast<std::uint16_t>(id[5 * step] << 8 | id[6 * step]);
        if (field_crc(id, step, 5, double_density) != id_crc || id[4 * step] > largest_size_code) continue;
        const unsigned number = id[3 * step];
        const std::size_t size = std::size_t{128} << id[4 * step];
        // The data mark, then the bytes and their CRC.
        at += 7 * step;
        std::size_t mark = at;
        const std::size_t window_end = std::min(l.track_bytes, at + data_mark_window * step);
        while (mark < window_end && !(track[mark] >= 0xF8 && track[mark] <= 0xFB)) mark += step;
        data.assign(size, 0);
        bool good = false;
        if (mark < window_end && mark + (size + 3) * step <= l.track_bytes) {
            for (std::size_t i = 0; i < size; ++i) data[i] = track[mark + (1 + i) * step];
            const std::uint8_t* crc = track + mark + (1 + size) * step;
            good = field_crc(track + mark, step, size + 1, double_density) == (crc[0] << 8 | crc[step]);
        }
        if (!good) unreadable = true;
        if (!found.add_bytes(cylinder, side, number, data.data(), size)) return false;
    }
    return true;
}

}  // namespace

bool is_dmk(const std::uint8_t* head, std::size_t n, std::uint64_t size) {
    dmk_layout l;
    if (n < header_bytes || !layout_of(head, l)) return false;
    return size >= header_bytes + std::uint64_t{l.tracks} * l.sides * l.track_bytes;
}

std::optional<floppy_sectors> unpack_dmk(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    dmk_layout l;
    if (!is_dmk(data, size, size) || !layout_of(data, l)) return std::nullopt;
    floppy_tracks found(limit);
    bool unreadable = false;
    std::vector<std::uint8_t> sector;
    for (std::size_t t = 0; t < l.tracks; ++t)
        for (std::size_t side = 0; side < l.sides; ++side) {
            const std::uint8_t* track = data + header_bytes + (t * l.sides + side) * l.track_bytes;
            if (!read_track(track, l, static_cast<unsigned>(t), static_cast<unsigned>(side), found, unreadable, sector))
                return std::nullopt;
        }
    return floppy_sectors{found.take_image(), unreadable};
}

}  // namespace dsk
