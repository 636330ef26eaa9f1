// A read-only reader of FAT12, FAT16 and FAT32 file systems.
// It trusts nothing in the image: every read is bounded by the volume, every
// cluster number is checked, every chain is cut off after as many steps as
// the volume has clusters, and a cluster that already belongs to a
// directory is never entered as another one, so the tree holds no loop and
// directories that share clusters are read once.
#include "drives/fat_volume.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "drives/dos_patterns.h"
#include "drives/partition_table.h"

namespace dsk {

namespace {

// One directory entry as stored.
struct fat_entry {
    std::string name;  // "NAME.EXT", no padding, the dot only with an extension
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;
    std::uint32_t cluster = 0;  // first cluster; 0 when none
};

class fat_volume : public volume, public std::enable_shared_from_this<fat_volume> {
public:
    // The directory reference of the root, for list_entries().
    static constexpr std::uint32_t root = 0;

    // Opens the file system on the image, bare or in a partition; none
    // when it holds no FAT file system that makes sense.
    static std::shared_ptr<fat_volume> open(std::shared_ptr<image_source> image);

    // Free clusters (FAT entries of value 0) times the cluster size.
    std::int64_t free_bytes() override;

    // The root directory's volume-label entry, its 11 bytes as stored.
    std::optional<std::string> label() override;

    std::unique_ptr<drive_file> open_file(const volume_place& directory, const volume_entry& entry) override;
    bool read_failed() const override { return image_->failed(); }
    bool directory_cut() const override { return directory_cut_; }
    bool unreadable_sectors() const override { return image_->unreadable_sectors(); }

    // The entries of a directory (root, or the first cluster of a
    // subdirectory), "." and ".." included; deleted and long-name entries
    // are left out, and so are subdirectories that do not belong here.
    // False when the directory itself cannot be read.
    bool list_entries(std::uint32_t directory, std::vector<fat_entry>& out);

    // Reads the n bytes at `offset` of the volume; false when any lies
    // outside the image or cannot be read.
    bool read_bytes(std::uint64_t offset, void* buf, std::size_t n);
    // The same, but what lies past the end of an image cut short reads as
    // zeros.
    bool read_or_zeros(std::uint64_t offset, void* buf, std::size_t n);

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
    // Whether the image ends before the file system does.
    bool cut_short() override { return cut_short_; }

protected:
    volume_place root_place() override { return {root, 0}; }
    std::shared_ptr<const volume_listing> read_directory(const volume_place& place, bool is_root) override;

private:
    fat_volume() = default;
    bool mount(std::uint64_t first_byte, std::uint64_t length, bool media_byte_layout);
    bool take_layout(const std::uint8_t* b, std::uint64_t first_byte);
    std::uint32_t fat_value(std::uint32_t cluster);
    bool read_directory(std::uint32_t directory, std::vector<std::uint8_t>& raw);
    void read_directory_bytes(std::uint32_t directory, std::vector<std::uint8_t>& raw);
    bool may_enter(std::uint32_t cluster, std::uint32_t directory);

