// KryoFlux stream files, one a track: flux blocks (an interval in one byte
// 0Eh-FFh, in two bytes after 00h-07h, in three after 0Ch; 0Bh adds 65536
// to the next; 08h-0Ah pad one to three bytes) and out-of-band blocks (0Dh,
// a type, a 16-bit length, the payload): type 2 marks an index pulse at a
// position of the flux blocks' bytes, type 0Dh ends the file.  The
// revolutions are the flux between one index pulse and the next.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "drives/flux_images.h"
#include "drives/flux_pll.h"
#include "platform/host_directories.h"
#include "platform/host_files.h"

namespace dsk {

namespace {

// One walk over a stream's blocks: each interval with the position of its
// block among the flux blocks' bytes, and each index pulse's position.
template <typename OnFlux, typename OnIndex>
void walk_stream(const std::vector<std::uint8_t>& s, OnFlux on_flux, OnIndex on_index) {
    std::size_t i = 0;
    std::uint64_t position = 0, owed = 0;
    while (i < s.size()) {
        const std::uint8_t b = s[i];
        std::size_t length;
        std::uint64_t value = 0;
        bool flux = true;
        if (b >= 0x0E) {
            length = 1, value = b;
        } else if (b <= 0x07) {
            if (i + 1 >= s.size()) return;
            length = 2, value = std::uint64_t{b} << 8 | s[i + 1];
        } else if (b == 0x0C) {
            if (i + 2 >= s.size()) return;
            length = 3, value = std::uint64_t{s[i + 1]} << 8 | s[i + 2];
        } else if (b == 0x0B) {
            length = 1, flux = false, owed += 0x10000;
        } else if (b <= 0x0A) {
            length = b - 0x07u, flux = false;  // padding
        } else {
            // Out of band: not counted among the flux blocks' bytes.
            if (i + 3 >= s.size()) return;
            const unsigned type = s[i + 1];
            if (type == 0x0D) return;
            const std::size_t size = static_cast<std::size_t>(s[i + 2] | s[i + 3] << 8);
            if (type == 2 && size >= 4 && i + 8 <= s.size())
                on_index(static_cast<std::uint64_t>(s[i + 4] | s[i + 5] << 8 | s[i + 6] << 16) |
                         std::uint64_t{s[i + 7]} << 24);
            i += 4 + size;
            continue;
        }
        if (flux) {
            if (!on_flux(position, static_cast<std::uint32_t>(std::min<std::uint64_t>(owed + value, UINT32_MAX)))) return;
            owed = 0;
        }
        position += length;
        i += length;
    }
}

class stream_source : public flux_source {
public:
    explicit stream_source(std::vector<stream_file> files) : files_(std::move(files)) {
        std::sort(files_.begin(), files_.end(), [](const stream_file& a, const stream_file& b) {
            return a.cylinder != b.cylinder ? a.cylinder < b.cylinder : a.head < b.head;
        });
    }

    std::size_t tracks() const override { return files_.size(); }
    unsigned head(std::size_t t) const override { return files_[t].head; }
    unsigned revolutions(std::size_t t) override {
        if (!load(t)) return 0;
        return indexes_.size() < 2 ? 1 : static_cast<unsigned>(indexes_.size() - 1);
    }

    bool read(std::size_t t, unsigned r, std::vector<std::uint32_t>& intervals, std::size_t limit,
              std::size_t& consumed) override {
        intervals.clear();
        if (!load(t)) return false;
        // From the index pulse that starts the revolution to an eighth of
        // the next one past the pulse that ends it.
        std::uint64_t from = 0, to = UINT64_MAX;
        if (indexes_.size() >= 2) {
            from = indexes_[r];
            to = indexes_[r + 1];
            if (r + 2 < indexes_.size()) to += (indexes_[r + 2] - indexes_[r + 1]) / 8;
        }
        walk_stream(
            bytes_,
            [&](std::uint64_t position, std::uint32_t value) {
                if (position < from) return true;
                if (position >= to || intervals.size() >= limit) return false;
                intervals.push_back(value);
                return true;
            },
            [](std::uint64_t) {});
        consumed = std::max(intervals.size(), bytes_.size() / 8);
        return true;
    }

private:
    bool load(std::size_t t) {
        if (loaded_ == t) return !bytes_.empty();
        loaded_ = t;
        bytes_.clear();
        indexes_.clear();
        image_source& file = *files_[t].bytes;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), stream_file_limit));
        bytes_.resize(n);
        if (!file.read(0, bytes_.data(), n)) {
            bytes_.clear();
            return false;
        }
        walk_stream(
            bytes_, [](std::uint64_t, std::uint32_t) { return true; },
            [&](std::uint64_t position) {
                if (indexes_.empty() || position > indexes_.back()) indexes_.push_back(position);
            });
        return !bytes_.empty();
    }

    std::vector<stream_file> files_;
    std::size_t loaded_ = SIZE_MAX;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint64_t> indexes_;
};

