// Which kind of volume a medium holds.  A directory is a host volume; a file
// or device is told by its content: each image kind is tried in turn, and a
// new kind of disk is one more line here and one file of its own.
#include <unordered_map>
#include <utility>

#include "drives/archive_disks.h"
#include "drives/cd_images.h"
#include "drives/fat_volume.h"
#include "drives/hard_disk_images.h"
#include "drives/host_volume.h"
#include "drives/image_source.h"
#include "drives/iso9660_volume.h"
#include "drives/volume.h"
#include "platform/host_files.h"

namespace dsk {

namespace {

// Where an image file's sectors come from: a floppy archive unpacked, a
// CD's data track out of its raw sectors or the file a sheet describes, the
// disk inside a virtual machine's disk file, or the file as it stands.
std::shared_ptr<image_source> image_sectors(const std::string& path, file_handle file) {
    if (auto sectors = imagedisk_image(file)) return sectors;
    if (auto sectors = teledisk_image(file)) return sectors;
    auto raw = raw_image(std::move(file));
    if (auto sectors = cue_sheet_image(path)) return sectors;
    if (auto sectors = clonecd_image(path, *raw)) return sectors;
    if (auto sectors = alcohol_image(path, *raw)) return sectors;
    if (auto sectors = nero_image(raw)) return sectors;
    if (auto sectors = raw_cd_image(raw)) return sectors;
    if (auto sectors = vhd_image(raw)) return sectors;
    if (auto sectors = vmdk_image(path, raw)) return sectors;
    if (auto sectors = qcow2_image(raw)) return sectors;
    if (auto sectors = vdi_image(raw)) return sectors;
    return raw;
}

// The disk that holds_archive found in a file it probed, handed to the
// open_volume that follows for the same file unchanged: a disk first met is
// read once, not once to tell its kind and again to hold it.
struct probed_disk {
    std::string path;
    file_status status;
    std::shared_ptr<volume> disk;
};
probed_disk last_probe;

}  // namespace

std::shared_ptr<volume> open_image_volume(std::shared_ptr<image_source> image) {
    // A CD first: a hybrid CD image also carries a partition table with a
    // FAT partition, and the user has a CD.
    if (auto cd = open_iso9660_volume(image)) return cd;
    return open_fat_volume(std::move(image));
}

std::shared_ptr<volume> open_volume(const std::string& medium) {
    auto status = status_of(medium);
    if (!status) return nullptr;
    if (status->kind == file_kind::directory) return open_host_volume(medium);
    if (status->kind != file_kind::regular && status->kind != file_kind::block_device) return nullptr;
    probed_disk probe = std::exchange(last_probe, {});
    if (probe.disk && probe.path == medium && probe.status.unchanged_since(*status)) return probe.disk;
    auto file = open_read_only(medium);
    if (!file) return nullptr;
    if (auto disk = open_image_volume(image_sectors(medium, std::move(*file)))) return disk;
    // A file compressed whole holds one image.
    if (status->kind == file_kind::regular)
        if (auto inner = unpack_whole(medium)) return open_image_volume(std::move(inner));
    return nullptr;
}

std::string refusal_of(const std::string& medium) {
    if (std::string refusal = cue_sheet_refusal(medium); !refusal.empty()) return refusal;
    auto status = status_of(medium);
    auto file = status && status->kind == file_kind::regular ? open_read_only(medium) : std::nullopt;
    if (!file) return {};
    auto raw = raw_image(std::move(*file));
    if (vhd_keeps_only_changes(*raw) || vdi_keeps_only_changes(*raw) || qcow2_keeps_only_changes(*raw) ||
        vmdk_keeps_only_changes(*raw))
        return "no disk in it: it keeps only its changes against another disk file, which is not read";
    return {};
}

bool holds_archive(const std::string& path) {
    // Asked at every look at a drive: the answer is kept while the file
    // stays as it was.
    struct known {
        file_status status;
        bool archive;
    };
    static std::unordered_map<std::string, known> answers;
    auto status = status_of(path);
    if (!status || status->kind != file_kind::regular) return false;
    auto it = answers.find(path);
    if (it != answers.end() && it->second.status.unchanged_since(*status)) return it->second.archive;

    // An image is an image even where an archive reader would take its
    // start for one (a CD's zero-filled first sectors read as an empty tar).
    bool archive = false;
    if (auto file = open_read_only(path)) {
        auto disk = open_image_volume(image_sectors(path, std::move(*file)));
        archive = !disk && packed_kind_of(path) == packed_kind::archive;
        last_probe = {path, *status, std::move(disk)};
    }
    if (answers.size() > 1000) answers.clear();
    answers[path] = {*status, archive};
    return archive;
}

}  // namespace dsk
