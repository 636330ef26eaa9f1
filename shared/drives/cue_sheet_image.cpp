// Cue sheets: the text that describes the tracks of a CD kept as one or
// more files of sectors beside it ("FILE", "TRACK", "INDEX" lines).  The
// first data track is read from the file that holds it.  The sheet is read
// up to a fixed size, every number is bounded, and a file is taken only
// from the sheet's own folder: a name that is absolute or climbs out with
// ".." makes the sheet refused, so a sheet from outside can never make the
// drive read some other file of the machine.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drives/cd_images.h"
#include "platform/file_layer.h"
#include "platform/host_files.h"
#include "platform/text.h"

namespace dsk {

namespace {

constexpr std::size_t sheet_limit = 64 * 1024;
constexpr std::size_t track_limit = 99;
constexpr std::size_t file_limit = 99;

constexpr const char* outside_folder = "no disk in it: its cue sheet names a file outside its folder";
constexpr const char* file_not_found = "no disk in it: the file its cue sheet names is not found";

struct sheet_track {
    std::size_t file = 0;
    std::string mode;
    std::optional<std::uint64_t> index0, index1;  // in frames (sectors) from the file's start
};

struct cue_sheet {
    std::vector<std::string> files;
    std::vector<sheet_track> tracks;
    bool outside = false;  // a file named outside the sheet's folder
};

bool ends_with_cue(const std::string& path) {
    return path.size() >= 4 && equal_ignoring_case(std::string_view(path).substr(path.size() - 4), ".cue");
}

// The words of a line; a word in double quotes may hold blanks.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < line.size();) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        if (line[at] == '"') {
            std::size_t end = line.find('"', at + 1);
            if (end == std::string::npos) end = line.size();
            words.push_back(line.substr(at + 1, end - at - 1));
            at = end + 1;
            continue;
        }
        std::size_t end = line.find_first_of(" \t", at);
        if (end == std::string::npos) end = line.size();
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// mm:ss:ff, 75 frames a second; nothing when it is no such time.
std::optional<std::uint64_t> frames_of(const std::string& time) {
    unsigned part[3] = {};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t digits = 0;
        while (at < time.size() && time[at] >= '0' && time[at] <= '9' && digits < 4) {
            part[i] = part[i] * 10 + static_cast<unsigned>(time[at++] - '0');
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        if (i < 2 && (at >= time.size() || time[at++] != ':')) return std::nullopt;
    }
    if (at != time.size() || part[1] >= 60 || part[2] >= 75) return std::nullopt;
    return (std::uint64_t{part[0]} * 60 + part[1]) * 75 + part[2];
}

// Whether a name the sheet gives stays in the sheet's folder: relative,
// and without a ".." part (either slash separates parts).
bool stays_in_folder(std::string& name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.empty() || name[0] == '/' || (name.size() >= 2 && name[1] == ':')) return false;
    for (std::size_t at = 0; at <= name.size();) {
        std::size_t end = name.find('/', at);
        if (end == std::string::npos) end = name.size();
        if (name.compare(at, end - at, "..") == 0 && end - at == 2) return false;
        at = end + 1;
    }
    return true;
}

// The sheet in `text`; nothing when it is no cue sheet.
std::optional<cue_sheet> parse_sheet(const std::string& text) {
    cue_sheet sheet;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> words = words_of(text.substr(at, end - at));
        at = end + 1;
        if (words.empty()) continue;
        const std::string keyword = to_upper(words[0]);
        if (keyword == "FILE" && words.size() >= 2) {
            if (sheet.files.size() >= file_limit) return std::nullopt;
            std::string name = words[1];
            if (!stays_in_folder(name)) sheet.outside = true;
            sheet.files.push_back(name);
        } else if (keyword == "TRACK" && words.size() >= 3) {
            if (sheet.files.empty() || sheet.tracks.size() >= track_limit) return std::nullopt;
            sheet.tracks.push_back({sheet.files.size() - 1, words[2], {}, {}});
        } else if (keyword == "INDEX" && words.size() >= 3 && !sheet.tracks.empty()) {
            auto frames = frames_of(words[2]);
            if (!frames) return std::nullopt;
            if (words[1] == "00" || words[1] == "0") sheet.tracks.back().index0 = frames;
            if (words[1] == "01" || words[1] == "1") sheet.tracks.back().index1 = frames;
        }
    }
    if (sheet.files.empty() || sheet.tracks.empty()) return std::nullopt;
    return sheet;
}

