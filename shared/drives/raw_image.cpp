#include <cstring>

#include "drives/image_source.h"

namespace dsk {

namespace {

class raw_image_source : public image_source {
public:
    // A file whose length cannot be told is an image that cannot be read.
    explicit raw_image_source(file_handle file) : file_(std::move(file)) {
        auto length = file_.length();
        size_ = length.value_or(0);
        failed_ = !length;
    }

    std::uint64_t size() const override { return size_; }

    bool read(std::uint64_t offset, void* buf, std::size_t n) override {
        if (offset > size_ || n > size_ - offset) return false;
        if (file_.read_at(offset, buf, n)) return true;
        failed_ = true;
        return false;
    }

    bool failed() const override { return failed_; }

private:
    file_handle file_;
    std::uint64_t size_ = 0;
    bool failed_ = false;
};

class memory_image_source : public image_source {
public:
    memory_image_source(std::vector<std::uint8_t> bytes, bool unreadable)
        : bytes_(std::move(bytes)), unreadable_(unreadable) {}

    std::uint64_t size() const override { return bytes_.size(); }

    bool read(std::uint64_t offset, void* buf, std::size_t n) override {
        if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
        if (n > 0) std::memcpy(buf, bytes_.data() + offset, n);
        return true;
    }

    bool unreadable_sectors() const override { return unreadable_; }

private:
    std::vector<std::uint8_t> bytes_;
    bool unreadable_;
};

}  // namespace

std::shared_ptr<image_source> raw_image(file_handle file) {
    return std::make_shared<raw_image_source>(std::move(file));
}

std::shared_ptr<image_source> memory_image(std::vector<std::uint8_t> bytes, bool unreadable) {
    return std::make_shared<memory_image_source>(std::move(bytes), unreadable);
}

std::optional<std::vector<std::uint8_t>> whole_image(image_source& image, std::size_t limit) {
    const std::uint64_t length = image.size();
    if (length > limit) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (!bytes.empty() && !image.read(0, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

}  // namespace dsk