    std::shared_ptr<image_source> image_;
    std::uint64_t image_bytes_ = 0;
    std::uint64_t start_ = 0, end_ = 0;  // the volume within the image
    int fat_bits_ = 0;
    std::uint32_t sector_bytes_ = 0, cluster_bytes_ = 0, cluster_count_ = 0;
    std::uint64_t fat_start_ = 0, fat_length_ = 0, root_start_ = 0, data_start_ = 0;  // in the volume
    std::uint32_t root_entries_ = 0, root_cluster_ = 0;
    bool cut_short_ = false;
    bool directory_cut_ = false;  // a directory held more entries than FAT allows
    // The directory that each directory cluster met so far belongs to (by
    // its first cluster), and the directory that lists each subdirectory.
    // A cluster is part of one directory only and a subdirectory has one
    // parent: that is what keeps a damaged or hostile image from presenting
    // a directory inside itself, under two parents, or one chain many times.
    std::unordered_map<std::uint32_t, std::uint32_t> cluster_owner_;
    std::unordered_map<std::uint32_t, std::uint32_t> parent_of_;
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



constexpr std::size_t entry_bytes = 32;
// A directory holds at most 65536 entries (FAT numbers them in 16 bits);
// the reader reads no more, and says when a directory held more.
constexpr std::size_t directory_limit = 65536 * entry_bytes;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
bool power_of_two(std::uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

bool is_long_name(std::uint8_t attributes) { return (attributes & 0x3F) == 0x0F; }

// One part of a stored name, its padding blanks dropped.  A control
// character in a name would break a catalogue line, and a slash or
// backslash would make the name a path that leads elsewhere (a walk that
// entered "X/.." would list its own directory again, without end), so
// each reads as "_".
std::string name_part(const std::uint8_t* p, std::size_t n) {
    while (n > 0 && p[n - 1] == ' ') --n;
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        const bool unfit = p[i] < 0x20 || p[i] == 0x7F || p[i] == '/' || p[i] == '\\';
        out += unfit ? '_' : static_cast<char>(p[i]);
    }
    return out;
}

std::uint32_t entry_cluster(const std::uint8_t* e, int fat_bits) {
    std::uint32_t high = fat_bits == 32 ? le16(e + 20) : 0;
    return (high << 16) | le16(e + 26);
}

// The volume's file reader: follows the cluster chain for `size` bytes.
class fat_file : public drive_file {
public:
    fat_file(std::shared_ptr<fat_volume> volume, const fat_entry& entry)
        : volume_(std::move(volume)), cluster_(entry.cluster), remaining_(entry.size) {}

