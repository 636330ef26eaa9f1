#include "imagedisk_patch.h"

#include <algorithm>
#include <vector>

namespace dsktest {

namespace {

struct sector_record {
    unsigned number;
    std::size_t at, length;  // the record's type byte and what follows it
};

// Each track's sector records in file order, and where each track's
// header starts; false on a damaged file.
bool tracks_of(const std::string& imd, std::vector<std::vector<sector_record>>& tracks,
               std::vector<std::size_t>* headers = nullptr) {
    if (imd.compare(0, 4, "IMD ") != 0) return false;
    std::size_t at = imd.find('\x1A');
    if (at == std::string::npos) return false;
    ++at;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(imd[i]); };
    while (at < imd.size()) {
        if (imd.size() - at < 5) return false;
        if (headers) headers->push_back(at);
        const unsigned flags = byte(at + 2), count = byte(at + 3), size = 128u << byte(at + 4);
        const std::size_t numbers = at + 5;
        at = numbers + count + ((flags & 0x80) ? count : 0) + ((flags & 0x40) ? count : 0);
        std::vector<sector_record> track;
        for (unsigned i = 0; i < count; ++i) {
            if (at >= imd.size()) return false;
            const unsigned type = byte(at);
            const std::size_t length = 1 + (type == 0 ? 0 : type % 2 ? size : 1);
            track.push_back({byte(numbers + i), at, length});
            at += length;
        }
        if (at > imd.size()) return false;
        tracks.push_back(std::move(track));
    }
    return true;
}

// The record of the sector at `index` of the raw image.
const sector_record* record_at(std::vector<std::vector<sector_record>>& tracks, std::size_t index) {
    for (auto& track : tracks) {
        if (index >= track.size()) {
            index -= track.size();
            continue;
        }
        std::sort(track.begin(), track.end(),
                  [](const sector_record& a, const sector_record& b) { return a.number < b.number; });
        return &track[index];
    }
    return nullptr;
}

}  // namespace

std::string mark_data_error(const std::string& imd, std::size_t index) {
    std::vector<std::vector<sector_record>> tracks;
    if (!tracks_of(imd, tracks)) return "";
    const sector_record* s = record_at(tracks, index);
    if (!s || imd[s->at] < 1 || imd[s->at] > 4) return "";
    std::string patched = imd;
    patched[s->at] = static_cast<char>(imd[s->at] + 4);
    return patched;
}

std::string mark_unavailable(const std::string& imd, std::size_t index) {
    std::vector<std::vector<sector_record>> tracks;
    if (!tracks_of(imd, tracks)) return "";
    const sector_record* s = record_at(tracks, index);
    if (!s) return "";
    return imd.substr(0, s->at) + '\0' + imd.substr(s->at + s->length);
}

std::string reverse_sectors(const std::string& imd) {
    std::vector<std::vector<sector_record>> tracks;
    std::vector<std::size_t> headers;
    if (!tracks_of(imd, tracks, &headers)) return "";
    std::string out = imd.substr(0, headers.empty() ? imd.size() : headers[0]);
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const std::size_t at = headers[t], count = tracks[t].size();
        const unsigned flags = static_cast<unsigned char>(imd[at + 2]);
        out += imd.substr(at, 5);
        // The sector numbers, and the cylinder and head maps that follow
        // them, each reversed.
        std::size_t map = at + 5;
        for (int maps = 1 + ((flags & 0x80) != 0) + ((flags & 0x40) != 0); maps > 0; --maps, map += count) {
            std::string part = imd.substr(map, count);
            out.append(part.rbegin(), part.rend());
        }
        for (std::size_t i = count; i-- > 0;) out += imd.substr(tracks[t][i].at, tracks[t][i].length);
    }
    return out;
}

std::size_t compressed_sectors(const std::string& imd) {
    std::vector<std::vector<sector_record>> tracks;
    std::size_t n = 0;
    if (tracks_of(imd, tracks))
        for (const auto& track : tracks)
            for (const sector_record& s : track) n += s.length == 2;
    return n;
}

}  // namespace dsktest
