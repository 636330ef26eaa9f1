// Which kind of volume a medium holds.  A directory is a host volume; a file
// or device is told by its content: each image kind is tried in turn, and a
// new kind of disk is one more line here and one file of its own.
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "drives/archive_disks.h"
#include "drives/cd_images.h"
#include "drives/fat_volume.h"
#include "drives/floppy_containers.h"
#include "drives/flux_images.h"
#include "drives/hard_disk_images.h"
#include "drives/host_volume.h"
#include "drives/image_source.h"
#include "drives/iso9660_volume.h"
#include "drives/volume.h"
#include "platform/host_files.h"
#include "platform/text.h"

namespace dsk {

namespace {

// The unpackers that give a raw image and tell apart whether the file
// records some sectors as unreadable.
template <auto unpack>
std::optional<floppy_sectors> sectors_of(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    bool unreadable = false;
    auto bytes = unpack(data, size, limit, &unreadable);
    if (!bytes) return std::nullopt;
    return floppy_sectors{std::move(*bytes), unreadable};
}

// The floppy containers, each told by its first bytes, in the order they
// are tried.
struct floppy_container {
    container_probe claims;
    container_unpacker unpack;
};
constexpr floppy_container floppy_containers[] = {
    {is_imagedisk, sectors_of<unpack_imagedisk>},
    {is_teledisk, sectors_of<unpack_teledisk>},
    {is_copyqm, unpack_copyqm},
    {is_msa, unpack_msa},
    {is_fdi, unpack_fdi},
    {is_dim, unpack_dim},
    {is_d88, unpack_d88},
    {is_nfd, unpack_nfd},
    // Last: its header has no mark of its own.
    {is_dmk, unpack_dmk},
};

// The bitcell and flux images, each told by the mark it begins with and
// decoded by the drive layer's own FM and MFM decoder.
struct decoded_format {
    std::string_view mark;
    std::shared_ptr<image_source> (*decode)(image_source&);
};
constexpr decoded_format decoded_formats[] = {
    {"HXCPICFE", decode_hfe},
    {"HXCHFEV3", decode_hfe},
    {std::string_view("HXCMFM", 7), decode_hxc_mfm},
    {"86BF", decode_86f},
    {"SCP", decode_scp},
};

// The bitcell or flux format whose mark the image begins with, or null.
const decoded_format* decoded_format_of(image_source& image) {
    char head[8];
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(image.size(), sizeof head));
    if (n == 0 || !image.read(0, head, n)) return nullptr;
    for (const decoded_format& f : decoded_formats)
        if (f.mark.size() <= n && std::string_view(head, f.mark.size()) == f.mark) return &f;
    return nullptr;
}

// The images that keep a disk's sectors in a layout of their own, each
// told by its content and read in place (nothing is unpacked): CD images of
// raw sectors or Nero's, and the disk files of emulators and virtual
// machines.  A VMDK here is a sparse extent file; a descriptor names files
// beside it and is read only as a sheet (below).
using wrapped_disk = std::shared_ptr<image_source> (*)(std::shared_ptr<image_source>);
std::shared_ptr<image_source> sparse_vmdk_image(std::shared_ptr<image_source> file) {
    return vmdk_image({}, std::move(file));
}
constexpr wrapped_disk wrapped_disks[] = {
    nero_image, raw_cd_image, vhd_image, sparse_vmdk_image, qcow2_image, vdi_image,
};

// The disk inside such an image, or null when the image is none of them.
std::shared_ptr<image_source> unwrapped_disk(const std::shared_ptr<image_source>& image) {
    for (wrapped_disk wrapped : wrapped_disks)
        if (auto disk = wrapped(image)) return disk;
    return nullptr;
}

// The disk that a sheet at `path` describes, kept in files beside it: a
// cue sheet, a CloneCD control file, an Alcohol descriptor, a VMDK
// descriptor and its flat extents.  Only a file of the host has files
// beside it, so a sheet inside an archive is no disk.
std::shared_ptr<image_source> disk_beside_sheet(const std::string& path, const std::shared_ptr<image_source>& file) {
    if (auto disk = cue_sheet_image(path)) return disk;
    if (auto disk = clonecd_image(path, *file)) return disk;
    if (auto disk = alcohol_image(path, *file)) return disk;
    return vmdk_image(path, file);
}

// The container whose format the image's first bytes are of, or null.
const floppy_container* container_of(image_source& image) {
    std::uint8_t head[container_head_bytes];
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(image.size(), sizeof head));
    if (!image.read(0, head, n)) return nullptr;
    for (const floppy_container& c : floppy_containers)
        if (c.claims(head, n, image.size())) return &c;
    return nullptr;
}

// Where an image's sectors come from: a bitcell or flux image decoded, a
// floppy container unpacked, the disk inside a CD image or a disk file, or
// the image as it stands (also when none of them reads).
std::shared_ptr<image_source> image_sectors(std::shared_ptr<image_source> image) {
    if (const decoded_format* format = decoded_format_of(*image)) {
        auto decoded = format->decode(*image);
        return decoded ? decoded : image;
    }
    const floppy_container* container = container_of(*image);
    if (!container) {
        auto disk = unwrapped_disk(image);
        return disk ? disk : image;
    }
    // A file holds its image's bytes at most, with a few bytes of headers
    // for each sector: a longer one holds more than an image may.
    auto bytes = whole_image(*image, unpacked_limit + unpacked_limit / 8);
    if (!bytes) return image;
    auto sectors = container->unpack(bytes->data(), bytes->size(), unpacked_limit);
    if (!sectors) return image;
    return memory_image(std::move(sectors->bytes), sectors->unreadable);
}

