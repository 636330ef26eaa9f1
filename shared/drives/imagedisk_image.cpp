// ImageDisk files: an ASCII header line starting "IMD ", a comment ended by
// 1Ah, then one record a track: mode, cylinder, head (bit 7: a cylinder
// map follows, bit 6: a head map), sector count, sector size code, the
// sector numbering map, the optional maps, and one record a sector whose
// first byte says what follows: 0 no data (unavailable), an odd type the
// sector's bytes, an even type one byte that fills the sector.  Types 5 to
// 8 are sectors read with a data error: they and the unavailable ones are
// the sectors the file records as unreadable.
#include <cstring>

#include "drives/floppy_containers.h"
#include "drives/floppy_tracks.h"
#include "drives/image_source.h"

namespace dsk {

namespace {

// A cursor over the file's bytes that never reads past their end.
class byte_reader {
public:
    byte_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool at_end() const { return at_ == size_; }
    // The next n bytes, or null when fewer are left.
    const std::uint8_t* take(std::size_t n) {
        if (n > size_ - at_) return nullptr;
        const std::uint8_t* p = data_ + at_;
        at_ += n;
        return p;
    }
    bool skip_past(std::uint8_t mark) {
        const void* p = std::memchr(data_ + at_, mark, size_ - at_);
        if (!p) return false;
        at_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - data_) + 1;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr unsigned largest_size_code = 6;  // 8192-byte sectors
constexpr unsigned last_sector_type = 8;

constexpr unsigned first_error_type = 5;

bool read_track(byte_reader& in, floppy_tracks& tracks, bool& unreadable) {
    const std::uint8_t* h = in.take(5);
    if (!h) return false;
    const unsigned mode = h[0], cylinder = h[1], head = h[2] & 0x3F, count = h[3], size_code = h[4];
    if (mode > 5 || size_code > largest_size_code) return false;
    const std::size_t size = std::size_t{128} << size_code;
    const std::uint8_t* numbers = in.take(count);
    if (!numbers) return false;
    if ((h[2] & 0x80) && !in.take(count)) return false;  // cylinder map
    if ((h[2] & 0x40) && !in.take(count)) return false;  // head map
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t* type = in.take(1);
        if (!type || *type > last_sector_type) return false;
        if (*type == 0 || *type >= first_error_type) unreadable = true;
        bool added;
        if (*type == 0) {
            added = tracks.add_filled(cylinder, head, numbers[i], size, 0);
        } else if (*type % 2 == 0) {
            const std::uint8_t* fill = in.take(1);
            added = fill && tracks.add_filled(cylinder, head, numbers[i], size, *fill);
        } else {
            const std::uint8_t* data = in.take(size);
            added = data && tracks.add_bytes(cylinder, head, numbers[i], data, size);
        }
        if (!added) return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> unpack_imagedisk(const std::uint8_t* data, std::size_t size,
                                                          std::size_t limit, bool* unreadable) {
    if (size < 4 || std::memcmp(data, "IMD ", 4) != 0) return std::nullopt;
    byte_reader in(data, size);
    if (!in.skip_past(0x1A)) return std::nullopt;
    floppy_tracks tracks(limit);
    bool any_unreadable = false;
    while (!in.at_end())
        if (!read_track(in, tracks, any_unreadable)) return std::nullopt;
    if (unreadable) *unreadable = any_unreadable;
    return tracks.take_image();
}

bool is_imagedisk(const std::uint8_t* head, std::size_t n, std::uint64_t) {
    return n >= 4 && std::memcmp(head, "IMD ", 4) == 0;
}

}  // namespace dsk
