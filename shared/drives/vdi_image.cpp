// VDI disk files (little-endian): a header after a line of text, with the
// signature BEDA107Fh at 64 and version 1.1: the image type (1 dynamic,
// 2 fixed), where the block map and the data begin, the disk's size, the
// block size and the blocks' extra bytes.  The block map holds a 32-bit
// number a block: its place among the data's blocks, or FFFFFFFFh and
// FFFFFFFEh for a block never written and one of zeros.
#include <vector>

#include "drives/hard_disk_images.h"

namespace dsk {

namespace {

constexpr std::uint32_t block_limit = 1u << 22;  // 16 MiB of map: 4 PiB in 1 MiB blocks

std::uint64_t le(const std::uint8_t* p, int bytes) {
    std::uint64_t n = 0;
    for (int i = bytes - 1; i >= 0; --i) n = (n << 8) | p[i];
    return n;
}

class vdi_disk : public block_mapped_disk {
public:
    vdi_disk(std::shared_ptr<image_source> file, std::uint64_t size, std::uint32_t block_bytes,
             std::uint64_t data_at, std::uint32_t extra, std::vector<std::uint32_t> map)
        : block_mapped_disk(std::move(file), size, block_bytes),
          map_(std::move(map)),
          data_at_(data_at),
          stride_(std::uint64_t{block_bytes} + extra),
          extra_(extra) {}

protected:
    std::optional<std::uint64_t> locate(std::uint64_t index) override {
        if (index >= map_.size() || map_[index] >= 0xFFFFFFFEu) return zero_block;
        return data_at_ + map_[index] * stride_ + extra_;
    }

private:
    std::vector<std::uint32_t> map_;
    std::uint64_t data_at_, stride_, extra_;
};

}  // namespace

bool vdi_keeps_only_changes(image_source& file) {
    std::uint8_t h[0x50];
    if (!file.read(0, h, sizeof h) || le(h + 0x40, 4) != 0xBEDA107Fu) return false;
    const std::uint64_t type = le(h + 0x4C, 4);
    return type == 3 || type == 4;
}

std::shared_ptr<image_source> vdi_image(std::shared_ptr<image_source> file) {
    std::uint8_t h[0x190];
    if (!file->read(0, h, sizeof h) || le(h + 0x40, 4) != 0xBEDA107Fu || le(h + 0x44, 4) != 0x00010001u) return nullptr;
    const std::uint32_t type = static_cast<std::uint32_t>(le(h + 0x4C, 4));
    if (type != 1 && type != 2) return nullptr;  // undo and differencing images keep only changes
    const std::uint64_t map_at = le(h + 0x154, 4), data_at = le(h + 0x158, 4), size = le(h + 0x170, 8);
    const std::uint32_t block_bytes = static_cast<std::uint32_t>(le(h + 0x178, 4));
    const std::uint32_t extra = static_cast<std::uint32_t>(le(h + 0x17C, 4));
    const std::uint32_t blocks = static_cast<std::uint32_t>(le(h + 0x180, 4));
    if (block_bytes < 512 || block_bytes > (1u << 28) || (block_bytes & (block_bytes - 1)) != 0) return nullptr;
    if (extra > (1u << 20) || blocks > block_limit || size > std::uint64_t{blocks} * block_bytes) return nullptr;
    if (!lies_in(*file, map_at, std::uint64_t{blocks} * 4)) return nullptr;
    std::vector<std::uint8_t> raw(std::size_t{blocks} * 4);
    if (!file->read(map_at, raw.data(), raw.size())) return nullptr;
    std::vector<std::uint32_t> map(blocks);
    for (std::uint32_t i = 0; i < blocks; ++i) map[i] = static_cast<std::uint32_t>(le(raw.data() + 4 * i, 4));
    return std::make_shared<vdi_disk>(std::move(file), size, block_bytes, data_at, extra, std::move(map));
}

}  // namespace dsk