// The volume in sectors as they stand.
std::shared_ptr<volume> open_raw_volume(std::shared_ptr<image_source> image) {
    // A CD first: a hybrid CD image also carries a partition table with a
    // FAT partition, and the user has a CD.
    if (auto cd = open_iso9660_volume(image)) return cd;
    return open_fat_volume(std::move(image));
}

// The volume in an image's own bytes, uncompressed: in the sectors of the
// floppy container they are, or (where they are none, or the container's
// disk holds no volume: a raw image may begin like a container's header)
// in the bytes as they stand.
std::shared_ptr<volume> open_sectors_volume(std::shared_ptr<image_source> image) {
    auto sectors = image_sectors(image);
    if (sectors != image)
        if (auto disk = open_raw_volume(std::move(sectors))) return disk;
    return open_raw_volume(std::move(image));
}

}  // namespace

std::shared_ptr<volume> open_image_volume(std::shared_ptr<image_source> image, const std::string& name) {
    if (!image) return nullptr;
    if (auto disk = open_sectors_volume(image)) return disk;
    // Bytes compressed whole hold one image.
    if (auto inner = unpack_whole(std::move(image), name)) return open_sectors_volume(std::move(inner));
    return nullptr;
}

std::shared_ptr<volume> open_volume(const std::string& medium, bool* read_error) {
    bool failed = false;
    auto status = status_of(medium, failed);
    if (!status) {
        if (read_error) *read_error = failed;
        return nullptr;
    }
    if (status->kind == file_kind::directory) {
        // A directory of KryoFlux stream files holds the disk they were read from.
        if (auto streams = kryoflux_directory(medium))
            if (auto disk = open_image_volume(std::move(streams))) return disk;
        return open_host_volume(medium);
    }
    if (status->kind != file_kind::regular && status->kind != file_kind::block_device) return nullptr;
    auto file = open_read_only(medium);
    if (!file) return nullptr;
    auto image = raw_image(std::move(*file));
    if (status->kind == file_kind::regular)
        if (auto described = disk_beside_sheet(medium, image))
            if (auto disk = open_sectors_volume(std::move(described))) return disk;
    // A device is never compressed.
    auto disk = status->kind != file_kind::regular ? open_sectors_volume(image) : open_image_volume(image, medium);
    if (!disk && read_error) *read_error = image->failed();
    return disk;
}

namespace {

// Whether an image's first bytes are a container's, a CD's or a FAT file
// system's (the FAT reader looks at the boot sector and the partition
// tables alone).
bool tells_a_volume(std::shared_ptr<image_source> image) {
    if (container_of(*image) || decoded_format_of(*image)) return true;
    if (auto disk = unwrapped_disk(image)) image = std::move(disk);
    if (open_iso9660_volume(image)) return true;
    return open_fat_volume(std::move(image)) != nullptr;
}

}  // namespace

bool holds_volume(const std::string& medium, bool* read_error) {
    auto status = status_of(medium);
    if (!status) return false;
    if (status->kind == file_kind::directory) return true;
    if (status->kind == file_kind::other) return false;
    auto file = open_read_only(medium);
    if (!file) return false;
    auto image = raw_image(std::move(*file));
    if (tells_a_volume(image)) return true;
    if (image->failed()) {
        if (read_error) *read_error = true;
        return false;
    }
    if (status->kind != file_kind::regular) return false;
    if (auto described = disk_beside_sheet(medium, image))
        if (tells_a_volume(std::move(described))) return true;
    // A file compressed whole: the start of what it holds, first enough for
    // a floppy or a CD, then enough for a hard disk's first partition.
    for (std::size_t bytes : {std::size_t{64} << 10, std::size_t{2} << 20}) {
        auto start = unpack_start(medium, bytes);
        if (!start) return false;
        if (tells_a_volume(start)) return true;
        if (start->size() < bytes) return false;  // the whole content, told
    }
    return false;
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

bool medium_memory::holds_archive(const std::string& path, bool* read_error) {
    bool failed = false;
    auto status = status_of(path, failed);
    if (read_error) *read_error = failed;
    if (!status || status->kind != file_kind::regular) return false;
    auto it = answers_.find(path);
    if (it != answers_.end() && it->second.status.unchanged_since(*status)) return it->second.archive;

    // An image is an image even where an archive reader would take its
    // start for one (a CD's zero-filled first sectors read as an empty tar).
    bool archive = false;
    if (auto file = open_read_only(path)) {
        auto disk = open_sectors_volume(raw_image(std::move(*file)));
        archive = !disk && packed_kind_of(path) == packed_kind::archive;
        last_probe_ = {path, *status, std::move(disk)};
    }
    if (answers_.size() > 1000) answers_.clear();
    answers_[path] = {*status, archive};
    return archive;
}

std::shared_ptr<volume> medium_memory::open_volume(const std::string& medium, bool* read_error) {
    probed_disk probe = std::exchange(last_probe_, {});
    if (probe.disk && probe.path == medium) {
        bool failed = false;
        auto status = status_of(medium, failed);
        if (status && probe.status.unchanged_since(*status)) return probe.disk;
    }
    return dsk::open_volume(medium, read_error);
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
