// Writes a list, the index or a report, one line at a time, in large blocks.
//
// Every line goes out with carriage return and line feed (a bare line feed on
// the console).  Lines copied from a list that already end that way are
// gathered into runs of consecutive lines of the reader's buffer, each
// taken into the writer's buffer in one piece (or, when large and standing
// right, written as it is); the buffer goes out only when it is full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "catalogue/aligned_buffer.h"
#include "catalogue/content_checksum.h"
#include "catalogue/line_reader.h"
#include "platform/file_layer.h"

namespace dsk {

enum class line_end { crlf, lf };

class list_writer {
public:
    explicit list_writer(file_handle file, line_end end = line_end::crlf);

    // Writes the text and a line end.  False once any write has failed.
    bool write_line(std::string_view text) {
        // Inline for the usual case, a line that fits the buffer.
        if (run_size_ == 0 && !failed_ && text.size() + 2 <= capacity - used_) {
            char* at = buf_.get() + used_;
            std::memcpy(at, text.data(), text.size());
            at += text.size();
            if (end_ == line_end::crlf) *at++ = '\r';
            *at++ = '\n';
            used_ = static_cast<std::size_t>(at - buf_.get());
            return true;
        }
        return put_line(text);
    }
    // Room for n bytes (at most the buffer's size) after what has been
    // written, to be filled in place and then taken with `commit`; null
    // once a write has failed.
    char* room(std::size_t n) {
        if (run_size_ == 0 && !failed_ && n <= capacity - used_) return buf_.get() + used_;
        return make_room(n);
    }
    // Takes what was filled in the room last given, up to `end`.
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buf_.get()); }
    // How far the room last given reaches: a caller that fills many lines
    // in place may go on up to here before it commits and asks again.
    char* room_end() { return buf_.get() + capacity; }
    bool ends_with_crlf() const { return end_ == line_end::crlf; }
    // Writes a line read from a list, exactly as read, with the line end.
    bool copy_line(const list_line& line) {
        // Inline for the usual case, a line that directly follows the run
        // of lines already copied.
        if (run_size_ > 0 && line.canonical && !failed_ && run_ + run_size_ == line.raw.data()) {
            run_size_ += line.raw.size();
            return true;
        }
        return start_run(line);
    }
    // Writes whole lines read from a list exactly as they stand, each ending
    // in carriage return and line feed with no other carriage return in it
    // (the caller has made sure).  Like copy_line, a piece that directly
    // follows the run copied before it joins that run.
    bool copy_lines(std::string_view lines) {
        if (run_size_ > 0 && !failed_ && run_ + run_size_ == lines.data()) {
            run_size_ += lines.size();
            return true;
        }
        return start_lines(lines);
    }
    // Takes the run of lines copied from the reader's buffer so far into
    // the writer's buffer (the reader may then reuse its own).  False once
    // any write has failed.
    bool flush_run();
    // Writes out everything held back.
    bool flush();
    // Writes out everything, forces it onto stable storage when `sync` is
    // set, and closes the file.  False when any of it failed.
    bool close(bool sync);
    // For a file that will be closed with `sync` (a list's temporary file):
    // has the file system start writing the content out while it is still
    // being written, so that the close waits only for its last part.
    void write_back_early() { write_back_early_ = true; }
    // Keeps the length and checksum of everything handed to the file (a
    // list's temporary file: the commit record names it by them).
    void keep_checksum() { keep_checksum_ = true; }
    const content_checksum& checksum() const { return checksum_; }
    // At the end of a pass: writes out everything given so far and waits
    // for it, unless all of it is small enough to be left to the close.
    // False when any write failed.
    bool written_out();

    bool failed() const { return failed_; }

private:
    static constexpr std::size_t buffer_size = 128 * 1024;
    // Room for a page's worth of offset: the data starts where the file
    // position stands within a page (see aligned_buffer.h).
    static constexpr std::size_t capacity = buffer_size + page_alignment;

    bool put_line(std::string_view text);
    char* make_room(std::size_t n);
    void note_written(const char* data, std::size_t n);
    bool start_run(const list_line& line);
    bool start_lines(std::string_view lines);
    bool put(const char* data, std::size_t n);
    bool flush_buffer();

    file_handle file_;
    line_end end_;
    aligned_buffer buf_;
    std::size_t head_ = 0;       // where the data not yet written starts
    std::size_t used_ = 0;       // and where it ends
    std::uint64_t written_ = 0;  // bytes handed to the file so far
    const char* run_ = nullptr;  // lines copied from the reader, not yet written
    std::size_t run_size_ = 0;
    std::size_t unsynced_ = 0;   // written since writing out was last started
    bool write_back_early_ = false;
    bool keep_checksum_ = false;
    content_checksum checksum_;
    bool failed_ = false;
};

}  // namespace dsk
