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

// What a drive's path names: a host directory, an image (a regular file or
// a block device), a disk changer (a file whose name ends in .m3u, or an
// archive of disk images), or nothing that exists.
// `read_error`, when given, tells of none that the path could not be looked
// at for an I/O error.
// Whether a file is an archive is asked of `memory`.
enum class place_kind { none, directory, image, changer };
class medium_memory;
place_kind kind_of_place(medium_memory& memory, const std::string& path, bool* read_error = nullptr);

}  // namespace dsk
