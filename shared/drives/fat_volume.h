// A read-only reader of FAT12, FAT16 and FAT32 file systems in an image
// file or a block device, bare or in the first FAT partition of an MBR.
// It trusts nothing in the image: every read is bounded by the volume, every
// cluster number is checked, every chain is cut off after as many steps as
// the volume has clusters, and a subdirectory counts only when its ".."
// names the directory that lists it, so the tree can hold no loop.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drives/disk_services.h"
#include "platform/file_layer.h"

namespace dsk {

// One directory entry as stored.
struct fat_entry {
    std::string name;  // "NAME.EXT", no padding, the dot only with an extension
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;
    std::uint32_t cluster = 0;  // first cluster; 0 when none
};

class fat_volume : public std::enable_shared_from_this<fat_volume> {
public:
    // The directory reference of the root, for list().
    static constexpr std::uint32_t root = 0;

    // Opens the file system in the image or device at `path`; none when
    // the path cannot be read or holds no FAT file system that makes sense.
    static std::shared_ptr<fat_volume> open(const std::string& path);

    // Free clusters (FAT entries of value 0) times the cluster size.
    std::uint64_t free_bytes();

    // The root directory's volume-label entry, its 11 bytes as stored.
    std::optional<std::string> label();

    // The entries of a directory (root, or the first cluster of a
    // subdirectory), "." and ".." included; deleted and long-name entries
    // are left out, and so are subdirectories that do not belong here.
    // False when the directory itself cannot be read.
    bool list(std::uint32_t directory, std::vector<fat_entry>& out);

    // A file of the volume, open for reading.
    std::unique_ptr<drive_file> open_file(const fat_entry& entry);

    // Reads the n bytes at `offset` of the volume; false when any lies
    // outside the image or cannot be read.
    bool read_bytes(std::uint64_t offset, void* buf, std::size_t n);

    // The place of a data cluster in the volume, and its size in bytes.
    bool valid_cluster(std::uint32_t cluster) const { return cluster >= 2 && cluster < cluster_count_ + 2; }
    std::uint64_t cluster_offset(std::uint32_t cluster) const {
        return data_start_ + std::uint64_t{cluster - 2} * cluster_bytes_;
    }
    std::uint32_t cluster_bytes() const { return cluster_bytes_; }
    std::uint32_t cluster_count() const { return cluster_count_; }
    // The cluster after `cluster` in its chain, or 0 at the end of the chain
    // and wherever the FAT holds something that is no cluster of the volume.
    std::uint32_t next_cluster(std::uint32_t cluster);

private:
    fat_volume() = default;
    bool mount(std::uint64_t first_byte, std::uint64_t length);
    std::uint32_t fat_value(std::uint32_t cluster);
    bool read_directory(std::uint32_t directory, std::vector<std::uint8_t>& raw);
    void read_directory_bytes(std::uint32_t directory, std::vector<std::uint8_t>& raw);
    bool is_child_of(std::uint32_t cluster, std::uint32_t directory);

    file_handle file_;
    std::uint64_t image_bytes_ = 0;
    std::uint64_t start_ = 0, end_ = 0;  // the volume within the image
    int fat_bits_ = 0;
    std::uint32_t sector_bytes_ = 0, cluster_bytes_ = 0, cluster_count_ = 0;
    std::uint64_t fat_start_ = 0, fat_length_ = 0, root_start_ = 0, data_start_ = 0;  // in the volume
    std::uint32_t root_entries_ = 0, root_cluster_ = 0;
    // Directory bytes the volume may still read.  A walk reads each
    // directory about once; a hostile image whose directories share one
    // long chain could make it read far more, so the reads are capped at a
    // few times the size of the volume.
    std::uint64_t directory_budget_ = 0;

    // A few blocks of the FAT, read as chains and counts need them.
    struct fat_block {
        std::uint64_t index = UINT64_MAX;
        std::vector<std::uint8_t> bytes;
    };
    static constexpr std::size_t fat_block_bytes = 64 * 1024;
    const fat_block* fat_block_at(std::uint64_t block);
    std::array<fat_block, 4> fat_blocks_;
    std::size_t next_victim_ = 0;
    fat_block* last_block_ = nullptr;
};

}  // namespace dsk
