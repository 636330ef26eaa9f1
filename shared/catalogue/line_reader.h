// Reads a catalogue list one line at a time, in large blocks.
//
// A line is the text up to a line feed.  Carriage returns before a line
// feed are dropped; a carriage return that something other than a line
// feed follows ends a line too (lines of the old Macintosh end so), and
// carriage returns alone at the very end of a list are no line.  A Ctrl-Z
// ends the list (a Ctrl-Z at the start of a line ends it before that line),
// a line of any length is read whole, and a last line without a line end
// is a line like the others.  A NUL byte is a byte like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/aligned_buffer.h"
#include "platform/file_layer.h"

namespace dsk {

class list_writer;

struct list_line {
    std::string_view text;  // the line without its line end (and the carriage returns before it)
    std::string_view raw;   // its bytes as they stand in the file, line end included
    bool canonical;         // raw is exactly text followed by carriage return and line feed
};

class line_reader {
public:
    static constexpr std::size_t default_block = 256 * 1024;

    // `name` is the list's name for the message when a read fails.  The
    // file is read `block` bytes at a time (more for a longer line).
    line_reader(file_handle file, std::string_view name, std::size_t block = default_block);

    // The next line, or null at the end of the list.  What it points to stays
    // valid until the next call.  A read error ends the list there:
    // read_failed() tells it, so that the caller never takes a list as
    // shorter than it is.
    const list_line* next() {
        // The usual case inline, as it runs once for every line of a list:
        // a whole line in the buffer, which holds no carriage return other
        // than those of CR LF line ends.
        if (!stray_cr_ && next_feed_ < feed_count_) {
            char* base = buf_.get();
            std::size_t start = begin_;
            std::size_t stop = line_feeds_[next_feed_++];
            bool crlf = stop > start && base[stop - 1] == '\r';
            begin_ = stop + 1;
            line_.raw = std::string_view(base + start, begin_ - start);
            line_.text = std::string_view(base + start, stop - start - crlf);
            line_.canonical = crlf;
            return &line_;
        }
        return next_line();
    }

    // For a caller that looks at many lines at once: the whole lines that
    // stand unread in the buffer, from the next line up to and with the last
    // line feed read so far, left unread until `skip` takes them; empty when
    // the buffer holds no whole line (then `more` reads on).  Nothing here
    // drops carriage returns or stops at a line that next() would treat
    // otherwise; the caller sees the bytes as they stand in the file.
    std::string_view whole_lines() const {
        if (whole_end_ <= begin_) return {};
        return std::string_view(buf_.get() + begin_, whole_end_ - begin_);
    }
    // Takes the first n bytes of whole_lines() as read; n ends after a line feed.
    void skip(std::size_t n) {
        begin_ += n;
        feed_count_ = next_feed_ = 0;
        scanned_ = false;
    }
    // Reads on when whole_lines() is empty.  False at the end of the list:
    // a last line without a line end is then left for next().
    bool more() {
        if (at_end_) return false;
        refill();
        return true;
    }

    // A writer that copies lines straight out of this reader's buffer; it is
    // told to write them out before the buffer is reused.
    void feed(list_writer* writer) { sink_ = writer; }

    // From here on a Ctrl-Z is a byte like any other and ends nothing, for a
    // caller that looks at what stands past it (a check of the list).
    void keep_ctrl_z() { ctrl_z_ends_ = false; }

    bool close() { return file_.close(); }

    // True when a read of the file failed.
    bool read_failed() const { return read_failed_; }

private:
    const list_line* next_line();
    void refill();
    void scan_lines();
    std::size_t next_carriage_return(std::size_t from);

    file_handle file_;
    std::string name_;
    std::size_t capacity_;
    aligned_buffer buf_;
    std::uint64_t file_pos_ = 0;  // how much has been read from the file
    std::size_t begin_ = 0;     // start of the unread part
    std::size_t end_ = 0;       // end of the data in the buffer
    std::size_t whole_end_ = 0; // just after the last line feed in the buffer, or 0
    bool scanned_ = false;      // line_feeds_ holds those from begin_ on
    std::size_t next_cr_ = 0;   // a carriage return at or after begin_, or end_
    bool cr_known_ = false;
    bool at_end_ = false;       // nothing more comes from the file
    bool read_failed_ = false;
    bool ctrl_z_ends_ = true;   // a Ctrl-Z ends the list
    bool stray_cr_ = true;      // a carriage return may stand elsewhere than before a line feed
    std::unique_ptr<std::size_t[]> line_feeds_;  // where the line feeds of the buffer stand
    std::size_t feeds_room_ = 0;
    std::size_t feed_count_ = 0;
    std::size_t next_feed_ = 0;                  // the first of them at or after begin_
    list_line line_{};
    list_writer* sink_ = nullptr;
};

}  // namespace dsk