    long read(char* buf, std::size_t n) override {
        if (remaining_ == 0 || n == 0) return 0;
        if (!volume_->valid_cluster(cluster_)) return -1;
        std::size_t chunk = std::min<std::size_t>({n, remaining_, volume_->cluster_bytes() - offset_});
        if (!volume_->read_or_zeros(volume_->cluster_offset(cluster_) + offset_, buf, chunk)) return -1;
        offset_ += static_cast<std::uint32_t>(chunk);
        remaining_ -= static_cast<std::uint32_t>(chunk);
        if (offset_ == volume_->cluster_bytes()) {
            offset_ = 0;
            // A chain longer than the volume has clusters is a loop.
            cluster_ = ++steps_ < volume_->cluster_count() ? volume_->next_cluster(cluster_) : 0;
        }
        return static_cast<long>(chunk);
    }

private:
    std::shared_ptr<fat_volume> volume_;
    std::uint32_t cluster_;
    std::uint32_t remaining_;
    std::uint32_t offset_ = 0;
    std::uint32_t steps_ = 0;
};

}  // namespace

std::shared_ptr<fat_volume> fat_volume::open(std::shared_ptr<image_source> image) {
    std::shared_ptr<fat_volume> volume(new fat_volume());
    volume->image_bytes_ = image->size();
    volume->image_ = std::move(image);

    // A bare volume first; else the first partition that holds one; else a
    // floppy without a BIOS parameter block, told by its media byte.
    if (volume->mount(0, volume->image_bytes_, false)) return volume;
    for (const partition& p : disk_partitions(*volume->image_))
        if (volume->mount(p.first_byte, p.length, false)) return volume;
    if (volume->mount(0, volume->image_bytes_, true)) return volume;
    return nullptr;
}

namespace {

// The standard layouts of the floppies that carry no BIOS parameter block,
// told by the media byte that begins the first FAT (in the second sector):
// MS-DOS 1.x's 5.25-inch disks of 40 cylinders of 512-byte sectors, of any
// image size, and the 8-inch disks of 77 cylinders, by their exact size.
struct standard_layout {
    std::uint8_t media;
    std::uint16_t sector_bytes;
    std::uint8_t sides, sectors_per_track, cluster_sectors, fat_sectors, root_entries;
    std::uint8_t cylinders;
    std::uint64_t image_bytes;  // 0: any
};
constexpr standard_layout standard_layouts[] = {
    {0xFE, 128, 1, 26, 4, 6, 68, 77, 77 * 26 * 128},
    {0xFD, 128, 2, 26, 4, 6, 68, 77, 77 * 2 * 26 * 128},
    {0xFE, 1024, 2, 8, 1, 2, 192, 77, 77 * 2 * 8 * 1024},
    {0xFE, 512, 1, 8, 1, 1, 64, 40, 0},
    {0xFC, 512, 1, 9, 1, 2, 64, 40, 0},
    {0xFF, 512, 2, 8, 2, 1, 112, 40, 0},
    {0xFD, 512, 2, 9, 2, 2, 112, 40, 0},
};

// The BIOS parameter block of a standard layout.
void write_layout(const standard_layout& l, std::uint8_t (&b)[512]) {
    std::memset(b, 0, sizeof b);
    const std::uint32_t total = std::uint32_t{l.cylinders} * l.sectors_per_track * l.sides;
    b[11] = static_cast<std::uint8_t>(l.sector_bytes & 0xFF), b[12] = static_cast<std::uint8_t>(l.sector_bytes >> 8);
    b[13] = l.cluster_sectors;
    b[14] = 1;  // reserved sectors
    b[16] = 2;  // FATs
    b[17] = l.root_entries;
    b[19] = static_cast<std::uint8_t>(total & 0xFF), b[20] = static_cast<std::uint8_t>(total >> 8);
    b[21] = l.media;
    b[22] = l.fat_sectors;
}

}  // namespace

bool fat_volume::mount(std::uint64_t first_byte, std::uint64_t length, bool media_byte_layout) {
    if (first_byte >= image_bytes_) return false;
    start_ = first_byte;
    end_ = first_byte + std::min(length, image_bytes_ - first_byte);
    fat_blocks_ = {};
    last_block_ = nullptr;
    cluster_owner_.clear();
    parent_of_.clear();

    std::uint8_t b[512];
    if (!media_byte_layout) return read_bytes(0, b, sizeof b) && take_layout(b, first_byte);
    for (const standard_layout& l : standard_layouts) {
        if (l.image_bytes != 0 && l.image_bytes != end_ - start_) continue;
        // The first FAT begins with the media byte and two bytes FFh.
        std::uint8_t fat[3];
        if (!read_bytes(l.sector_bytes, fat, sizeof fat) || fat[0] != l.media || fat[1] != 0xFF || fat[2] != 0xFF)
            continue;
        write_layout(l, b);
        return take_layout(b, first_byte);
    }
    return false;
}

bool fat_volume::take_layout(const std::uint8_t* b, std::uint64_t first_byte) {
    const std::uint32_t bps = le16(b + 11), spc = b[13], reserved = le16(b + 14), fats = b[16];
    const std::uint32_t root_entries = le16(b + 17);
    const std::uint32_t total = le16(b + 19) ? le16(b + 19) : le32(b + 32);
    const bool fat32_layout = le16(b + 22) == 0;
    const std::uint32_t fat_sectors = fat32_layout ? le32(b + 36) : le16(b + 22);
    if (bps < 128 || bps > 32768 || !power_of_two(bps)) return false;
    if (!power_of_two(spc) || spc > 128 || reserved == 0 || fats == 0 || total == 0 || fat_sectors == 0)
        return false;
    if (fat32_layout != (root_entries == 0)) return false;

    const std::uint64_t root_sectors = (std::uint64_t{root_entries} * entry_bytes + bps - 1) / bps;
    const std::uint64_t data_sector = reserved + std::uint64_t{fats} * fat_sectors + root_sectors;
    if (data_sector >= total) return false;
    // An image cut short is read as far as it goes, but its first FAT must
    // begin in it: a boot sector alone tells nothing of what the disk holds.
    if (std::uint64_t{reserved} * bps >= end_ - start_) return false;

    std::uint64_t clusters = (total - data_sector) / spc;
    const std::uint64_t fat_bytes = std::uint64_t{fat_sectors} * bps;
    if (fat32_layout) fat_bits_ = 32;
    else fat_bits_ = clusters < 4085 ? 12 : 16;
    // A FAT too small for the clusters limits them to what it can number,
    const std::uint64_t numbered = fat_bits_ == 12 ? fat_bytes * 2 / 3 : fat_bytes / (fat_bits_ / 8);
    if (numbered < 3) return false;
    // and so does the largest cluster number that is not an end mark.
    const std::uint64_t most = fat_bits_ == 12 ? 0xFF4 : fat_bits_ == 16 ? 0xFFF4 : 0x0FFFFFF5;
    clusters = std::min({clusters, numbered - 2, most});
    if (clusters == 0) return false;

    // FAT32 with mirroring off (bit 7 of the extended flags) keeps its
    // counts in the FAT that the low four bits name.
    std::uint32_t active_fat = 0;
    if (fat32_layout && (le16(b + 40) & 0x80)) active_fat = le16(b + 40) & 0x0F;
    if (active_fat >= fats) return false;

    sector_bytes_ = bps;
    cluster_bytes_ = bps * spc;
    cluster_count_ = static_cast<std::uint32_t>(clusters);
    fat_start_ = std::uint64_t{reserved} * bps + std::uint64_t{active_fat} * fat_bytes;
    fat_length_ = fat_bytes;
    root_start_ = std::uint64_t{reserved} * bps + std::uint64_t{fats} * fat_bytes;
    root_entries_ = root_entries;
    data_start_ = data_sector * bps;
    root_cluster_ = fat32_layout ? le32(b + 44) & 0x0FFFFFFF : 0;
    if (fat32_layout && !valid_cluster(root_cluster_)) return false;
    cut_short_ = first_byte + std::uint64_t{total} * bps > image_bytes_;
    directory_budget_ = 4 * (end_ - start_) + (4u << 20);
    return true;
}

bool fat_volume::read_bytes(std::uint64_t offset, void* buf, std::size_t n) {
    const std::uint64_t volume_bytes = end_ - start_;
    if (offset > volume_bytes || n > volume_bytes - offset) return false;
    return image_->read(start_ + offset, buf, n);
}

bool fat_volume::read_or_zeros(std::uint64_t offset, void* buf, std::size_t n) {
    const std::uint64_t volume_bytes = end_ - start_;
    const std::size_t present = offset >= volume_bytes ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(n, volume_bytes - offset));
    std::memset(static_cast<char*>(buf) + present, 0, n - present);
    return present == 0 || read_bytes(offset, buf, present);
}

const fat_volume::fat_block* fat_volume::fat_block_at(std::uint64_t block) {
    if (last_block_ && last_block_->index == block) return last_block_;
    for (fat_block& b : fat_blocks_)
        if (b.index == block) return last_block_ = &b;
    fat_block& b = fat_blocks_[next_victim_];
    next_victim_ = (next_victim_ + 1) % fat_blocks_.size();
    b.index = block;
    const std::uint64_t first = block * fat_block_bytes;
    b.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(fat_block_bytes, fat_length_ - first)));
    // A FAT cut off by the end of the image: the entries past the end
    // cannot be read.
    const std::uint64_t volume_bytes = end_ - start_, at = fat_start_ + first;
    const std::uint64_t present = at >= volume_bytes ? 0 : std::min<std::uint64_t>(b.bytes.size(), volume_bytes - at);
    b.bytes.resize(static_cast<std::size_t>(present));
    if (!read_bytes(at, b.bytes.data(), b.bytes.size())) b.bytes.clear();
    return last_block_ = &b;
}

