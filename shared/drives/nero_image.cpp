// Nero images (.nrg): the CD's sectors first, then a chain of chunks that
// describes them, found through the file's last bytes ("NER5" and a 64-bit
// offset, or "NERO" and a 32-bit one).  Integers are big-endian.  The
// chunks of disc-at-once (DAOX, DAOI) and track-at-once images (ETN2,
// ETNF) list where each track's sectors lie; the first track whose
// sectors hold a CD is read.  The chain, each chunk and each track are
// checked against the file.
#include <cstring>
#include <vector>

#include "drives/cd_images.h"

namespace dsk {

namespace {

constexpr int chunk_limit = 256;
constexpr std::uint32_t chunk_bytes_limit = 1 << 20;

std::uint64_t be(const std::uint8_t* p, int bytes) {
    std::uint64_t n = 0;
    for (int i = 0; i < bytes; ++i) n = (n << 8) | p[i];
    return n;
}

struct nero_track {
    std::uint64_t first_byte = 0, end_byte = 0;
    std::uint32_t sector_bytes = 0;  // 0 when the chunk tells none
};

// The tracks of a DAOX (64-bit) or DAOI (32-bit) chunk: a header of 22
// bytes, then one entry a track (its ISRC, sector size, mode, and where
// its index 0, its index 1 and its end lie).
void dao_tracks(const std::vector<std::uint8_t>& c, bool wide, std::vector<nero_track>& out) {
    const std::size_t entry = wide ? 42 : 30, number = wide ? 8 : 4;
    for (std::size_t at = 22; at + entry <= c.size(); at += entry) {
        const std::uint8_t* e = c.data() + at;
        const std::uint8_t* index1 = e + 18 + number;
        out.push_back({be(index1, static_cast<int>(number)), be(index1 + number, static_cast<int>(number)),
                       static_cast<std::uint32_t>(be(e + 12, 2))});
    }
}

// The tracks of an ETN2 (64-bit) or ETNF (32-bit) chunk: one entry a
// track, its first byte and its length first.
void tao_tracks(const std::vector<std::uint8_t>& c, bool wide, std::vector<nero_track>& out) {
    const std::size_t entry = wide ? 32 : 20, number = wide ? 8 : 4;
    for (std::size_t at = 0; at + entry <= c.size(); at += entry) {
        const std::uint8_t* e = c.data() + at;
        const std::uint64_t first = be(e, static_cast<int>(number)), length = be(e + number, static_cast<int>(number));
        if (length <= UINT64_MAX - first) out.push_back({first, first + length, 0});
    }
}

}  // namespace

std::shared_ptr<image_source> nero_image(std::shared_ptr<image_source> file) {
    const std::uint64_t size = file->size();
    if (size < 12) return nullptr;
    std::uint8_t tail[12];
    if (!file->read(size - 12, tail, sizeof tail)) return nullptr;
    std::uint64_t chain = 0;
    if (std::memcmp(tail, "NER5", 4) == 0) chain = be(tail + 4, 8);
    else if (std::memcmp(tail + 4, "NERO", 4) == 0) chain = be(tail + 8, 4);
    else return nullptr;

    std::vector<nero_track> tracks;
    for (int i = 0; i < chunk_limit && chain <= size - 12 && size - 12 - chain >= 8; ++i) {
        std::uint8_t head[8];
        if (!file->read(chain, head, sizeof head)) return nullptr;
        const std::string_view id(reinterpret_cast<const char*>(head), 4);
        const std::uint64_t length = be(head + 4, 4);
        if (id == "END!" || length > chunk_bytes_limit || length > size - chain - 8) break;
        std::vector<std::uint8_t> c(static_cast<std::size_t>(length));
        if (!file->read(chain + 8, c.data(), c.size())) return nullptr;
        if (id == "DAOX" || id == "DAOI") dao_tracks(c, id == "DAOX", tracks);
        if (id == "ETN2" || id == "ETNF") tao_tracks(c, id == "ETN2", tracks);
        chain += 8 + length;
    }
    for (const nero_track& t : tracks) {
        if (t.end_byte <= t.first_byte) continue;
        if (auto track = data_track_at(file, t.first_byte, t.end_byte, t.sector_bytes)) return track;
        if (auto track = data_track_at(file, t.first_byte, t.end_byte, 0)) return track;
    }
    return nullptr;
}

}  // namespace dsk
