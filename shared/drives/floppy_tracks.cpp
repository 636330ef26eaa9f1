#include "drives/floppy_tracks.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dsk {

std::uint8_t* floppy_tracks::add(unsigned cylinder, unsigned head, unsigned number, std::size_t size) {
    if (number > 255 || bytes_.size() > limit_ || size > limit_ - bytes_.size()) return nullptr;
    track& t = tracks_[{cylinder, head}];
    if (t.numbers.test(number)) {
        // Read, then dropped: the first sector of a number counts.
        dropped_.resize(size);
        return dropped_.data();
    }
    t.numbers.set(number);
    // Room for a floppy at once: its pages are only taken as they are
    // written, and the sectors are never copied as the image grows.
    if (bytes_.capacity() == 0) bytes_.reserve(std::min(limit_, first_room));
    const std::size_t at = bytes_.size();
    bytes_.resize(at + size);
    t.sectors.push_back({number, at, size});
    return bytes_.data() + at;
}

bool floppy_tracks::add_filled(unsigned cylinder, unsigned head, unsigned number, std::size_t size,
                               std::uint8_t fill) {
    std::uint8_t* p = add(cylinder, head, number, size);
    if (!p) return false;
    std::memset(p, fill, size);
    return true;
}

bool floppy_tracks::add_bytes(unsigned cylinder, unsigned head, unsigned number, const std::uint8_t* data,
                              std::size_t size) {
    std::uint8_t* p = add(cylinder, head, number, size);
    if (!p) return false;
    if (size > 0) std::memcpy(p, data, size);
    return true;
}

std::vector<std::uint8_t> floppy_tracks::take_image() {
    // Most archives store the tracks and their sectors in order: the
    // sectors as read are then the image already.
    bool in_order = true;
    std::size_t total = 0;
    for (auto& [where, t] : tracks_) {
        std::sort(t.sectors.begin(), t.sectors.end(),
                  [](const sector& a, const sector& b) { return a.number < b.number; });
        for (const sector& s : t.sectors) {
            in_order = in_order && s.at == total;
            total += s.size;
        }
    }
    std::vector<std::uint8_t> image;
    if (in_order) {
        image = std::exchange(bytes_, {});
    } else {
        image.reserve(total);
        for (const auto& [where, t] : tracks_)
            for (const sector& s : t.sectors)
                image.insert(image.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(s.at),
                             bytes_.begin() + static_cast<std::ptrdiff_t>(s.at + s.size));
    }
    bytes_.clear();
    tracks_.clear();
    return image;
}

}  // namespace dsk
