// HxC MFM files: a 19-byte header ("HXCMFM" and a zero byte, the count of
// tracks and of sides, speed, bit rate, interface, where the track table
// is), a table of 11 bytes a track and head (track, head, length and place
// of its cells), and each track's cells, the first in each byte's high bit.
#include <algorithm>
#include <cstring>

#include "drives/flux_images.h"
#include "drives/mfm_decoder.h"

namespace dsk {

namespace {

constexpr std::size_t header_bytes = 19, entry_bytes = 11;
constexpr std::size_t most_entries = 512;          // 256 tracks of two heads
constexpr std::size_t longest_track = 256u << 10;  // bytes; a track of extra density has 50,000

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::shared_ptr<image_source> decode_hxc_mfm(image_source& file) {
    std::uint8_t h[header_bytes];
    if (!file.read(0, h, sizeof h) || std::memcmp(h, "HXCMFM", 7) != 0) return nullptr;
    const std::size_t entries = std::size_t{static_cast<unsigned>(h[7] | h[8] << 8)} * h[9];
    if (entries == 0 || entries > most_entries) return nullptr;
    std::vector<std::uint8_t> table(entries * entry_bytes);
    if (!file.read(le32(h + 15), table.data(), table.size())) return nullptr;

    sector_collector sectors;
    std::vector<std::uint8_t> cells;
    for (std::size_t e = 0; e < entries && !sectors.exhausted(); ++e) {
        const std::uint8_t* entry = &table[e * entry_bytes];
        const std::size_t length = std::min<std::size_t>(le32(entry + 3), longest_track);
        cells.resize(length);
        if (!file.read(le32(entry + 7), cells.data(), length)) continue;
        track_tally tally;
        sectors.decode(cell_track{cells.data(), length * 8, true}, entry[2] & 1, tally);
        sectors.note_track(tally);
    }
    return sectors.finish(unpacked_limit);
}

std::shared_ptr<image_source> hxc_mfm_image(file_handle& file) {
    return decode_file(file, {std::string_view("HXCMFM", 7)}, decode_hxc_mfm);
}

}  // namespace dsk
