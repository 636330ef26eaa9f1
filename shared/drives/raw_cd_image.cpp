// A data track of a CD kept as raw sectors: each sector of 2352 bytes holds
// a sync pattern, a header and the 2048 bytes of data (at 16 in mode 1, at
// 24 in mode 2 form 1, after its subheader), then error codes; some images
// append 96 bytes of subchannel data to each, and mode 2 images of 2336
// bytes drop the sync and header.  The track reads as the 2048-byte
// sectors a CD drive hands over.
#include <algorithm>
#include <cstring>
#include <vector>

#include "drives/cd_images.h"
#include "platform/file_layer.h"
#include "platform/host_files.h"
#include "platform/text.h"

namespace dsk {

namespace {

constexpr std::uint32_t data_bytes = 2048;
constexpr std::uint8_t sync_pattern[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
// Raw sectors read at a time.
constexpr std::uint32_t run_sectors = 32;

struct track_layout {
    std::uint64_t first_byte = 0;
    std::uint32_t sector_bytes = 0, data_offset = 0;
    std::uint64_t sectors = 0;
};

class cd_track_source : public image_source {
public:
    cd_track_source(std::shared_ptr<image_source> file, track_layout track) : file_(std::move(file)), track_(track) {}

    std::uint64_t size() const override { return track_.sectors * data_bytes; }
    bool failed() const override { return file_->failed(); }

    bool read(std::uint64_t offset, void* buf, std::size_t n) override {
        if (offset > size() || n > size() - offset) return false;
        auto* out = static_cast<std::uint8_t*>(buf);
        if (track_.sector_bytes == data_bytes) return file_->read(track_.first_byte + offset, out, n);
        while (n > 0) {
            const std::uint64_t sector = offset / data_bytes;
            const std::uint32_t within = static_cast<std::uint32_t>(offset % data_bytes);
            // The raw sectors that the rest of the read touches, a run at a time.
            const std::uint64_t last = (offset + n - 1) / data_bytes;
            const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(last - sector + 1, run_sectors));
            run_.resize(std::size_t{count} * track_.sector_bytes);
            if (!file_->read(track_.first_byte + sector * track_.sector_bytes, run_.data(), run_.size())) return false;
            for (std::uint32_t i = 0; i < count && n > 0; ++i) {
                const std::uint32_t from = i == 0 ? within : 0;
                const std::size_t chunk = std::min<std::size_t>(n, data_bytes - from);
                std::memcpy(out, run_.data() + std::size_t{i} * track_.sector_bytes + track_.data_offset + from, chunk);
                out += chunk;
                offset += chunk;
                n -= chunk;
            }
        }
        return true;
    }

private:
    std::shared_ptr<image_source> file_;
    track_layout track_;
    std::vector<std::uint8_t> run_;
};

// Where the data of the track's sectors lies, told by its sixteenth
// sector, which begins a CD's volume descriptors; nothing when it holds none.
std::optional<std::uint32_t> data_offset_of(image_source& file, std::uint64_t first_byte, std::uint32_t sector_bytes) {
    std::uint8_t s[2352];
    const std::uint32_t n = std::min<std::uint32_t>(sector_bytes, sizeof s);
    if (first_byte > UINT64_MAX - 17ull * sector_bytes || !file.read(first_byte + 16ull * sector_bytes, s, n))
        return std::nullopt;
    std::uint32_t offset = 0;
    if (sector_bytes == 2336) offset = 8;  // mode 2 without sync and header: after the subheader
    if (sector_bytes == 2352 || sector_bytes == 2448) {
        if (std::memcmp(s, sync_pattern, sizeof sync_pattern) != 0 || (s[15] != 1 && s[15] != 2)) return std::nullopt;
        offset = s[15] == 1 ? 16 : 24;
    }
    if (std::memcmp(s + offset + 1, "CD001", 5) != 0) return std::nullopt;
    return offset;
}

}  // namespace

std::uint32_t sector_bytes_of_mode(std::string_view mode) {
    struct known {
        const char* name;
        std::uint32_t sector_bytes;
    };
    static constexpr known modes[] = {{"MODE1/2048", 2048}, {"MODE1/2352", 2352}, {"MODE2/2048", 2048},
                                      {"MODE2/2336", 2336}, {"MODE2/2352", 2352}, {"AUDIO", 2352},
                                      {"CDG", 2448},        {"CDI/2336", 2336},   {"CDI/2352", 2352}};
    for (const known& m : modes)
        if (equal_ignoring_case(mode, m.name)) return m.sector_bytes;
    return 0;
}

bool is_data_mode(std::string_view mode) {
    return mode.size() > 4 && equal_ignoring_case(mode.substr(0, 4), "MODE") && sector_bytes_of_mode(mode) != 0;
}

std::shared_ptr<image_source> data_track_at(std::shared_ptr<image_source> file, std::uint64_t first_byte,
                                            std::uint64_t end_byte, std::uint32_t sector_bytes) {
    if (!file || end_byte <= first_byte) return nullptr;
    for (std::uint32_t size : {2048u, 2352u, 2448u, 2336u}) {
        if (sector_bytes != 0 && size != sector_bytes) continue;
        auto offset = data_offset_of(*file, first_byte, size);
        if (!offset) continue;
        const std::uint64_t sectors = (std::min(end_byte, file->size()) - first_byte) / size;
        return std::make_shared<cd_track_source>(std::move(file), track_layout{first_byte, size, *offset, sectors});
    }
    return nullptr;
}

std::optional<file_handle> open_track_file(const std::string& path) {
    for (const std::string& name : {path, spelling_in_current_directory(path)}) {
        auto status = status_of(name);
        if (!status || (status->kind != file_kind::regular && status->kind != file_kind::block_device)) continue;
        if (auto file = open_read_only(name)) return file;
    }
    return std::nullopt;
}

std::optional<file_handle> open_image_beside(const std::string& path, const std::string& ext) {
    const std::size_t slash = path.rfind('/'), dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    return open_track_file(path.substr(0, dot) + ext);
}

std::shared_ptr<image_source> raw_cd_image(std::shared_ptr<image_source> file) {
    for (std::uint32_t size : {2352u, 2448u, 2336u})
        if (auto track = data_track_at(file, 0, to_the_end, size)) return track;
    return nullptr;
}

}  // namespace dsk
