// qcow2 disk files (big-endian), versions 2 and 3.  The header gives the
// cluster size (a power of two), the disk's size and the first-level
// table; each of its entries points at a second-level table of one
// cluster, whose entries point at the clusters of data.  A cluster never
// written reads as zeros, and so does one marked as zeros (version 3).
// Not read: a file with a backing file (its own clusters are only the
// changes), encrypted files, data kept in an external file, extended
// second-level entries; a compressed cluster reads as an error.  Tables
// are read as the disk is, a few at a time, so memory stays small
// whatever the disk's size.
#include <array>
#include <cstring>
#include <vector>

#include "drives/hard_disk_images.h"

namespace dsk {

namespace {

constexpr std::uint64_t l1_limit = 4u << 20;     // entries (32 MiB)
constexpr std::size_t cached_tables = 8;
constexpr std::uint64_t offset_mask = 0x00FFFFFFFFFFFE00ull;  // bits 9-55
constexpr std::uint64_t compressed = 1ull << 62;
constexpr std::uint64_t reads_as_zeros = 1;
// Incompatible features that change how clusters are found or read.
constexpr std::uint64_t external_data = 1u << 2, extended_l2 = 1u << 4;

std::uint64_t be(const std::uint8_t* p, int bytes) {
    std::uint64_t n = 0;
    for (int i = 0; i < bytes; ++i) n = (n << 8) | p[i];
    return n;
}

class qcow2_disk : public block_mapped_disk {
public:
    qcow2_disk(std::shared_ptr<image_source> file, std::uint64_t size, unsigned cluster_bits, std::vector<std::uint64_t> l1)
        : block_mapped_disk(std::move(file), size, 1ull << cluster_bits),
          cluster_bytes_(1ull << cluster_bits),
          l2_entries_(cluster_bytes_ / 8),
          l1_(std::move(l1)) {}

protected:
    std::optional<std::uint64_t> locate(std::uint64_t index) override {
        const std::uint64_t l1_index = index / l2_entries_, l2_index = index % l2_entries_;
        if (l1_index >= l1_.size()) return zero_block;
        const std::uint64_t table_at = l1_[l1_index] & offset_mask;
        if (table_at == 0) return zero_block;
        const std::vector<std::uint8_t>* table = l2_table(table_at);
        if (!table) return std::nullopt;
        const std::uint64_t entry = be(table->data() + l2_index * 8, 8);
        if (entry & compressed) return std::nullopt;
        if (entry & reads_as_zeros) return zero_block;
        const std::uint64_t at = entry & offset_mask;
        if (at == 0) return zero_block;
        return at;
    }

private:
    // The second-level table at `at`, read once while it stays among the
    // few kept.
    const std::vector<std::uint8_t>* l2_table(std::uint64_t at) {
        for (cached& c : cache_)
            if (c.at == at && !c.bytes.empty()) return &c.bytes;
        cached& c = cache_[next_++ % cache_.size()];
        c.at = at;
        c.bytes.resize(static_cast<std::size_t>(cluster_bytes_));
        if (!file_->read(at, c.bytes.data(), c.bytes.size())) {
            c.bytes.clear();
            return nullptr;
        }
        return &c.bytes;
    }

    struct cached {
        std::uint64_t at = 0;
        std::vector<std::uint8_t> bytes;
    };
    std::uint64_t cluster_bytes_, l2_entries_;
    std::vector<std::uint64_t> l1_;
    std::array<cached, cached_tables> cache_;
    std::size_t next_ = 0;
};

}  // namespace

bool qcow2_keeps_only_changes(image_source& file) {
    std::uint8_t h[16];
    return file.read(0, h, sizeof h) && std::memcmp(h, "QFI\xfb", 4) == 0 && be(h + 8, 8) != 0;
}

std::shared_ptr<image_source> qcow2_image(std::shared_ptr<image_source> file) {
    std::uint8_t h[104];
    if (!file->read(0, h, 72) || std::memcmp(h, "QFI\xfb", 4) != 0) return nullptr;
    const std::uint32_t version = static_cast<std::uint32_t>(be(h + 4, 4));
    if (version != 2 && version != 3) return nullptr;
    if (be(h + 8, 8) != 0) return nullptr;   // a backing file: never opened
    if (be(h + 32, 4) != 0) return nullptr;  // encrypted
    const unsigned cluster_bits = static_cast<unsigned>(be(h + 20, 4));
    if (cluster_bits < 9 || cluster_bits > 21) return nullptr;
    if (version == 3) {
        if (!file->read(0, h, sizeof h)) return nullptr;
        if (be(h + 72, 8) & (external_data | extended_l2)) return nullptr;
    }
    const std::uint64_t size = be(h + 24, 8), l1_size = be(h + 36, 4), l1_at = be(h + 40, 8);
    // Each first-level entry maps a cluster of second-level entries.
    const std::uint64_t per_l1 = (1ull << cluster_bits) / 8 << cluster_bits;
    if (l1_size > l1_limit || size / per_l1 > l1_size) return nullptr;
    if (!lies_in(*file, l1_at, l1_size * 8)) return nullptr;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(l1_size * 8));
    if (!raw.empty() && !file->read(l1_at, raw.data(), raw.size())) return nullptr;
    std::vector<std::uint64_t> l1(static_cast<std::size_t>(l1_size));
    for (std::size_t i = 0; i < l1.size(); ++i) l1[i] = be(raw.data() + 8 * i, 8);
    return std::make_shared<qcow2_disk>(std::move(file), size, cluster_bits, std::move(l1));
}

}  // namespace dsk
