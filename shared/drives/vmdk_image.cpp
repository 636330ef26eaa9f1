// VMDK disks.  A sparse extent file (little-endian, "KDMV") holds a part
// of a disk or all of it: its capacity and grain size in sectors, and a
// grain directory whose entries point at grain tables, whose entries point
// at grains of data (0 and 1 for a grain never written or of zeros).  A
// descriptor is a text ("# Disk DescriptorFile") whose extent lines give
// each extent's size in sectors, kind and file: FLAT (the disk's bytes
// from a sector of the file on), SPARSE (a sparse extent file), ZERO.
// Extent files are taken from the descriptor's folder only, as cue sheets'
// files are.  Not read: disks that keep only changes against a parent,
// compressed (stream-optimised) extents.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "drives/cd_images.h"
#include "drives/hard_disk_images.h"
#include "platform/host_files.h"
#include "platform/text.h"

namespace dsk {

namespace {

constexpr std::uint64_t sector = 512;
constexpr std::uint64_t directory_limit = 4u << 20;  // grain directory entries (16 MiB)
constexpr std::size_t descriptor_limit = 64 * 1024;
constexpr std::size_t extent_limit = 256;
constexpr std::size_t cached_tables = 16;
constexpr std::uint32_t compressed_grains = 1u << 16;

std::uint64_t le(const std::uint8_t* p, int bytes) {
    std::uint64_t n = 0;
    for (int i = bytes - 1; i >= 0; --i) n = (n << 8) | p[i];
    return n;
}

bool power_of_two(std::uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

class sparse_extent : public block_mapped_disk {
public:
    sparse_extent(std::shared_ptr<image_source> file, std::uint64_t size, std::uint64_t grain_bytes,
                  std::uint32_t per_table, std::vector<std::uint32_t> directory)
        : block_mapped_disk(std::move(file), size, grain_bytes), per_table_(per_table), directory_(std::move(directory)) {}

protected:
    std::optional<std::uint64_t> locate(std::uint64_t index) override {
        const std::uint64_t d = index / per_table_, t = index % per_table_;
        if (d >= directory_.size() || directory_[d] == 0) return zero_block;
        const std::vector<std::uint8_t>* table = grain_table(directory_[d]);
        if (!table) return std::nullopt;
        const std::uint64_t grain = le(table->data() + t * 4, 4);
        if (grain <= 1) return zero_block;
        return grain * sector;
    }

private:
    const std::vector<std::uint8_t>* grain_table(std::uint32_t at) {
        for (cached& c : cache_)
            if (c.at == at && !c.bytes.empty()) return &c.bytes;
        cached& c = cache_[next_++ % cache_.size()];
        c.at = at;
        c.bytes.resize(std::size_t{per_table_} * 4);
        if (!file_->read(at * sector, c.bytes.data(), c.bytes.size())) {
            c.bytes.clear();
            return nullptr;
        }
        return &c.bytes;
    }

    struct cached {
        std::uint32_t at = 0;
        std::vector<std::uint8_t> bytes;
    };
    std::uint32_t per_table_;
    std::vector<std::uint32_t> directory_;
    std::array<cached, cached_tables> cache_;
    std::size_t next_ = 0;
};

// Whether a descriptor's text names a parent disk, of which this one
// keeps only the changes.
bool names_parent(const std::string& text) {
    const std::string upper = to_upper(text);
    const std::size_t at = upper.find("PARENTCID");
    if (at == std::string::npos) return false;
    const std::size_t value = upper.find_first_not_of(" \t=", at + 9);
    return value == std::string::npos || upper.compare(value, 8, "FFFFFFFF") != 0;
}

// The disk a sparse extent file holds; nothing when it is none, or one
// that cannot be read.
std::shared_ptr<image_source> open_sparse(std::shared_ptr<image_source> file) {
    std::uint8_t h[80];
    if (!file->read(0, h, sizeof h) || std::memcmp(h, "KDMV", 4) != 0) return nullptr;
    const std::uint32_t version = static_cast<std::uint32_t>(le(h + 4, 4)), flags = static_cast<std::uint32_t>(le(h + 8, 4));
    const std::uint64_t capacity = le(h + 12, 8), grain = le(h + 20, 8);
    const std::uint64_t descriptor_at = le(h + 28, 8), descriptor_sectors = le(h + 36, 8);
    const std::uint32_t per_table = static_cast<std::uint32_t>(le(h + 44, 4));
    const std::uint64_t directory_at = le(h + 56, 8);
    if (version < 1 || version > 3 || (flags & compressed_grains) || directory_at == UINT64_MAX) return nullptr;
    if (!power_of_two(grain) || grain > (1u << 16) || per_table == 0 || per_table > (1u << 16)) return nullptr;
    if (capacity > (UINT64_MAX / sector)) return nullptr;
    if (descriptor_at != 0 && descriptor_sectors != 0) {
        const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(descriptor_sectors * sector, descriptor_limit));
        std::string text(bytes, '\0');
        if (descriptor_at > UINT64_MAX / sector || !file->read(descriptor_at * sector, text.data(), text.size()))
            return nullptr;
        if (names_parent(text)) return nullptr;
    }
    const std::uint64_t per_entry = grain * per_table;
    const std::uint64_t entries = capacity / per_entry + (capacity % per_entry ? 1 : 0);
    if (entries > directory_limit || directory_at > UINT64_MAX / sector) return nullptr;
    if (!lies_in(*file, directory_at * sector, entries * 4)) return nullptr;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(entries * 4));
    if (!raw.empty() && !file->read(directory_at * sector, raw.data(), raw.size())) return nullptr;
    std::vector<std::uint32_t> directory(static_cast<std::size_t>(entries));
    for (std::size_t i = 0; i < directory.size(); ++i) directory[i] = static_cast<std::uint32_t>(le(raw.data() + 4 * i, 4));
    return std::make_shared<sparse_extent>(std::move(file), capacity * sector, grain * sector, per_table,
                                           std::move(directory));
}

// A disk made of extents one after the other; an extent without a source
// reads as zeros.
struct extent {
    std::uint64_t first = 0, length = 0;  // bytes of the disk
    std::shared_ptr<image_source> source;
    std::uint64_t source_offset = 0;
};

class extent_disk : public image_source {
public:
    explicit extent_disk(std::vector<extent> extents) : extents_(std::move(extents)) {
        if (!extents_.empty()) size_ = extents_.back().first + extents_.back().length;
    }
    std::uint64_t size() const override { return size_; }
    bool failed() const override {
        return std::any_of(extents_.begin(), extents_.end(), [](const extent& e) { return e.source && e.source->failed(); });
    }
    bool read(std::uint64_t offset, void* buf, std::size_t n) override {
        if (offset > size_ || n > size_ - offset) return false;
        auto* out = static_cast<std::uint8_t*>(buf);
        while (n > 0) {
            auto it = std::upper_bound(extents_.begin(), extents_.end(), offset,
                                       [](std::uint64_t at, const extent& e) { return at < e.first + e.length; });
            if (it == extents_.end()) return false;
            const std::uint64_t within = offset - it->first;
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(n, it->length - within));
            if (!it->source) std::memset(out, 0, chunk);
            else if (!it->source->read(it->source_offset + within, out, chunk)) return false;
            out += chunk;
            offset += chunk;
            n -= chunk;
        }
        return true;
    }

private:
    std::vector<extent> extents_;
    std::uint64_t size_ = 0;
};

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < line.size();) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        std::size_t end;
        if (line[at] == '"') {
            end = line.find('"', at + 1);
            if (end == std::string::npos) end = line.size();
            words.push_back(line.substr(at + 1, end - at - 1));
            at = end + 1;
            continue;
        }
        end = line.find_first_of(" \t", at);
        if (end == std::string::npos) end = line.size();
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

