// SuperCard Pro files (Greaseweazle writes them too): a 16-byte header
// ("SCP", version, disk type, revolutions, first and last track, flags,
// width of an interval, heads, resolution, checksum), a table of where each
// track's header is (168 entries, track = cylinder * 2 + head), and for each
// track "TRK", its number, and per revolution its duration, its count of
// intervals and where they are (from the track's header); each interval
// is a big-endian 16-bit count of ticks of 25 ns, 0 adding 65536 to the next.
#include <algorithm>
#include <cstring>

#include "drives/flux_images.h"
#include "drives/flux_pll.h"

namespace dsk {

namespace {

constexpr std::size_t header_bytes = 0x10, table_entries = 168;
constexpr unsigned most_revolutions = 32;

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}

class scp_source : public flux_source {
public:
    explicit scp_source(image_source& file) : file_(file) {}

    bool open() {
        std::uint8_t h[header_bytes + table_entries * 4];
        if (!file_.read(0, h, sizeof h) || std::memcmp(h, "SCP", 3) != 0) return false;
        const unsigned revolutions = std::min<unsigned>(h[5], most_revolutions);
        if (revolutions == 0 || (h[9] != 0 && h[9] != 16)) return false;
        const unsigned heads = h[10];
        const unsigned last = std::min<unsigned>(h[7], table_entries - 1);
        std::vector<std::uint8_t> entries(revolutions * 12);
        for (unsigned n = h[6]; n <= last; ++n) {
            const std::uint64_t at = le32(h + header_bytes + 4 * n);
            std::uint8_t trk[4];
            if (at == 0 || !file_.read(at, trk, 4) || std::memcmp(trk, "TRK", 3) != 0) continue;
            if (!file_.read(at + 4, entries.data(), entries.size())) continue;
            track t{at, heads == 1 ? 0u : heads == 2 ? 1u : n & 1u, {}};
            for (unsigned r = 0; r < revolutions; ++r) {
                // A revolution's intervals are read only as far as the file goes.
                const std::uint64_t start = at + le32(&entries[r * 12 + 8]);
                std::uint64_t count = le32(&entries[r * 12 + 4]);
                if (start >= file_.size()) break;
                count = std::min<std::uint64_t>(count, (file_.size() - start) / 2);
                t.revolutions.push_back({start, count});
            }
            tracks_.push_back(std::move(t));
        }
        return !tracks_.empty();
    }

    std::size_t tracks() const override { return tracks_.size(); }
    unsigned head(std::size_t t) const override { return tracks_[t].head; }
    unsigned revolutions(std::size_t t) override { return static_cast<unsigned>(tracks_[t].revolutions.size()); }

    bool read(std::size_t t, unsigned r, std::vector<std::uint32_t>& intervals, std::size_t limit,
              std::size_t& consumed) override {
        intervals.clear();
        owed_ = 0;
        const auto& revs = tracks_[t].revolutions;
        std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(revs[r].count, limit));
        if (!take(revs[r].start, count, intervals)) return false;
        consumed = count;
        // A part of the next revolution, for a sector across the index.
        if (r + 1 < revs.size()) {
            std::size_t more = static_cast<std::size_t>(std::min<std::uint64_t>(revs[r + 1].count, limit - count) / 8);
            if (take(revs[r + 1].start, more, intervals)) consumed += more;
        }
        return true;
    }

private:
    struct revolution {
        std::uint64_t start, count;
    };
    struct track {
        std::uint64_t at;
        unsigned head;
        std::vector<revolution> revolutions;
    };

    // Appends the intervals of `count` entries from `at`.
    bool take(std::uint64_t at, std::size_t count, std::vector<std::uint32_t>& out) {
        constexpr std::size_t chunk = 32768;  // entries
        std::uint8_t buf[chunk * 2];
        while (count > 0) {
            const std::size_t n = std::min(count, chunk);
            if (!file_.read(at, buf, n * 2)) return false;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t v = static_cast<std::uint32_t>(buf[2 * i] << 8 | buf[2 * i + 1]);
                if (v == 0) {
                    owed_ = std::min<std::uint64_t>(owed_ + 0x10000, UINT32_MAX);
                    continue;
                }
                out.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(owed_ + v, UINT32_MAX)));
                owed_ = 0;
            }
            at += n * 2;
            count -= n;
        }
        return true;
    }

    image_source& file_;
    std::vector<track> tracks_;
    std::uint64_t owed_ = 0;  // ticks of overflow entries not yet given to an interval
};

}  // namespace

std::shared_ptr<image_source> decode_scp(image_source& file) {
    scp_source source(file);
    if (!source.open()) return nullptr;
    return decode_flux_disk(source);
}

std::shared_ptr<image_source> scp_image(file_handle& file) {
    return decode_file(file, {"SCP"}, decode_scp);
}

}  // namespace dsk
