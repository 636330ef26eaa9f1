#include "catalogue/list_writer.h"

#include <algorithm>
#include <cstring>

namespace dsk {

namespace {
// The kernel copies at full speed when source and target stand at the same
// place within a cache line.
constexpr std::size_t cache_line = 64;
// A pass that has written more than this writes it out before it ends
// (written_out), not at the close: a file system that is full shows as a
// failed write while the list is copied.  A small list goes out only at
// the close.
constexpr std::size_t small_run = 8 * 1024;
// With write_back_early, how much is written before the file system is
// asked to start writing it out.
constexpr std::size_t write_back_step = 1024 * 1024;
}  // namespace

list_writer::list_writer(file_handle file, line_end end)
    : file_(std::move(file)), end_(end), buf_(make_aligned_buffer(capacity)) {}

bool list_writer::flush_buffer() {
    std::size_t n = used_ - head_;
    if (n > 0 && !failed_ && !file_.write_all(buf_.get() + head_, n)) failed_ = true;
    written_ += n;
    note_written(buf_.get() + head_, n);
    head_ = used_ = static_cast<std::size_t>(written_ % page_alignment);
    return !failed_;
}

bool list_writer::put(const char* data, std::size_t n) {
    while (n > 0 && !failed_) {
        if (used_ == head_ && n >= buffer_size &&
            (reinterpret_cast<std::uintptr_t>(data) - written_) % cache_line == 0) {
            // A large piece that already stands right: written as it is.
            if (!file_.write_all(data, n)) failed_ = true;
            written_ += n;
            note_written(data, n);
            head_ = used_ = static_cast<std::size_t>(written_ % page_alignment);
            break;
        }
        if (used_ == capacity && !flush_buffer()) break;
        std::size_t part = std::min(n, capacity - used_);
        std::memcpy(buf_.get() + used_, data, part);
        used_ += part;
        data += part;
        n -= part;
    }
    return !failed_;
}

bool list_writer::flush_run() {
    if (run_size_ == 0) return !failed_;
    std::size_t n = run_size_;
    run_size_ = 0;
    // The run joins what the buffer holds: the buffer goes out when it is
    // full, not at the end of each run, so that a list with many lines
    // dropped or inserted is written in as few pieces as one without.
    return put(run_, n);
}

void list_writer::note_written(const char* data, std::size_t n) {
    if (keep_checksum_) checksum_.add(data, n);
    if (!write_back_early_) return;
    unsynced_ += n;
    if (unsynced_ >= write_back_step) {
        file_.start_write_back();
        unsynced_ = 0;
    }
}

bool list_writer::put_line(std::string_view text) {
    if (!flush_run()) return false;
    if (!put(text.data(), text.size())) return false;
    return end_ == line_end::crlf ? put("\r\n", 2) : put("\n", 1);
}

char* list_writer::make_room(std::size_t n) {
    if (!flush_run()) return nullptr;
    if (n > capacity - used_ && !flush_buffer()) return nullptr;
    return failed_ ? nullptr : buf_.get() + used_;
}

bool list_writer::start_run(const list_line& line) {
    if (!line.canonical || end_ != line_end::crlf) return write_line(line.text);
    if (failed_) return false;
    if (!flush_run()) return false;
    run_ = line.raw.data();
    run_size_ = line.raw.size();
    return true;
}

bool list_writer::start_lines(std::string_view lines) {
    if (failed_ || lines.empty()) return !failed_;
    if (end_ != line_end::crlf) {
        // Each line with this writer's own line end.
        while (!lines.empty()) {
            std::size_t feed = lines.find('\n');
            if (feed == std::string_view::npos) feed = lines.size();
            if (!write_line(lines.substr(0, feed > 0 && lines[feed - 1] == '\r' ? feed - 1 : feed)))
                return false;
            lines.remove_prefix(std::min(feed + 1, lines.size()));
        }
        return true;
    }
    if (!flush_run()) return false;
    run_ = lines.data();
    run_size_ = lines.size();
    return true;
}

bool list_writer::flush() { return flush_run() && flush_buffer(); }

bool list_writer::written_out() {
    if (written_ + (used_ - head_) + run_size_ <= small_run) return !failed_;
    return flush();
}

bool list_writer::close(bool sync) {
    bool ok = flush();
    if (ok && sync && !file_.sync()) ok = false;
    if (!file_.close()) ok = false;
    return ok;
}

}  // namespace dsk
