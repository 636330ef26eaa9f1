// A checksum of a file's bytes, taken as they are written (or read back):
// the commit record names each new list by its length and this checksum,
// so that the program that finishes an interrupted commit can tell the
// temporary file it finds from any other.  The value does not depend on
// how the bytes were cut into pieces.  Cheap enough to run over every byte
// of a list as it is written (two additions per eight bytes, sixteen bytes
// at a time); it is no
// defence against a file made to match on purpose, only against a wrong or
// damaged one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace dsk {

class content_checksum {
public:
    void add(const char* data, std::size_t n);
    // The checksum of all the bytes added so far.
    std::uint64_t value() const;
    std::uint64_t length() const { return length_; }

private:
    static constexpr std::size_t step = 32;
    void add_steps(const char* data, std::size_t steps);

    std::uint64_t sum_[4] = {}, weighted_[4] = {};
    char pending_[step] = {};
    std::size_t pending_size_ = 0;
    std::uint64_t length_ = 0;
};

// The length and checksum of a whole file, read through; nothing when it
// does not exist or cannot be read.
struct file_checksum {
    std::uint64_t length = 0, value = 0;
    bool operator==(const file_checksum&) const = default;
};
std::optional<file_checksum> checksum_of_file(const std::string& path);

}  // namespace dsk
