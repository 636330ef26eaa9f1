#include "drives/image_source.h"

namespace dsk {

namespace {

class raw_image_source : public image_source {
public:
    explicit raw_image_source(file_handle file) : file_(std::move(file)), size_(file_.length()) {}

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
    std::uint64_t size_;
    bool failed_ = false;
};

}  // namespace

std::shared_ptr<image_source> raw_image(file_handle file) {
    return std::make_shared<raw_image_source>(std::move(file));
}

}  // namespace dsk
