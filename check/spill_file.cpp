#include "spill_file.h"

#include <algorithm>

#include "platform/host_files.h"

namespace dsk {

bool spill_file::create() {
    auto file = create_unlinked_temporary();
    if (!file) return false;
    file_ = std::move(*file);
    held_.reserve(buffer_size);
    return true;
}

bool spill_file::write(std::string_view bytes) {
    if (failed_ || !file_.is_open()) return false;
    if (held_.size() + bytes.size() > buffer_size && !flush()) return false;
    if (bytes.size() >= buffer_size) {
        failed_ = !file_.write_all(bytes.data(), bytes.size());
        if (!failed_) written_ += bytes.size();
        return !failed_;
    }
    held_.append(bytes);
    return true;
}

bool spill_file::flush() {
    if (failed_ || !file_.is_open()) return false;
    if (held_.empty()) return true;
    failed_ = !file_.write_all(held_.data(), held_.size());
    if (!failed_) written_ += held_.size();
    held_.clear();
    return !failed_;
}

std::optional<std::string_view> spilled_lines::next() {
    for (;;) {
        std::size_t feed = buf_.find('\n', begin_);
        if (feed != std::string::npos) {
            std::size_t start = begin_;
            begin_ = feed + 1;
            std::size_t stop = feed > start && buf_[feed - 1] == '\r' ? feed - 1 : feed;
            return std::string_view(buf_).substr(start, stop - start);
        }
        if (offset_ >= length_ || failed_) {
            // A last line without a line feed is a line too.
            if (failed_ || begin_ >= buf_.size()) return std::nullopt;
            std::size_t start = begin_;
            begin_ = buf_.size();
            return std::string_view(buf_).substr(start);
        }
        // The part not yet taken to the front, then the next block after it.
        buf_.erase(0, begin_);
        begin_ = 0;
        const std::size_t have = buf_.size();
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block, length_ - offset_));
        buf_.resize(have + n);
        if (!file_.read_at(offset_, buf_.data() + have, n)) {
            failed_ = true;
            buf_.resize(have);
            return std::nullopt;
        }
        offset_ += n;
    }
}

}  // namespace dsk
