#include "drive_table.h"

#include <cstdlib>
#include <sys/stat.h>

#include "text.h"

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

}  // namespace dsk
