// The disk files of emulators and virtual machines: VHD (fixed and
// dynamic), VMDK (sparse, and flat behind its descriptor), qcow2 and VDI.
// Each reader gives the disk's bytes as the machine saw them; the disk is
// then read as a raw hard disk (a partition table, a FAT file system).
// Parts of a sparse disk never written read as zeros.  A disk that keeps
// only its changes against another file (a differencing VHD, a qcow2 with
// a backing file, a VMDK with a parent) holds no whole disk: it is not
// read, and the other file is never opened.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "drives/image_source.h"

namespace dsk {

// A VHD: its footer ("conectix") ends the file; a dynamic one begins with
// a copy of it and maps its blocks in a table.
std::shared_ptr<image_source> vhd_image(std::shared_ptr<image_source> file);
// A VDI (signature BEDA107Fh at 64): fixed or dynamic.
std::shared_ptr<image_source> vdi_image(std::shared_ptr<image_source> file);
// A qcow2 file ("QFI\xfb", versions 2 and 3), its clusters mapped in two
// levels of tables.
std::shared_ptr<image_source> qcow2_image(std::shared_ptr<image_source> file);
// A VMDK: a sparse extent file ("KDMV") that holds its whole disk, or a
// descriptor ("# Disk DescriptorFile") whose extents lie in files beside
// it (named without a folder outside its own).
std::shared_ptr<image_source> vmdk_image(const std::string& path, std::shared_ptr<image_source> file);

// Whether the `bytes` at `at` lie in the file: a map is allocated only
// once it is known to be there, whatever a damaged header claims.
inline bool lies_in(const image_source& file, std::uint64_t at, std::uint64_t bytes) {
    return at <= file.size() && bytes <= file.size() - at;
}

// Whether a disk file keeps only its changes against another file (a
// differencing VHD or VDI, a qcow2 with a backing file, a VMDK with a
// parent, as a sparse file or a descriptor): the readers above give no
// disk for it, and the banner says why.
bool vhd_keeps_only_changes(image_source& file);
bool vdi_keeps_only_changes(image_source& file);
bool qcow2_keeps_only_changes(image_source& file);
bool vmdk_keeps_only_changes(image_source& file);

// A disk whose bytes lie in blocks of a file, found through a map: the
// common part of the sparse formats.
class block_mapped_disk : public image_source {
public:
    block_mapped_disk(std::shared_ptr<image_source> file, std::uint64_t size, std::uint64_t block_bytes)
        : file_(std::move(file)), size_(size), block_bytes_(block_bytes) {}

    std::uint64_t size() const override { return size_; }
    bool failed() const override { return file_->failed(); }
    bool read(std::uint64_t offset, void* buf, std::size_t n) override;

protected:
    // Where block `index` lies in the file; zero_block when it holds
    // zeros; nothing when the map says what cannot be read.
    static constexpr std::uint64_t zero_block = UINT64_MAX;
    virtual std::optional<std::uint64_t> locate(std::uint64_t index) = 0;

    std::shared_ptr<image_source> file_;

private:
    std::uint64_t size_, block_bytes_;
};

}  // namespace dsk
