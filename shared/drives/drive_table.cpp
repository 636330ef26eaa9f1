#include "drives/drive_table.h"

#include <cstdlib>
#include <sys/stat.h>

#include "platform/text.h"

namespace dsk {

std::string drive_path(char letter) {
    if (!is_letter(letter)) return {};
    char variable[] = "DSK_DRIVE_?";
    variable[10] = upper_char(letter);
    const char* value = std::getenv(variable);
    return value ? std::string(value) : std::string();
}

std::string drive_directory(char letter) {
    std::string path = drive_path(letter);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return path;
}

place_kind kind_of_place(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return place_kind::none;
    if (S_ISDIR(st.st_mode)) return place_kind::directory;
    const bool m3u = path.size() >= 4 && equal_ignoring_case(std::string_view(path).substr(path.size() - 4), ".m3u");
    if (S_ISREG(st.st_mode) && m3u) return place_kind::changer;
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return place_kind::image;
    return place_kind::none;
}

}  // namespace dsk
