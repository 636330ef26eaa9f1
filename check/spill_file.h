// Lines kept outside memory for a while: in a temporary file without a
// name ($TMPDIR, else /tmp), which is gone when it is closed or the program
// ends, whatever happens.  A spill file is written once from start to end
// and then read back from its start, as often as needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_layer.h"

namespace dsk {

class spill_file {
public:
    // Makes the file; false when it cannot be made.
    bool create();
    bool created() const { return file_.is_open(); }

    // Appends the bytes (a line with its line end, say); false once any
    // write has failed.
    bool write(std::string_view bytes);
    // Writes out what is held back; false when any write failed.
    bool flush();
    // Everything written so far, flushed or not.
    std::uint64_t size() const { return written_ + held_.size(); }

    // The file, to read back what has been flushed.
    file_handle& handle() { return file_; }

private:
    static constexpr std::size_t buffer_size = 256 * 1024;
    file_handle file_;
    std::string held_;
    std::uint64_t written_ = 0;
    bool failed_ = false;
};

// Reads lines, each ended by a line feed, from the start of a file that
// no one writes to meanwhile, at its own position (a spill file, or a file
// opened for reading): one buffer of 64 KiB, more for a longer line.
class spilled_lines {
public:
    // The first `length` bytes of the file; the file stays open while this lives.
    spilled_lines(file_handle& file, std::uint64_t length) : file_(file), length_(length) {}

    // The next line without its line end (a carriage return before the line
    // feed is dropped too); nothing at the end, or when a read failed
    // (failed() tells).  The text stays until the next call.
    std::optional<std::string_view> next();
    bool failed() const { return failed_; }

private:
    static constexpr std::size_t block = 64 * 1024;
    file_handle& file_;
    std::uint64_t length_, offset_ = 0;  // offset_: how much of the file is in buf_ or taken
    std::string buf_;
    std::size_t begin_ = 0;              // the first byte of buf_ not yet taken
    bool failed_ = false;
};

}  // namespace dsk