// The FAT's entry for a cluster, or UINT32_MAX when it cannot be read.
std::uint32_t fat_volume::fat_value(std::uint32_t cluster) {
    const unsigned width = fat_bits_ == 12 ? 2 : fat_bits_ / 8;
    const std::uint64_t at = fat_bits_ == 12 ? cluster + cluster / 2 : std::uint64_t{cluster} * width;
    if (at + width > fat_length_) return UINT32_MAX;
    std::uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
        // A FAT12 entry may straddle two blocks, so each byte finds its own.
        const std::uint64_t byte = at + i;
        const fat_block* b = fat_block_at(byte / fat_block_bytes);
        const std::size_t offset = static_cast<std::size_t>(byte % fat_block_bytes);
        if (offset >= b->bytes.size()) return UINT32_MAX;
        v |= std::uint32_t{b->bytes[offset]} << (8 * i);
    }
    if (fat_bits_ == 12) return (cluster & 1) ? v >> 4 : v & 0xFFF;
    if (fat_bits_ == 32) return v & 0x0FFFFFFF;
    return v;
}

std::uint32_t fat_volume::next_cluster(std::uint32_t cluster) {
    std::uint32_t next = fat_value(cluster);
    return valid_cluster(next) ? next : 0;
}

std::int64_t fat_volume::free_bytes() {
    std::uint64_t free = 0;
    const std::uint32_t end = cluster_count_ + 2;
    if (fat_bits_ == 12) {
        for (std::uint32_t c = 2; c < end; ++c)
            if (fat_value(c) == 0) ++free;
        return static_cast<std::int64_t>(free * cluster_bytes_);
    }
    // FAT16 and FAT32 entries never straddle a block: count block by block.
    const unsigned width = fat_bits_ / 8;
    const std::uint32_t per_block = fat_block_bytes / width;
    // Entries past the end of an image cut short are not counted, nor
    // visited: a hostile boot sector may claim 2^28 clusters in a few bytes.
    const std::uint64_t volume_bytes = end_ - start_;
    const std::uint64_t present = fat_start_ >= volume_bytes ? 0 : (volume_bytes - fat_start_) / width;
    const std::uint32_t counted_end = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, present));
    for (std::uint32_t c = 2; c < counted_end;) {
        const fat_block* b = fat_block_at(c / per_block);
        const std::uint32_t block_end = std::min<std::uint32_t>(counted_end, (c / per_block + 1) * per_block);
        for (; c < block_end; ++c) {
            const std::size_t at = std::size_t{c % per_block} * width;
            if (at + width > b->bytes.size()) continue;  // cut off: not counted
            const std::uint8_t* p = b->bytes.data() + at;
            const std::uint32_t v = width == 2 ? le16(p) : le32(p) & 0x0FFFFFFF;
            if (v == 0) ++free;
        }
    }
    return static_cast<std::int64_t>(free * cluster_bytes_);
}

