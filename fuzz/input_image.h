// The fuzz input as an image (read in place, never copied), and a walk of
// a whole volume: its label, free space, every directory and the start of
// every file.  For the targets that feed a reader of one kind directly.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drives/image_source.h"
#include "drives/volume.h"

namespace fuzz {

class input_image : public dsk::image_source {
public:
    input_image(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* buf, std::size_t n) override {
        if (offset > size_ || n > size_ - offset) return false;
        if (n > 0) std::memcpy(buf, data_ + offset, n);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// The first `limit` bytes of an image.  A sparse disk file of a few bytes
// can claim a disk of terabytes whose FAT then counts hundreds of millions
// of free clusters, legitimately but slowly; the volume is read through
// this, so that a run stays short, while the disk file's own reader is
// still asked for sectors at every distance.
class first_bytes : public dsk::image_source {
public:
    first_bytes(std::shared_ptr<dsk::image_source> inner, std::uint64_t limit)
        : inner_(std::move(inner)), size_(std::min(inner_->size(), limit)) {}
    std::uint64_t size() const override { return size_; }
    bool failed() const override { return inner_->failed(); }
    bool read(std::uint64_t offset, void* buf, std::size_t n) override {
        return offset <= size_ && n <= size_ - offset && inner_->read(offset, buf, n);
    }

private:
    std::shared_ptr<dsk::image_source> inner_;
    std::uint64_t size_;
};

// A hostile image nests directories without end; the walk stops deeper
// than the scanner ever goes.
inline void walk_directories(dsk::volume& disk, std::vector<std::string>& names) {
    if (names.size() > 64) return;
    auto found = disk.list(names);
    if (!found) return;
    for (const dsk::volume_entry& e : *found->entries) {
        if (e.name == "." || e.name == ".." || (e.attributes & dsk::attr_volume_label)) continue;
        if (e.attributes & dsk::attr_directory) {
            names.push_back(e.name);
            walk_directories(disk, names);
            names.pop_back();
            continue;
        }
        if (auto file = disk.open_file(found->place, e)) {
            std::vector<char> buf(4096);
            for (int i = 0; i < 4 && file->read(buf.data(), buf.size()) > 0; ++i) {
            }
        }
    }
}

// Reads the disk in the image's bytes, of whichever kind they hold, whole.
inline void walk_image(std::shared_ptr<dsk::image_source> image) {
    if (!image) return;
    // The sectors as a whole: a sparse reader's maps are read at each end.
    std::uint8_t sector[512];
    const std::uint64_t size = image->size();
    if (size >= sizeof sector) {
        image->read(0, sector, sizeof sector);
        image->read(size - sizeof sector, sector, sizeof sector);
        image->read(size / 2 / sizeof sector * sizeof sector, sector, sizeof sector);
    }
    auto disk = dsk::open_image_volume(std::make_shared<first_bytes>(std::move(image), 4u << 20));
    if (!disk) return;
    disk->free_bytes();
    disk->label();
    std::vector<std::string> names;
    walk_directories(*disk, names);
}

}  // namespace fuzz
