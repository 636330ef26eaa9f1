#include <algorithm>
#include <cstring>

#include "drives/hard_disk_images.h"

namespace dsk {

bool block_mapped_disk::read(std::uint64_t offset, void* buf, std::size_t n) {
    if (offset > size_ || n > size_ - offset) return false;
    auto* out = static_cast<std::uint8_t*>(buf);
    while (n > 0) {
        const std::uint64_t index = offset / block_bytes_, within = offset % block_bytes_;
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(n, block_bytes_ - within));
        auto where = locate(index);
        if (!where) return false;
        if (*where == zero_block) {
            std::memset(out, 0, chunk);
        } else if (*where > UINT64_MAX - within || !file_->read(*where + within, out, chunk)) {
            return false;
        }
        out += chunk;
        offset += chunk;
        n -= chunk;
    }
    return true;
}

}  // namespace dsk