bool fat_volume::read_directory(std::uint32_t directory, std::vector<std::uint8_t>& raw) {
    raw.clear();
    read_directory_bytes(directory, raw);
    directory_budget_ -= std::min<std::uint64_t>(directory_budget_, raw.size());
    return !raw.empty();
}

void fat_volume::read_directory_bytes(std::uint32_t directory, std::vector<std::uint8_t>& raw) {
    const std::uint64_t limit = std::min<std::uint64_t>(directory_limit, directory_budget_);
    if (directory == root && fat_bits_ != 32) {
        // The fixed root of FAT12 and FAT16, read sector by sector so that a
        // cut-off image still gives the entries it holds.
        const std::uint64_t bytes = std::uint64_t{root_entries_} * entry_bytes;
        for (std::uint64_t done = 0; done < bytes && done < limit; done += sector_bytes_) {
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sector_bytes_, bytes - done));
            raw.resize(static_cast<std::size_t>(done) + n);
            if (!read_bytes(root_start_ + done, raw.data() + done, n)) {
                raw.resize(static_cast<std::size_t>(done));
                break;
            }
        }
        return;
    }
    const std::uint32_t first = directory == root ? root_cluster_ : directory;
    std::uint32_t cluster = first;
    if (!valid_cluster(cluster)) return;
    // A chain that comes back to a cluster it has passed, or runs into a
    // cluster of another directory, is cut there.
    std::unordered_set<std::uint32_t> visited;
    bool ended = false;
    while (cluster != 0 && raw.size() < limit && visited.insert(cluster).second) {
        auto owner = cluster_owner_.try_emplace(cluster, first).first;
        if (owner->second != first) break;
        std::size_t at = raw.size();
        raw.resize(at + cluster_bytes_);
        if (!read_bytes(cluster_offset(cluster), raw.data() + at, cluster_bytes_)) {
            raw.resize(at);
            break;
        }
        // A directory ends at its first unused entry; no need to read on.
        for (std::size_t e = at; e < raw.size() && !ended; e += entry_bytes)
            if (raw[e] == 0 && e < directory_limit) ended = true;
        if (ended) break;
        cluster = next_cluster(cluster);
    }
    // Entries past the limit FAT sets are no part of the directory.
    if (!ended && raw.size() >= directory_limit && (raw.size() > directory_limit || cluster != 0))
        directory_cut_ = true;
    if (raw.size() > directory_limit) raw.resize(directory_limit);
}

