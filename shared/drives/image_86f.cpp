// 86F files: "86BF", a version, 16 bits of disk flags (bit 3 two sides,
// bits 1-2 the density, bit 7 cell counts given, bit 11 bytes swapped in
// pairs, bit 12 with bits 5-6 clear: a count is the track's whole count),
// a table of 512 track offsets (track = cylinder * sides + head, 0 none),
// and for each track 16 bits of flags (encoding, rate, speed), the cell
// count if given, the index's place, then its cells, the first in the
// high bit of the first byte.  Without a whole count a track's cells are
// its rate's worth of one revolution.
#include <algorithm>
#include <cstring>

#include "drives/flux_images.h"
#include "drives/mfm_decoder.h"

namespace dsk {

namespace {

constexpr std::size_t table_at = 8, table_entries = 512;
constexpr std::size_t most_cells = 1u << 21;  // two extra-density revolutions

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}

// The cells of one revolution at a track's rate and speed.
std::size_t revolution_cells(unsigned track_flags) {
    static const unsigned rates[8] = {500, 300, 250, 1000, 250, 2000, 250, 250};
    unsigned kbps = rates[track_flags & 7];
    if (((track_flags >> 3) & 3) == 0) kbps /= 2;  // FM
    const unsigned rpm = (track_flags & 0xE0) == 0x20 ? 360 : 300;
    return std::size_t{kbps} * 2000 * 60 / rpm;
}

}  // namespace

std::shared_ptr<image_source> decode_86f(image_source& file) {
    std::uint8_t h[table_at + table_entries * 4];
    if (!file.read(0, h, sizeof h) || std::memcmp(h, "86BF", 4) != 0) return nullptr;
    const unsigned flags = static_cast<unsigned>(h[6] | h[7] << 8);
    const unsigned sides = flags & 0x08 ? 2 : 1;
    const bool counts = flags & 0x80;
    const bool whole_counts = counts && (flags & 0x1000) && (flags & 0x60) == 0;
    const bool swapped = flags & 0x800;

    sector_collector sectors;
    std::vector<std::uint8_t> cells;
    for (std::size_t t = 0; t < table_entries && !sectors.exhausted(); ++t) {
        const std::uint64_t at = le32(h + table_at + 4 * t);
        std::uint8_t th[10];
        if (at == 0 || !file.read(at, th, counts ? 10 : 6)) continue;
        const unsigned track_flags = static_cast<unsigned>(th[0] | th[1] << 8);
        std::size_t count = revolution_cells(track_flags);
        if (counts) {
            const auto given = static_cast<std::int32_t>(le32(th + 2));
            if (whole_counts) count = static_cast<std::uint32_t>(given);
            else if (given >= -1024 && given <= 1024) count = static_cast<std::size_t>(static_cast<std::int64_t>(count) + given);
        }
        const std::uint64_t data_at = at + (counts ? 10 : 6);
        if (data_at >= file.size()) continue;
        count = static_cast<std::size_t>(std::min<std::uint64_t>({count, most_cells, (file.size() - data_at) * 8}));
        cells.assign((count + 15) / 16 * 2, 0);
        if (cells.empty() || !file.read(data_at, cells.data(), std::min<std::uint64_t>(cells.size(), file.size() - data_at)))
            continue;
        if (swapped)
            for (std::size_t i = 0; i + 1 < cells.size(); i += 2) std::swap(cells[i], cells[i + 1]);
        track_tally tally;
        sectors.decode(cell_track{cells.data(), count, true}, static_cast<unsigned>(t % sides), tally);
        sectors.note_track(tally);
    }
    return sectors.finish(unpacked_limit);
}

std::shared_ptr<image_source> image_86f(file_handle& file) {
    return decode_file(file, {"86BF"}, decode_86f);
}

}  // namespace dsk