// Where a track begins in its file: its index 0 where it has one (the
// pregap kept in the file), else its index 1.
std::optional<std::uint64_t> boundary_of(const sheet_track& track) {
    return track.index0 ? track.index0 : track.index1;
}

// Where the first data track lies in its file, and which file that is.
// The tracks of a file follow each other, each with its own sector size,
// so the byte where one starts is the sum of the tracks before it.
struct data_track {
    std::size_t file = 0;
    std::uint64_t first_byte = 0, end_byte = to_the_end;
    std::uint32_t sector_bytes = 0;
};
std::optional<data_track> first_data_track(const cue_sheet& sheet) {
    for (std::size_t t = 0; t < sheet.tracks.size(); ++t) {
        if (!is_data_mode(sheet.tracks[t].mode) || !sheet.tracks[t].index1) continue;
        data_track track{sheet.tracks[t].file, 0, to_the_end, sector_bytes_of_mode(sheet.tracks[t].mode)};
        const std::size_t file = sheet.tracks[t].file;
        std::vector<const sheet_track*> run;  // the file's tracks up to this one
        for (std::size_t k = 0; k <= t; ++k)
            if (sheet.tracks[k].file == file) run.push_back(&sheet.tracks[k]);
        auto first = boundary_of(*run.front());
        if (!first || sector_bytes_of_mode(run.front()->mode) == 0) return std::nullopt;
        std::uint64_t byte = *first * sector_bytes_of_mode(run.front()->mode);
        for (std::size_t i = 1; i < run.size(); ++i) {
            auto from = boundary_of(*run[i - 1]), to = boundary_of(*run[i]);
            const std::uint32_t bytes = sector_bytes_of_mode(run[i - 1]->mode);
            if (!from || !to || *to < *from || bytes == 0) return std::nullopt;
            byte += (*to - *from) * bytes;
        }
        const std::uint64_t index1 = *sheet.tracks[t].index1, boundary = *boundary_of(sheet.tracks[t]);
        if (index1 < boundary) return std::nullopt;
        track.first_byte = byte + (index1 - boundary) * track.sector_bytes;
        // The track ends where the file's next track begins, else with the file.
        for (std::size_t j = t + 1; j < sheet.tracks.size(); ++j) {
            if (sheet.tracks[j].file != file) continue;
            auto next = boundary_of(sheet.tracks[j]);
            if (next && *next >= boundary) track.end_byte = byte + (*next - boundary) * track.sector_bytes;
            break;
        }
        return track;
    }
    return std::nullopt;
}

std::optional<cue_sheet> read_sheet(const std::string& path) {
    if (!ends_with_cue(path)) return std::nullopt;
    auto status = status_of(path);
    if (!status || status->kind != file_kind::regular) return std::nullopt;
    auto text = read_small_file(path, sheet_limit);
    if (!text) return std::nullopt;
    return parse_sheet(*text);
}

// The file a sheet names, beside the sheet.
std::optional<file_handle> open_beside(const std::string& sheet_path, const std::string& name) {
    const std::size_t slash = sheet_path.rfind('/');
    return open_track_file((slash == std::string::npos ? "" : sheet_path.substr(0, slash + 1)) + name);
}

}  // namespace

std::shared_ptr<image_source> cue_sheet_image(const std::string& path) {
    auto sheet = read_sheet(path);
    if (!sheet || sheet->outside) return nullptr;
    auto track = first_data_track(*sheet);
    if (!track) return nullptr;
    auto file = open_beside(path, sheet->files[track->file]);
    if (!file) return nullptr;
    return data_track_at(raw_image(std::move(*file)), track->first_byte, track->end_byte, track->sector_bytes);
}

std::string cue_sheet_refusal(const std::string& path) {
    auto sheet = read_sheet(path);
    if (!sheet) return {};
    if (sheet->outside) return outside_folder;
    auto track = first_data_track(*sheet);
    if (track && !open_beside(path, sheet->files[track->file])) return file_not_found;
    return {};
}

}  // namespace dsk
