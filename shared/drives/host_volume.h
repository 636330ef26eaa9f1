// Host directories as the disks of a drive: a directory tree read through
// the host file system, its entries under MS-DOS names and attributes, the
// free space and the label of the file system that holds it.
#pragma once

#include <memory>
#include <string>

#include "drives/volume.h"

namespace dsk {

// The tree under the directory at `path`; nothing when it is no directory.
std::shared_ptr<volume> open_host_volume(const std::string& path);

}  // namespace dsk