// A file of a directory, opened for each read.
class path_source : public image_source {
public:
    path_source(std::string path, std::uint64_t size) : path_(std::move(path)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* buf, std::size_t n) override {
        auto file = open_read_only(path_);
        return file && offset <= size_ && n <= size_ - offset && file->read_at(offset, buf, n);
    }

private:
    std::string path_;
    std::uint64_t size_;
};

// A part of a larger image.
class slice_source : public image_source {
public:
    slice_source(std::shared_ptr<image_source> whole, std::uint64_t at, std::uint64_t size)
        : whole_(std::move(whole)), at_(at), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* buf, std::size_t n) override {
        return offset <= size_ && n <= size_ - offset && whole_->read(at_ + offset, buf, n);
    }

private:
    std::shared_ptr<image_source> whole_;
    std::uint64_t at_, size_;
};

bool ends_with_raw(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".raw";
}

}  // namespace

std::optional<stream_name> parse_stream_name(const std::string& name) {
    // NAME, the cylinder's digits, ".", the head, ".raw".
    if (!ends_with_raw(name) || name.size() < 9) return std::nullopt;
    const std::size_t head_at = name.size() - 5;
    if (name[head_at - 1] != '.' || (name[head_at] != '0' && name[head_at] != '1')) return std::nullopt;
    std::size_t digits = head_at - 1;
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    const std::size_t count = head_at - 1 - digits;
    if (count < 2 || count > 3) return std::nullopt;
    const unsigned cylinder = static_cast<unsigned>(std::stoul(name.substr(digits, count)));
    if (cylinder > 255) return std::nullopt;
    return stream_name{name.substr(0, digits), cylinder, static_cast<unsigned>(name[head_at] - '0')};
}

bool looks_like_stream(image_source& bytes) {
    std::uint8_t b[4];
    if (!bytes.read(0, b, sizeof b)) return false;
    const std::size_t size = static_cast<std::size_t>(b[2] | b[3] << 8);
    return b[0] == 0x0D && b[1] >= 1 && b[1] <= 4 && 4 + size <= bytes.size();
}

std::shared_ptr<image_source> decode_kryoflux(const std::vector<stream_file>& files) {
    if (files.empty()) return nullptr;
    stream_source source(files);
    return decode_flux_disk(source);
}

bool stream_set_builder::add(unsigned cylinder, unsigned head, image_source& bytes) {
    if (failed_ || pieces_.size() >= 512) return false;
    const std::uint64_t n = std::min<std::uint64_t>(bytes.size(), stream_file_limit);
    std::vector<std::uint8_t> chunk(256u << 10);
    for (std::uint64_t at = 0; at < n;) {
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), n - at));
        if (!bytes.read(at, chunk.data(), k) || !kept_.append(chunk.data(), k)) {
            failed_ = true;
            return false;
        }
        at += k;
    }
    pieces_.push_back({cylinder, head, size_, n});
    size_ += n;
    return true;
}

std::shared_ptr<image_source> stream_set_builder::finish() {
    auto whole = failed_ ? nullptr : kept_.finish();
    if (!whole) return nullptr;
    std::vector<stream_file> files;
    for (const piece& p : pieces_)
        files.push_back({p.cylinder, p.head, std::make_shared<slice_source>(whole, p.at, p.size)});
    return decode_kryoflux(files);
}

std::shared_ptr<image_source> kryoflux_directory(const std::string& path) {
    std::vector<directory_item> items;
    // Only the names of stream files are looked at: a directory of other
    // files costs one listing of its names.
    auto stream_file_name = [](std::string_view name) { return parse_stream_name(std::string(name)).has_value(); };
    if (read_host_directory(path, items, stream_file_name) != directory_read::read) return nullptr;
    // The set's name is that of its file of cylinder 0, head 0.
    std::optional<std::string> prefix;
    for (const directory_item& item : items) {
        auto parsed = item.directory ? std::nullopt : parse_stream_name(item.name);
        if (!parsed || parsed->cylinder != 0 || parsed->head != 0) continue;
        path_source first(path + "/" + item.name, item.size);
        if (looks_like_stream(first)) prefix = parsed->prefix;
        break;
    }
    if (!prefix) return nullptr;
    std::vector<stream_file> files;
    for (const directory_item& item : items) {
        auto parsed = item.directory ? std::nullopt : parse_stream_name(item.name);
        if (!parsed || parsed->prefix != *prefix || files.size() >= 512) continue;
        files.push_back({parsed->cylinder, parsed->head, std::make_shared<path_source>(path + "/" + item.name, item.size)});
    }
    return decode_kryoflux(files);
}

}  // namespace dsk
