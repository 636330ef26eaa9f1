// Images unpacked from archives: memory in blocks of 64 KiB (no block is
// ever copied to grow, so peak memory stays at the image's own size), or,
// for an image larger than the memory limit, an unlinked temporary file.
#include <algorithm>
#include <cstring>
#include <vector>

#include "drives/image_source.h"
#include "platform/host_files.h"

namespace dsk {

namespace {

constexpr std::size_t block_bytes = 64 << 10;

using memory_blocks = std::vector<std::unique_ptr<std::uint8_t[]>>;

class memory_source : public image_source {
public:
    memory_source(memory_blocks blocks, std::uint64_t size) : blocks_(std::move(blocks)), size_(size) {}

    std::uint64_t size() const override { return size_; }

    bool read(std::uint64_t offset, void* buf, std::size_t n) override {
        if (offset > size_ || n > size_ - offset) return false;
        auto* out = static_cast<std::uint8_t*>(buf);
        while (n > 0) {
            std::size_t in = static_cast<std::size_t>(offset % block_bytes);
            std::size_t chunk = std::min(n, block_bytes - in);
            std::memcpy(out, blocks_[static_cast<std::size_t>(offset / block_bytes)].get() + in, chunk);
            out += chunk;
            offset += chunk;
            n -= chunk;
        }
        return true;
    }

private:
    memory_blocks blocks_;
    std::uint64_t size_;
};

}  // namespace

struct unpacked_image::parts {
    memory_blocks blocks;
    std::uint64_t size = 0;
    std::optional<file_handle> file;  // once the image is too large for memory
    bool failed = false;

    bool to_file() {
        file = create_unlinked_temporary();
        if (!file) return false;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            std::uint64_t start = static_cast<std::uint64_t>(i) * block_bytes;
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block_bytes, size - start));
            if (!file->write_all(reinterpret_cast<const char*>(blocks[i].get()), n)) return false;
        }
        blocks.clear();
        return true;
    }
};

unpacked_image::unpacked_image(std::uint64_t expected) : parts_(std::make_unique<parts>()) {
    if (expected > memory_limit && !parts_->to_file()) parts_->failed = true;
}

unpacked_image::~unpacked_image() = default;

bool unpacked_image::append(const void* data, std::size_t n) {
    parts& p = *parts_;
    if (p.failed) return false;
    if (!p.file && p.size + n > memory_limit && !p.to_file()) p.failed = true;
    if (p.failed) return false;
    if (p.file) {
        if (!p.file->write_all(static_cast<const char*>(data), n)) p.failed = true;
        p.size += n;
        return !p.failed;
    }
    const auto* in = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        std::size_t at = static_cast<std::size_t>(p.size % block_bytes);
        if (at == 0) p.blocks.emplace_back(new std::uint8_t[block_bytes]);
        std::size_t chunk = std::min(n, block_bytes - at);
        std::memcpy(p.blocks.back().get() + at, in, chunk);
        in += chunk;
        p.size += chunk;
        n -= chunk;
    }
    return true;
}

std::shared_ptr<image_source> unpacked_image::finish() {
    parts& p = *parts_;
    if (p.failed) return nullptr;
    if (p.file) return raw_image(std::move(*p.file));
    return std::make_shared<memory_source>(std::move(p.blocks), p.size);
}

}  // namespace dsk
