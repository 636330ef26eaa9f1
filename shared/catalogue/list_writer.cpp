#include "catalogue/list_writer.h"

#include <cstring>

namespace dsk {

namespace {
// A run shorter than this is cheaper to copy into the buffer than to write.
constexpr std::size_t small_run = 8 * 1024;
// With write_back_early, how much is written before the file system is
// asked to start writing it out.
constexpr std::size_t write_back_step = 1024 * 1024;
}  // namespace

list_writer::list_writer(file_handle file, line_end end)
    : file_(std::move(file)), end_(end), buf_(new char[buffer_size]) {}

bool list_writer::flush_buffer() {
    if (used_ > 0 && !failed_ && !file_.write_all(buf_.get(), used_)) failed_ = true;
    note_written(used_);
    used_ = 0;
    return !failed_;
}

bool list_writer::put(const char* data, std::size_t n) {
    if (failed_) return false;
    if (n > buffer_size - used_) {
        if (!flush_buffer()) return false;
        if (n >= buffer_size) {
            if (!file_.write_all(data, n)) failed_ = true;
            note_written(n);
            return !failed_;
        }
    }
    std::memcpy(buf_.get() + used_, data, n);
    used_ += n;
    return true;
}

bool list_writer::flush_run() {
    if (run_size_ == 0) return !failed_;
    const char* run = run_;
    std::size_t n = run_size_;
    run_size_ = 0;
    if (n <= small_run) return put(run, n);
    if (!flush_buffer()) return false;
    if (!file_.write_all(run, n)) failed_ = true;
    note_written(n);
    return !failed_;
}

void list_writer::note_written(std::size_t n) {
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

bool list_writer::start_run(const list_line& line) {
    if (!line.canonical || end_ != line_end::crlf) return write_line(line.text);
    if (failed_) return false;
    if (!flush_run()) return false;
    run_ = line.raw.data();
    run_size_ = line.raw.size();
    return true;
}

bool list_writer::flush() { return flush_run() && flush_buffer(); }

bool list_writer::close(bool sync) {
    bool ok = flush();
    if (ok && sync && !file_.sync()) ok = false;
    if (!file_.close()) ok = false;
    return ok;
}

}  // namespace dsk
