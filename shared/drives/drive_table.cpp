#include "drives/drive_table.h"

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

}  // namespace dsk
