// Writes a list, the index or a report, one line at a time, in large blocks.
//
// Every line goes out with carriage return and line feed (a bare line feed on
// the console).  Lines copied from a list that already end that way are not
// copied into the buffer at all: consecutive ones are written in one piece
// straight out of the reader's buffer.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "file_layer.h"
#include "line_reader.h"

namespace dsk {

enum class line_end { crlf, lf };

class list_writer {
public:
    explicit list_writer(file_handle file, line_end end = line_end::crlf);

    // Writes the text and a line end.  False once any write has failed.
    bool write_line(std::string_view text);
    // Writes a line read from a list, exactly as read, with the line end.
    bool copy_line(const list_line& line);
    // Writes out the lines copied from the reader's buffer so far.
    bool flush_run();
    // Writes out everything held back.
    bool flush();
    // Writes out everything, forces it onto stable storage when `sync` is
    // set, and closes the file.  False when any of it failed.
    bool close(bool sync);

    bool failed() const { return failed_; }

private:
    bool put(const char* data, std::size_t n);
    bool flush_buffer();

    file_handle file_;
    line_end end_;
    std::unique_ptr<char[]> buf_;
    std::size_t used_ = 0;
    const char* run_ = nullptr;  // lines copied from the reader, not yet written
    std::size_t run_size_ = 0;
    bool failed_ = false;
};

}  // namespace dsk