std::optional<std::uint64_t> decimal(const std::string& s) {
    if (s.empty() || s.size() > 15) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

// Whether a name a descriptor gives stays in its folder: relative, and
// without a ".." part.
bool stays_in_folder(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    for (std::size_t at = 0; at <= name.size();) {
        std::size_t end = name.find('/', at);
        if (end == std::string::npos) end = name.size();
        if (end - at == 2 && name.compare(at, 2, "..") == 0) return false;
        at = end + 1;
    }
    return true;
}

std::shared_ptr<image_source> open_descriptor(const std::string& path) {
    auto text = read_small_file(path, descriptor_limit);
    if (!text || names_parent(*text)) return nullptr;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::vector<extent> extents;
    std::uint64_t at = 0;
    for (std::size_t pos = 0; pos < text->size();) {
        std::size_t end = text->find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text->size();
        const std::vector<std::string> w = words_of(text->substr(pos, end - pos));
        pos = end + 1;
        if (w.size() < 3 || (w[0] != "RW" && w[0] != "RDONLY" && w[0] != "NOACCESS")) continue;
        auto sectors = decimal(w[1]);
        if (!sectors || *sectors == 0 || *sectors > (UINT64_MAX / sector - at / sector) || extents.size() >= extent_limit)
            return nullptr;
        extent e{at, *sectors * sector, nullptr, 0};
        const std::string kind = w[2];
        if (kind != "ZERO") {
            if (w.size() < 4 || !stays_in_folder(w[3])) return nullptr;
            auto file = open_track_file(folder + w[3]);
            if (!file) return nullptr;
            auto raw = raw_image(std::move(*file));
            if (kind == "FLAT" || kind == "VMFS") {
                auto offset = w.size() >= 5 ? decimal(w[4]) : std::optional<std::uint64_t>(0);
                if (!offset || *offset > UINT64_MAX / sector) return nullptr;
                e.source = std::move(raw);
                e.source_offset = *offset * sector;
            } else if (kind == "SPARSE" || kind == "VMFSSPARSE") {
                e.source = open_sparse(std::move(raw));
                if (!e.source) return nullptr;
            } else {
                return nullptr;
            }
        }
        extents.push_back(std::move(e));
        at += *sectors * sector;
    }
    if (extents.empty()) return nullptr;
    return std::make_shared<extent_disk>(std::move(extents));
}

}  // namespace

bool vmdk_keeps_only_changes(image_source& file) {
    std::uint8_t h[44];
    if (!file.read(0, h, 21)) return false;
    std::string text;
    if (std::memcmp(h, "KDMV", 4) == 0) {
        if (!file.read(0, h, sizeof h)) return false;
        const std::uint64_t at = le(h + 28, 8), sectors = le(h + 36, 8);
        if (at == 0 || at > UINT64_MAX / sector || sectors == 0) return false;
        text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(sectors * sector, descriptor_limit)));
        if (!file.read(at * sector, text.data(), text.size())) return false;
    } else if (std::memcmp(h, "# Disk DescriptorFile", 21) == 0) {
        text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), descriptor_limit)));
        if (!file.read(0, text.data(), text.size())) return false;
    }
    return names_parent(text);
}

std::shared_ptr<image_source> vmdk_image(const std::string& path, std::shared_ptr<image_source> file) {
    char start[21];
    if (!file->read(0, start, 4)) return nullptr;
    if (std::memcmp(start, "KDMV", 4) == 0) return open_sparse(std::move(file));
    if (!file->read(0, start, sizeof start) || std::string_view(start, sizeof start) != "# Disk DescriptorFile") return nullptr;
    return open_descriptor(path);
}

}  // namespace dsk
