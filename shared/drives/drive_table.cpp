#include "drives/drive_table.h"

#include "drives/volume.h"
#include "platform/host_files.h"
#include "platform/text.h"

namespace dsk {

std::string drive_path(char letter) {
    if (!is_letter(letter)) return {};
    char variable[] = "DSK_DRIVE_?";
    variable[10] = upper_char(letter);
    return environment_value(variable);
}

std::string drive_directory(char letter) {
    std::string path = drive_path(letter);
    auto status = status_of(path);
    if (!status || status->kind != file_kind::directory) return {};
    return path;
}

place_kind kind_of_place(medium_memory& memory, const std::string& path, bool* read_error) {
    bool failed = false;
    auto status = status_of(path, failed);
    if (read_error) *read_error = failed;
    if (!status) return place_kind::none;
    if (status->kind == file_kind::directory) return place_kind::directory;
    const bool m3u = path.size() >= 4 && equal_ignoring_case(std::string_view(path).substr(path.size() - 4), ".m3u");
    if (status->kind == file_kind::regular && (m3u || memory.holds_archive(path, read_error)))
        return place_kind::changer;
    if (read_error && *read_error) return place_kind::none;
    if (status->kind == file_kind::regular || status->kind == file_kind::block_device) return place_kind::image;
    return place_kind::none;
}

}  // namespace dsk
