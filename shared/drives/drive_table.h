// Which place each drive letter names: DSK_DRIVE_A to DSK_DRIVE_Z.
#pragma once

#include <string>

namespace dsk {

// The path that drive `letter` (a-z or A-Z) names, or an empty string when
// the letter names no drive.
std::string drive_path(char letter);

// The host directory that drive `letter` names, or an empty string when it
// names none (no drive, or a drive that holds an image).
std::string drive_directory(char letter);

}  // namespace dsk
