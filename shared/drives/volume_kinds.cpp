// Which kind of volume a medium holds.  A directory is a host volume; a file
// or device is told by its content: each image kind is tried in turn, and a
// new kind of disk is one more line here and one file of its own.
#include "drives/fat_volume.h"
#include "drives/host_volume.h"
#include "drives/image_source.h"
#include "drives/volume.h"
#include "platform/host_files.h"

namespace dsk {

std::shared_ptr<volume> open_volume(const std::string& medium) {
    auto status = status_of(medium);
    if (!status) return nullptr;
    if (status->kind == file_kind::directory) return open_host_volume(medium);
    if (status->kind != file_kind::regular && status->kind != file_kind::block_device) return nullptr;
    auto file = open_read_only(medium);
    if (!file) return nullptr;
    // Where the sectors come from: a floppy archive unpacked, or the file
    // as it stands.
    std::shared_ptr<image_source> sectors = imagedisk_image(*file);
    if (!sectors) sectors = teledisk_image(*file);
    if (!sectors) sectors = raw_image(std::move(*file));
    return open_fat_volume(sectors);
}

}  // namespace dsk
