// Feeds arbitrary bytes to the CD reader as an image: walks its whole tree,
// reads its label and free space, and reads the start of every file.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drives/image_source.h"
#include "drives/iso9660_volume.h"

namespace {

// The input itself as the image, read in place.
class input_image : public dsk::image_source {
public:
    input_image(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* buf, std::size_t n) override {
        if (offset > size_ || n > size_ - offset) return false;
        std::memcpy(buf, data_ + offset, n);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

void walk(dsk::volume& cd, std::vector<std::string>& names) {
    auto found = cd.list(names);
    if (!found) return;
    for (const dsk::volume_entry& e : *found->entries) {
        if (e.name == "." || e.name == "..") continue;
        if (e.attributes & dsk::attr_directory) {
            names.push_back(e.name);
            walk(cd, names);
            names.pop_back();
            continue;
        }
        if (auto file = cd.open_file(found->place, e)) {
            char buf[4096];
            for (int i = 0; i < 4 && file->read(buf, sizeof buf) > 0; ++i) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto cd = dsk::open_iso9660_volume(std::make_shared<input_image>(data, size));
    if (!cd) return 0;
    cd->free_bytes();
    cd->label();
    std::vector<std::string> names;
    walk(*cd, names);
    return 0;
}
