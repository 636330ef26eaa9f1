// VHD disk files (big-endian throughout).  Every VHD ends with a footer of
// 512 bytes: "conectix", the disk's size, its type (2 fixed, 3 dynamic,
// 4 differencing) and a checksum.  A fixed disk is its bytes, then the
// footer.  A dynamic disk begins with a copy of the footer, which points at
// its header ("cxsparse"): the block size and the block allocation table,
// one 32-bit sector number a block (FFFFFFFFh for a block never written).
// Each block in the file is a bitmap of its sectors, padded to a sector,
// then its data.
#include <cstring>
#include <vector>

#include "drives/hard_disk_images.h"

namespace dsk {

namespace {

constexpr std::uint32_t sector = 512;
constexpr std::uint32_t table_entry_limit = 1u << 22;  // 16 MiB of table: 8 TiB in 2 MiB blocks

std::uint64_t be(const std::uint8_t* p, int bytes) {
    std::uint64_t n = 0;
    for (int i = 0; i < bytes; ++i) n = (n << 8) | p[i];
    return n;
}

// A footer whose checksum (the one's complement of the sum of its other
// bytes) holds.
bool valid_footer(const std::uint8_t* f) {
    if (std::memcmp(f, "conectix", 8) != 0) return false;
    std::uint32_t sum = 0;
    for (int i = 0; i < 512; ++i)
        if (i < 64 || i >= 68) sum += f[i];
    return static_cast<std::uint32_t>(~sum) == be(f + 64, 4);
}

// The first `size` bytes of a file.
class fixed_disk : public image_source {
public:
    fixed_disk(std::shared_ptr<image_source> file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool failed() const override { return file_->failed(); }
    bool read(std::uint64_t offset, void* buf, std::size_t n) override {
        return offset <= size_ && n <= size_ - offset && file_->read(offset, buf, n);
    }

private:
    std::shared_ptr<image_source> file_;
    std::uint64_t size_;
};

class dynamic_vhd : public block_mapped_disk {
public:
    dynamic_vhd(std::shared_ptr<image_source> file, std::uint64_t size, std::uint32_t block_bytes,
                std::vector<std::uint32_t> table)
        : block_mapped_disk(std::move(file), size, block_bytes),
          table_(std::move(table)),
          bitmap_bytes_((block_bytes / sector / 8 + sector - 1) / sector * sector) {}

protected:
    std::optional<std::uint64_t> locate(std::uint64_t index) override {
        if (index >= table_.size() || table_[index] == 0xFFFFFFFFu) return zero_block;
        return std::uint64_t{table_[index]} * sector + bitmap_bytes_;
    }

private:
    std::vector<std::uint32_t> table_;
    std::uint64_t bitmap_bytes_;
};

}  // namespace

bool vhd_keeps_only_changes(image_source& file) {
    std::uint8_t footer[sector];
    const std::uint64_t n = file.size();
    return n >= sector && file.read(n - sector, footer, sector) && valid_footer(footer) && be(footer + 60, 4) == 4;
}

std::shared_ptr<image_source> vhd_image(std::shared_ptr<image_source> file) {
    const std::uint64_t file_bytes = file->size();
    if (file_bytes < sector) return nullptr;
    std::uint8_t footer[sector];
    // A dynamic disk whose end was cut off still has the copy that begins it.
    bool at_end = file->read(file_bytes - sector, footer, sector) && valid_footer(footer);
    if (!at_end && (!file->read(0, footer, sector) || !valid_footer(footer))) return nullptr;
    const std::uint64_t size = be(footer + 48, 8);
    const std::uint32_t type = static_cast<std::uint32_t>(be(footer + 60, 4));
    if (!at_end && type != 3) return nullptr;
    if (type == 2) {
        if (file_bytes < sector || size > file_bytes - sector) return nullptr;
        return std::make_shared<fixed_disk>(std::move(file), size);
    }
    if (type != 3) return nullptr;  // differencing: its parent is never opened

    std::uint8_t header[1024];
    const std::uint64_t header_at = be(footer + 16, 8);
    if (header_at > file_bytes || !file->read(header_at, header, sizeof header) ||
        std::memcmp(header, "cxsparse", 8) != 0)
        return nullptr;
    const std::uint64_t table_at = be(header + 16, 8);
    const std::uint32_t entries = static_cast<std::uint32_t>(be(header + 28, 4));
    const std::uint32_t block_bytes = static_cast<std::uint32_t>(be(header + 32, 4));
    if (block_bytes < sector || block_bytes > (1u << 28) || (block_bytes & (block_bytes - 1)) != 0) return nullptr;
    if (entries > table_entry_limit || size > std::uint64_t{entries} * block_bytes) return nullptr;
    if (!lies_in(*file, table_at, std::uint64_t{entries} * 4)) return nullptr;
    std::vector<std::uint8_t> raw(std::size_t{entries} * 4);
    if (!file->read(table_at, raw.data(), raw.size())) return nullptr;
    std::vector<std::uint32_t> table(entries);
    for (std::uint32_t i = 0; i < entries; ++i) table[i] = static_cast<std::uint32_t>(be(raw.data() + 4 * i, 4));
    return std::make_shared<dynamic_vhd>(std::move(file), size, block_bytes, std::move(table));
}

}  // namespace dsk
