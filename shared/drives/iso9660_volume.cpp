// A read-only reader of ISO 9660 file systems.  It trusts nothing on the
// CD: every extent is checked against the image, every record length
// against its sector, directories are read up to a fixed size, and a
// subdirectory counts only in the first directory that lists it (never the
// root, never the directory itself), so the tree can hold no loop.
#include "drives/iso9660_volume.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "drives/dos_names.h"
#include "drives/dos_patterns.h"

namespace dsk {

namespace {

constexpr std::uint64_t descriptor_start = 32768;  // sector 16 of 2048 bytes
constexpr std::size_t descriptor_bytes = 2048;
constexpr int descriptor_limit = 64;                // descriptors looked at before giving up
constexpr std::uint32_t directory_limit = 4 << 20;  // bytes of one directory read at most
constexpr std::size_t subdirectory_limit = 200000;  // directories of one CD followed at most

// Directory record flags.
constexpr std::uint8_t flag_hidden = 0x01;  // the "existence" bit
constexpr std::uint8_t flag_directory = 0x02;
constexpr std::uint8_t flag_more_extents = 0x80;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One run of a file's bytes on the CD.
struct cd_extent {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
};

// One directory record as stored, name already without version and dot.
struct cd_record {
    std::string name;
    std::uint8_t flags = 0;
    std::uint32_t block = 0;  // first block of the data (after any extended attributes)
    std::uint32_t length = 0;
    std::uint64_t size = 0;  // all extents of a file together
    // A file recorded in several extents: each of them in order, the
    // first one included; empty for a file of one.
    std::vector<cd_extent> extents;
};

// The name as MS-DOS shows it: ";1" and a trailing dot dropped.
std::string shown_name(const std::uint8_t* p, std::size_t n) {
    std::string name(reinterpret_cast<const char*>(p), n);
    std::size_t semicolon = name.find(';');
    if (semicolon != std::string::npos) name.erase(semicolon);
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

// The volume label: the first 11 bytes of the volume identifier, NUL
// bytes read as blanks.  An identifier of blanks alone, or one that holds
// a control character, is no label: it would break the console's line.
std::optional<std::string> label_of(const std::uint8_t* id) {
    std::string label(reinterpret_cast<const char*>(id), 11);
    for (char& c : label)
        if (c == '\0') c = ' ';
    if (label.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    for (unsigned char c : label)
        if (c < 0x20 || c == 0x7F) return std::nullopt;
    return label;
}

class iso9660_volume : public volume, public std::enable_shared_from_this<iso9660_volume> {
public:
    static std::shared_ptr<iso9660_volume> open(std::shared_ptr<image_source> image);

    std::int64_t free_bytes() override { return 0; }
    std::optional<std::string> label() override { return label_; }
    std::unique_ptr<drive_file> open_file(const volume_place& directory, const volume_entry& entry) override;

    bool read_bytes(std::uint64_t offset, void* buf, std::size_t n) { return image_->read(offset, buf, n); }
    // The extents of a file of several, by the offset of its first; nothing
    // for a file of one.
    std::vector<cd_extent> extents_of(std::uint64_t start) const {
        auto it = extents_.find(start);
        return it == extents_.end() ? std::vector<cd_extent>{} : it->second;
    }

protected:
    volume_place root_place() override { return root_; }
    std::shared_ptr<const volume_listing> read_directory(const volume_place& place, bool root) override;

private:
    bool read_records(const volume_place& place, std::vector<cd_record>& out);
    // The place of a directory whose extent starts at `block`.
    volume_place place_of_extent(std::uint32_t block, std::uint32_t length) const {
        return {std::uint64_t{block} * block_bytes_, length};
    }
    std::uint32_t block_of(const volume_place& place) const {
        return static_cast<std::uint32_t>(place.start / block_bytes_);
    }

    std::shared_ptr<image_source> image_;
    std::uint32_t block_bytes_ = 2048;
    volume_place root_;
    std::optional<std::string> label_;
    // Each subdirectory's extent and the directory that first listed it.
    std::unordered_map<std::uint32_t, std::uint32_t> parent_of_;
    // The files of several extents met in listings.
    std::unordered_map<std::uint64_t, std::vector<cd_extent>> extents_;
};

// A file's bytes: its one extent, or each of its extents in turn.
class cd_file : public drive_file {
public:
    cd_file(std::shared_ptr<iso9660_volume> volume, std::vector<cd_extent> extents)
        : volume_(std::move(volume)), extents_(std::move(extents)) {}

    long read(char* buf, std::size_t n) override {
        while (next_ < extents_.size() && extents_[next_].length == 0) ++next_;
        if (next_ == extents_.size() || n == 0) return 0;
        cd_extent& e = extents_[next_];
        std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>({n, e.length, 1 << 20}));
        if (!volume_->read_bytes(e.offset, buf, chunk)) return -1;
        e.offset += chunk;
        e.length -= static_cast<std::uint32_t>(chunk);
        return static_cast<long>(chunk);
    }

private:
    std::shared_ptr<iso9660_volume> volume_;
    std::vector<cd_extent> extents_;
    std::size_t next_ = 0;
};

std::shared_ptr<iso9660_volume> iso9660_volume::open(std::shared_ptr<image_source> image) {
    std::uint8_t d[descriptor_bytes];
    for (int i = 0; i < descriptor_limit; ++i) {
        if (!image->read(descriptor_start + i * descriptor_bytes, d, sizeof d)) return nullptr;
        if (std::memcmp(d + 1, "CD001", 5) != 0) return nullptr;
        if (d[0] == 255) return nullptr;  // the set ends without a primary descriptor
        if (d[0] != 1) continue;

        std::shared_ptr<iso9660_volume> volume(new iso9660_volume());
        volume->image_ = std::move(image);
        std::uint16_t block = le16(d + 128);
        if (block != 512 && block != 1024 && block != 2048) return nullptr;
        volume->block_bytes_ = block;
        const std::uint8_t* root = d + 156;  // the root's directory record
        if (root[0] < 34 || !(root[25] & flag_directory)) return nullptr;
        volume->root_ = volume->place_of_extent(le32(root + 2) + root[1], le32(root + 10));
        volume->label_ = label_of(d + 40);
        std::vector<cd_record> records;
        if (!volume->read_records(volume->root_, records)) return nullptr;
        return volume;
    }
    return nullptr;
}

// The records of the directory at `place`, "." and ".." left out, the
// extents of a file of several taken together.
bool iso9660_volume::read_records(const volume_place& place, std::vector<cd_record>& out) {
    const std::uint64_t offset = place.start;
    const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::uint64_t>(place.length, directory_limit));
    if (length == 0 || offset > image_->size() || length > image_->size() - offset) return false;
    std::vector<std::uint8_t> data(length);
    if (!image_->read(offset, data.data(), length)) return false;

    out.clear();
    bool continued = false;  // the record before has more extents to come
    for (std::uint32_t sector = 0; sector < length; sector += block_bytes_) {
        const std::uint32_t end = std::min(length, sector + block_bytes_);
        // Records never cross a block: a zero length byte (or a record that
        // does not fit) ends this block's records.
        for (std::uint32_t at = sector; at < end;) {
            const std::uint8_t* r = data.data() + at;
            const std::uint32_t size = r[0];
            if (size < 34 || size > end - at) break;
            at += size;
            const std::uint32_t name_bytes = r[32];
            if (33 + name_bytes > size || name_bytes == 0) continue;
            if (name_bytes == 1 && (r[33] == 0 || r[33] == 1)) continue;  // "." and ".."
            cd_record rec;
            rec.name = shown_name(r + 33, name_bytes);
            rec.flags = r[25];
            rec.block = le32(r + 2) + r[1];
            rec.length = le32(r + 10);
            rec.size = rec.length;
            bool more = rec.flags & flag_more_extents;
            if (continued && !out.empty() && out.back().name == rec.name && !(rec.flags & flag_directory)) {
                cd_record& file = out.back();
                if (file.extents.empty()) file.extents.push_back({std::uint64_t{file.block} * block_bytes_, file.length});
                file.extents.push_back({std::uint64_t{rec.block} * block_bytes_, rec.length});
                file.size += rec.size;
            } else if (!rec.name.empty()) {
                out.push_back(std::move(rec));
            }
            continued = more;
        }
    }
    return true;
}

std::shared_ptr<const volume_listing> iso9660_volume::read_directory(const volume_place& place, bool root) {
    std::vector<cd_record> records;
    if (!read_records(place, records)) return nullptr;
    const std::uint32_t self = block_of(place);

    // A subdirectory that is the root, this directory, or one that another
    // directory listed first would lead a walk round in a circle.
    std::vector<cd_record> kept;
    kept.reserve(records.size());
    for (cd_record& r : records) {
        if (r.flags & flag_directory) {
            if (r.block == block_of(root_) || r.block == self) continue;
            auto it = parent_of_.find(r.block);
            if (it == parent_of_.end()) {
                if (parent_of_.size() >= subdirectory_limit) continue;
                parent_of_.emplace(r.block, self);
            } else if (it->second != self) {
                continue;
            }
        }
        kept.push_back(std::move(r));
    }

    // MS-DOS names, given in the byte order of the names on the CD.
    std::vector<std::size_t> order(kept.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return kept[a].name < kept[b].name; });
    std::vector<std::string> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order) sorted.push_back(kept[i].name);
    std::vector<std::string> dos = assign_dos_names(sorted);
    std::vector<std::string> names(kept.size());
    for (std::size_t i = 0; i < order.size(); ++i) names[order[i]] = std::move(dos[i]);

