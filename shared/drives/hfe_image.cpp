// HFE files: a 512-byte header ("HXCPICFE" for version 1, "HXCHFEV3" for
// version 3; the count of tracks and sides, the encoding, the bit rate),
// a table of tracks (where each starts, in 512-byte blocks, and its
// length in bytes), and each track's cells in blocks of 512 bytes, 256 of
// head 0 then 256 of head 1, the first cell of each byte in its low bit.
// Version 3 puts opcodes among the cells (bytes whose first four cells are
// all set, which no MFM cells can be): NOP, index, bit rate (one byte
// follows), skip bits (a count, then a byte of which only the cells after
// that count are cells), random (a weak byte).
#include <array>
#include <algorithm>
#include <cstring>

#include "drives/flux_images.h"
#include "drives/mfm_decoder.h"

namespace dsk {

namespace {

constexpr std::size_t block = 512;

std::uint8_t reversed(std::uint8_t b) {
    static const auto table = [] {
        std::array<std::uint8_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned r = 0;
            for (int k = 0; k < 8; ++k) r |= ((i >> k) & 1) << (7 - k);
            t[i] = static_cast<std::uint8_t>(r);
        }
        return t;
    }();
    return table[b];
}

// Cells appended one at a time or a byte at a time, packed high bit first.
struct cell_writer {
    std::vector<std::uint8_t> bytes;
    std::size_t count = 0;
    void put(unsigned cell) {
        if ((count & 7) == 0) bytes.push_back(0);
        if (cell) bytes.back() |= static_cast<std::uint8_t>(0x80 >> (count & 7));
        ++count;
    }
    void put_byte(std::uint8_t b, unsigned from = 0) {
        for (unsigned k = from; k < 8; ++k) put((b >> (7 - k)) & 1);
    }
};

// The cells of one head's bytes (in the file's order, low bit first).
cell_writer side_cells(const std::vector<std::uint8_t>& raw, bool version3) {
    cell_writer out;
    out.bytes.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::uint8_t b = reversed(raw[i]);
        if (!version3 || (b & 0xF0) != 0xF0) {
            out.put_byte(b);
            continue;
        }
        switch (b) {
            case 0xF2: ++i; break;  // bit rate: its value
            case 0xF3:              // skip bits: the count, then the byte
                if (i + 2 < raw.size()) out.put_byte(reversed(raw[i + 2]), reversed(raw[i + 1]) & 7);
                i += 2;
                break;
            case 0xF4: out.put_byte(0); break;  // a weak byte reads as nothing certain
            default: break;                     // NOP, index
        }
    }
    return out;
}

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::shared_ptr<image_source> decode_hfe(image_source& file) {
    std::uint8_t h[20];
    if (!file.read(0, h, sizeof h)) return nullptr;
    const bool version3 = std::memcmp(h, "HXCHFEV3", 8) == 0;
    if (!version3 && std::memcmp(h, "HXCPICFE", 8) != 0) return nullptr;
    const unsigned tracks = h[9], sides = h[10];
    if (tracks == 0 || sides < 1 || sides > 2) return nullptr;
    std::vector<std::uint8_t> table(std::size_t{tracks} * 4);
    if (!file.read(std::uint64_t{le16(h + 18)} * block, table.data(), table.size())) return nullptr;

    sector_collector sectors;
    std::vector<std::uint8_t> data, raw;
    for (unsigned t = 0; t < tracks && !sectors.exhausted(); ++t) {
        const std::uint64_t at = std::uint64_t{le16(&table[t * 4])} * block;
        const std::size_t length = le16(&table[t * 4 + 2]);
        data.resize(length);
        if (!file.read(at, data.data(), length)) continue;
        for (unsigned s = 0; s < sides; ++s) {
            // Every block of 512 holds 256 bytes of each head.
            raw.clear();
            for (std::size_t i = s * block / 2; i < length; i += block)
                raw.insert(raw.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                           data.begin() + static_cast<std::ptrdiff_t>(std::min(length, i + block / 2)));
            raw.resize(std::min(raw.size(), length / 2));
            cell_writer cells = side_cells(raw, version3);
            track_tally tally;
            sectors.decode(cell_track{cells.bytes.data(), cells.count, true}, s, tally);
            sectors.note_track(tally);
        }
    }
    return sectors.finish(unpacked_limit);
}

std::shared_ptr<image_source> hfe_image(file_handle& file) {
    return decode_file(file, {"HXCPICFE", "HXCHFEV3"}, decode_hfe);
}

}  // namespace dsk
