// CloneCD images: a control file (.ccd, a text of [sections] that begins
// "[CloneCD]") beside the image of the CD's raw 2352-byte sectors (.img,
// the same name).  Its [TRACK n] sections give each track's mode
// (0 audio, 1 and 2 data) and first sector ("INDEX 1="); the first data
// track is read.
#include <algorithm>
#include <string>
#include <vector>

#include "drives/cd_images.h"
#include "platform/host_files.h"
#include "platform/text.h"

namespace dsk {

namespace {

constexpr std::size_t control_limit = 256 * 1024;
constexpr std::uint32_t raw_sector_bytes = 2352;
// Sector numbers past this lie beyond any CD.
constexpr std::uint64_t sector_limit = 100u * 60 * 75;

struct ccd_track {
    int mode = -1;
    std::uint64_t index0 = UINT64_MAX, index1 = UINT64_MAX;
};

// A number as CloneCD writes it, decimal or 0x hexadecimal; nothing when
// the text is no number of at most `limit`.
std::optional<std::uint64_t> number_of(std::string_view text, std::uint64_t limit) {
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        n = n * base + static_cast<unsigned>(digit);
    }
    if (n > limit) return std::nullopt;
    return n;
}

std::string trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

std::vector<ccd_track> tracks_of(const std::string& text) {
    std::vector<ccd_track> tracks;
    bool in_track = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(std::string_view(text).substr(at, end - at));
        at = end + 1;
        if (line.empty()) continue;
        if (line[0] == '[') {
            in_track = to_upper(line).rfind("[TRACK ", 0) == 0;
            if (in_track) {
                if (tracks.size() >= 99) break;
                tracks.emplace_back();
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!in_track || equals == std::string::npos) continue;
        const std::string key = to_upper(trimmed(std::string_view(line).substr(0, equals)));
        auto value = number_of(trimmed(std::string_view(line).substr(equals + 1)), sector_limit);
        if (!value) continue;
        if (key == "MODE") tracks.back().mode = static_cast<int>(*value);
        if (key == "INDEX 0") tracks.back().index0 = *value;
        if (key == "INDEX 1") tracks.back().index1 = *value;
    }
    return tracks;
}

}  // namespace

std::shared_ptr<image_source> clonecd_image(const std::string& path, image_source& file) {
    char start[9];
    if (!file.read(0, start, sizeof start) || std::string_view(start, sizeof start) != "[CloneCD]") return nullptr;
    auto text = read_small_file(path, control_limit);
    if (!text) return nullptr;
    const std::vector<ccd_track> tracks = tracks_of(*text);
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if ((tracks[t].mode != 1 && tracks[t].mode != 2) || tracks[t].index1 == UINT64_MAX) continue;
        auto image = open_image_beside(path, ".img");
        if (!image) return nullptr;
        // The track ends where the next begins.
        std::uint64_t end = to_the_end;
        if (t + 1 < tracks.size()) {
            const std::uint64_t next = std::min(tracks[t + 1].index0, tracks[t + 1].index1);
            if (next != UINT64_MAX) end = next * raw_sector_bytes;
        }
        return data_track_at(raw_image(std::move(*image)), tracks[t].index1 * raw_sector_bytes, end, raw_sector_bytes);
    }
    return nullptr;
}

}  // namespace dsk