    auto out = std::make_shared<volume_listing>();
    out->reserve(kept.size() + 2);
    if (!root)
        for (const char* dots : {".", ".."}) out->push_back({dots, fcb_form(dots), attr_directory, 0, {}});
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const cd_record& r = kept[i];
        const bool directory = r.flags & flag_directory;
        std::uint8_t attributes = directory ? attr_directory : attr_read_only;
        if (r.flags & flag_hidden) attributes |= attr_hidden;
        std::string fcb = fcb_form(names[i]);
        const volume_place start = place_of_extent(r.block, directory ? r.length : 0);
        if (!r.extents.empty()) extents_[start.start] = r.extents;
        out->push_back({std::move(names[i]), std::move(fcb), attributes, directory ? 0 : r.size, start});
    }
    return out;
}

std::unique_ptr<drive_file> iso9660_volume::open_file(const volume_place&, const volume_entry& entry) {
    // The extents listed for a file of several that starts here, where
    // they make up the entry's size (a file of one extent that a hostile
    // CD starts at the same place reads its own bytes only).
    std::vector<cd_extent> extents = extents_of(entry.place.start);
    std::uint64_t total = 0;
    for (const cd_extent& e : extents) total += e.length;
    if (total != entry.size) extents.clear();
    if (extents.empty()) extents.push_back({entry.place.start, static_cast<std::uint32_t>(entry.size)});
    return std::make_unique<cd_file>(shared_from_this(), std::move(extents));
}

}  // namespace

std::shared_ptr<volume> open_iso9660_volume(std::shared_ptr<image_source> image) {
    if (!image) return nullptr;
    return iso9660_volume::open(std::move(image));
}

}  // namespace dsk