// True when the subdirectory that starts at `cluster`, listed in
// `directory`, may be entered from there: it is no cluster of another
// directory, and no other directory lists it.  Its "." and ".." entries
// are not consulted: disks whose subdirectories lack them or hold wrong
// ones are read all the same.
bool fat_volume::may_enter(std::uint32_t cluster, std::uint32_t directory) {
    if (!valid_cluster(cluster) || (fat_bits_ == 32 && cluster == root_cluster_)) return false;
    auto parent = parent_of_.try_emplace(cluster, directory).first;
    if (parent->second != directory) return false;
    auto owner = cluster_owner_.try_emplace(cluster, cluster).first;
    return owner->second == cluster;
}

bool fat_volume::list_entries(std::uint32_t directory, std::vector<fat_entry>& out) {
    out.clear();
    std::vector<std::uint8_t> raw;
    if (!read_directory(directory, raw)) return false;
    std::unordered_set<std::uint32_t> subdirectories;
    for (std::size_t at = 0; at + entry_bytes <= raw.size(); at += entry_bytes) {
        const std::uint8_t* e = raw.data() + at;
        if (e[0] == 0) break;  // the end mark
        if (e[0] == 0xE5 || is_long_name(e[11])) continue;
        std::uint8_t stored[8];
        std::memcpy(stored, e, 8);
        if (stored[0] == 0x05) stored[0] = 0xE5;  // a name that begins with E5h
        fat_entry entry;
        entry.name = name_part(stored, 8);
        std::string ext = name_part(e + 8, 3);
        if (!ext.empty()) entry.name += "." + ext;
        entry.attributes = e[11] & 0x3F;
        entry.size = le32(e + 28);
        entry.cluster = entry_cluster(e, fat_bits_);
        bool dots = entry.name == "." || entry.name == "..";
        if ((entry.attributes & attr_directory) && !(entry.attributes & attr_volume_label) && !dots) {
            // Each subdirectory once, and only in the first directory that
            // lists it.
            if (!subdirectories.insert(entry.cluster).second || !may_enter(entry.cluster, directory)) continue;
        }
        out.push_back(std::move(entry));
    }
    return true;
}

std::optional<std::string> fat_volume::label() {
    std::vector<std::uint8_t> raw;
    if (!read_directory(root, raw)) return std::nullopt;
    for (std::size_t at = 0; at + entry_bytes <= raw.size(); at += entry_bytes) {
        const std::uint8_t* e = raw.data() + at;
        if (e[0] == 0) break;
        if (e[0] == 0xE5 || is_long_name(e[11])) continue;
        if (!(e[11] & attr_volume_label)) continue;
        std::string label(reinterpret_cast<const char*>(e), 11);
        if (label[0] == '\x05') label[0] = '\xE5';  // as in names: a label that begins with E5h
        // A label that holds control characters (before the NUL bytes that
        // may pad it) is damage or noise, not a name to print: no label.
        const std::string text = label.substr(0, label.find('\0'));
        if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            return std::nullopt;
        return label;
    }
    return std::nullopt;
}

std::unique_ptr<drive_file> fat_volume::open_file(const volume_place&, const volume_entry& entry) {
    fat_entry stored{entry.name, entry.attributes, static_cast<std::uint32_t>(entry.size),
                     static_cast<std::uint32_t>(entry.place.start)};
    return std::make_unique<fat_file>(shared_from_this(), stored);
}

std::shared_ptr<const volume_listing> fat_volume::read_directory(const volume_place& place, bool) {
    std::vector<fat_entry> entries;
    if (place.start > UINT32_MAX || !list_entries(static_cast<std::uint32_t>(place.start), entries)) return nullptr;
    auto out = std::make_shared<volume_listing>();
    out->reserve(entries.size());
    for (fat_entry& e : entries) {
        std::string fcb = fcb_form(e.name);
        out->push_back({std::move(e.name), std::move(fcb), e.attributes, e.size, volume_place{e.cluster, 0}});
    }
    return out;
}

std::shared_ptr<volume> open_fat_volume(std::shared_ptr<image_source> image) {
    if (!image) return nullptr;
    return fat_volume::open(std::move(image));
}

}  // namespace dsk
