// Address marks as the cells show them:
//   MFM: three A1h bytes with a clock bit missing (cells 4489h each), then
//        the mark byte (FEh an ID field, FBh/F8h a data field) and the
//        field, every byte 16 cells, clock then data;
//   FM:  after the zero bytes of the sync (cells AAAAh), the mark byte
//        with clock C7h: F57Eh an ID field, F56Ah to F56Fh a data field.
// An ID field holds cylinder, head, number and size code, then its CRC; the
// data field that follows it within a few dozen bytes holds 128 << size
// code bytes, then its CRC.
#include "drives/mfm_decoder.h"

#include "drives/flux_images.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dsk {

std::uint16_t floppy_crc(const std::uint8_t* data, std::size_t n, std::uint16_t crc) {
    static const auto table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            std::uint16_t c = static_cast<std::uint16_t>(i << 8);
            for (int k = 0; k < 8; ++k) c = static_cast<std::uint16_t>(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
            t[i] = c;
        }
        return t;
    }();
    for (std::size_t i = 0; i < n; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

namespace {

constexpr std::uint64_t mfm_sync = 0x448944894489;  // three A1h sync bytes
constexpr std::uint64_t mfm_sync_mask = 0xFFFFFFFFFFFF;
constexpr std::uint32_t fm_id_mark = 0xAAAAF57E;
constexpr std::uint32_t fm_data_mark = 0xAAAAF56A;  // bits 0 and 2 vary: F8h to FBh
constexpr std::uint32_t fm_data_mask = 0xFFFFFFFA;
constexpr unsigned largest_size_code = 6;  // 8192-byte sectors
// How far past its ID field a sector's data mark may start, in bytes.
constexpr std::size_t data_mark_window = 64;
// Sectors of one track remembered for its tally (far more than any track holds).
constexpr std::size_t tally_limit = 512;

// Each cell of an FM pattern preceded by a zero cell: FM read with cells
// of half its own.
constexpr std::uint64_t doubled(std::uint32_t cells) {
    std::uint64_t out = 0;
    for (int i = 31; i >= 0; --i) out = out << 2 | ((cells >> i) & 1);
    return out;
}
constexpr std::uint64_t fm2_id_mark = doubled(fm_id_mark);
constexpr std::uint64_t fm2_data_mark = doubled(fm_data_mark);
constexpr std::uint64_t fm2_data_mask = doubled(fm_data_mask) | 0xAAAAAAAAAAAAAAAA;

class cell_reader {
public:
    explicit cell_reader(const cell_track& t) : t_(t) {}

    // The cell at `i`, or -1 past the end of cells that do not go round.
    int at(std::size_t i) const {
        if (i >= t_.count) {
            if (!t_.circular || t_.count == 0) return -1;
            i %= t_.count;
        }
        return (t_.cells[i >> 3] >> (7 - (i & 7))) & 1;
    }

    // `n` bytes from cell `i` on, each of 16 cells (`stride` 1) or 32 (2),
    // its data cells those after each clock cell; false past the end.
    bool bytes(std::size_t i, unsigned stride, std::uint8_t* out, std::size_t n) const {
        const std::size_t step = 2 * stride;
        if (!t_.circular && (t_.count < i || (t_.count - i) / (8 * step) < n)) return false;
        std::size_t pos = i + 2 * stride - 1;
        for (std::size_t k = 0; k < n; ++k) {
            unsigned b = 0;
            for (int j = 0; j < 8; ++j, pos += step) b = b << 1 | static_cast<unsigned>(at(pos));
            out[k] = static_cast<std::uint8_t>(b);
        }
        return true;
    }

private:
    const cell_track& t_;
};

std::size_t cell_limit = cell_work_limit;
std::size_t image_limit = unpacked_limit;

void add_once(std::vector<std::uint32_t>& keys, std::uint32_t key) {
    if (keys.size() < tally_limit && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

}  // namespace

void limit_cell_work(std::size_t cells, std::size_t image_bytes) {
    cell_limit = cells;
    image_limit = image_bytes;
}

std::size_t sector_collector::cell_limit_now() { return cell_limit; }

bool track_tally::settled(std::size_t usual) const {
    if (bad_ids > 0) return false;
    for (std::uint32_t key : seen)
        if (std::find(good.begin(), good.end(), key) == good.end()) return false;
    if (good.empty()) return revolutions >= 2;
    return good.size() >= usual;
}

void sector_collector::decode(const cell_track& track, unsigned head, track_tally& tally) {
    ++tally.revolutions;
    tally.bad_ids = 0;
    if (track.count > cell_limit - std::min(cells_decoded_, cell_limit)) {
        cells_decoded_ = cell_limit;
        overflowed_ = true;
        return;
    }
    cells_decoded_ += track.count;
    cell_reader in(track);

    // The ID field read last, and where it ended.
    bool have_id = false;
    std::uint8_t id[4] = {};
    std::size_t id_end = 0;
    unsigned id_stride = 1;

    std::vector<std::uint8_t> field;
    std::uint64_t shift = 0;
    for (std::size_t i = 0; i < track.count; ++i) {
        shift = shift << 1 | static_cast<unsigned>(in.at(i));
        // Where the mark byte starts, its stride, and the CRC of what
        // comes before it.
        std::size_t mark_at;
        unsigned stride;
        std::uint16_t crc;
        if ((shift & mfm_sync_mask) == mfm_sync) {
            mark_at = i + 1, stride = 1, crc = 0xCDB4;  // the CRC of A1h A1h A1h
        } else if (static_cast<std::uint32_t>(shift) == fm_id_mark ||
                   (static_cast<std::uint32_t>(shift) & fm_data_mask) == fm_data_mark) {
            mark_at = i - 15, stride = 1, crc = 0xFFFF;
        } else if (shift == fm2_id_mark || (shift & fm2_data_mask) == fm2_data_mark) {
            mark_at = i - 31, stride = 2, crc = 0xFFFF;
        } else {
            continue;
        }
        std::uint8_t head_bytes[7];  // the mark, then an ID field
        if (!in.bytes(mark_at, stride, head_bytes, 1)) break;
        const std::uint8_t mark = head_bytes[0];
        const std::size_t byte_cells = 16 * stride;

        if (mark == 0xFE) {
            if (!in.bytes(mark_at + byte_cells, stride, head_bytes + 1, 6)) break;
            if (floppy_crc(head_bytes, 7, crc) != 0) {
                ++tally.bad_ids;
                have_id = false;
                continue;
            }
            std::memcpy(id, head_bytes + 1, 4);
            have_id = id[3] <= largest_size_code;
            id_end = mark_at + 7 * byte_cells;
            id_stride = stride;
            if (have_id) add_once(tally.seen, sector_key(id[0], head, id[3], id[2]));
            i = id_end - 1;
            shift = 0;
            continue;
        }
        if ((mark & 0xFC) != 0xF8 || !have_id || stride != id_stride || mark_at < id_end ||
            mark_at - id_end > data_mark_window * byte_cells)
            continue;
        // A data field: the mark, the sector's bytes, the CRC.
        have_id = false;
        const std::size_t size = std::size_t{128} << id[3];
        field.resize(size + 3);
        field[0] = mark;
        if (!in.bytes(mark_at + byte_cells, stride, field.data() + 1, size + 2)) break;
        const bool good = floppy_crc(field.data(), field.size(), crc) == 0;
        const std::uint32_t key = sector_key(id[0], head, id[3], id[2]);
        store(key, field.data() + 1, size, good);
        if (!good) continue;
        add_once(tally.good, key);
        i = mark_at + (size + 3) * byte_cells - 1;
        shift = 0;
    }
}

void sector_collector::store(std::uint32_t key, const std::uint8_t* data, std::size_t size, bool good) {
    auto it = sectors_.find(key);
    if (it != sectors_.end()) {
        if (!it->second.good && good) it->second = {true, std::vector<std::uint8_t>(data, data + size)};
        return;
    }
    if (size > room_) {
        overflowed_ = true;
        return;
    }
    room_ -= size;
    sectors_.emplace(key, stored{good, std::vector<std::uint8_t>(data, data + size)});
}

void sector_collector::note_track(const track_tally& tally) {
    if (!tally.good.empty()) ++track_counts_[tally.good.size()];
}

std::size_t sector_collector::usual_sectors() const {
    std::size_t usual = 0, most = 0;
    for (auto [count, tracks] : track_counts_)
        if (tracks > most) usual = count, most = tracks;
    return usual;
}

namespace {

// The value most often counted, the smallest of equals; 0 when none was.
template <typename Counts>
unsigned most_common(const Counts& counts) {
    unsigned best = 0;
    std::size_t most = 0;
    for (unsigned v = 0; v < counts.size(); ++v)
        if (counts[v] > most) best = v, most = counts[v];
    return best;
}

unsigned cylinder_of(std::uint32_t key) { return key >> 12; }
unsigned head_of(std::uint32_t key) { return (key >> 11) & 1; }
unsigned size_code_of(std::uint32_t key) { return (key >> 8) & 7; }
unsigned number_of(std::uint32_t key) { return key & 0xFF; }

class decoded_source : public image_source {
public:
    decoded_source(std::vector<std::uint8_t> bytes, bool unreadable)
        : bytes_(std::move(bytes)), unreadable_(unreadable) {}

    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, void* buf, std::size_t n) override {
        if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
        if (n > 0) std::memcpy(buf, bytes_.data() + offset, n);
        return true;
    }
    bool unreadable_sectors() const override { return unreadable_; }

private:
    std::vector<std::uint8_t> bytes_;
    bool unreadable_;
};

}  // namespace

std::shared_ptr<image_source> decoded_image(std::vector<std::uint8_t> bytes, bool unreadable) {
    return std::make_shared<decoded_source>(std::move(bytes), unreadable);
}

std::shared_ptr<image_source> sector_collector::finish(std::size_t limit) {
    // The size most sectors read whole have.
    std::array<std::size_t, 8> sizes{};
    for (const auto& [key, s] : sectors_)
        if (s.good) ++sizes[size_code_of(key)];
    if (*std::max_element(sizes.begin(), sizes.end()) == 0) return nullptr;
    const unsigned size_code = most_common(sizes);

    // Their lowest number, the count most tracks hold, the cylinders and
    // heads: each track's highest number tells how many it holds.
    unsigned first = 255, cylinders = 0, heads = 1;
    std::map<unsigned, unsigned> highest;  // cylinder and head -> highest number
    for (const auto& [key, s] : sectors_) {
        if (!s.good || size_code_of(key) != size_code) continue;
        first = std::min(first, number_of(key));
        cylinders = std::max(cylinders, cylinder_of(key) + 1);
        if (head_of(key) == 1) heads = 2;
        unsigned& h = highest[key >> 11];
        h = std::max(h, number_of(key));
    }
    std::array<std::size_t, 257> spans{};
    for (auto [track, number] : highest) ++spans[number - first + 1];
    const unsigned per_track = most_common(spans);

    const std::size_t size = std::size_t{128} << size_code;
    const std::size_t total = std::size_t{cylinders} * heads * per_track * size;
    if (total > std::min(limit, image_limit)) return nullptr;
    std::vector<std::uint8_t> image;
    image.reserve(total);
    bool unreadable = overflowed_;
    for (unsigned c = 0; c < cylinders; ++c)
        for (unsigned h = 0; h < heads; ++h)
            for (unsigned r = first; r < first + per_track; ++r) {
                auto it = sectors_.find(sector_key(c, h, size_code, r));
                if (it == sectors_.end()) {
                    image.insert(image.end(), size, 0);
                    unreadable = true;
                    continue;
                }
                image.insert(image.end(), it->second.data.begin(), it->second.data.end());
                if (!it->second.good) unreadable = true;
            }
    return decoded_image(std::move(image), unreadable);
}

std::shared_ptr<image_source> decode_file(file_handle& file, std::initializer_list<std::string_view> magics,
                                          std::shared_ptr<image_source> (*decode)(image_source&)) {
    char start[8];
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(file.length().value_or(0), sizeof start));
    if (n == 0 || !file.read_at(0, start, n)) return nullptr;
    for (std::string_view magic : magics)
        if (magic.size() <= n && std::string_view(start, magic.size()) == magic) {
            borrowed_file source(file);
            return decode(source);
        }
    return nullptr;
}

}  // namespace dsk
