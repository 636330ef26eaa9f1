// The disks of a run of DSKSCAN that have been read since the run's last
// commit, waiting to be merged into both lists in one pass each.  Their
// master lines are kept packed in large blocks, so that what they take
// stays close to the bytes of the lines themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "entry_table.h"

namespace dsk {

struct read_disk {
    std::string number;  // three digits
    std::string label;
    std::uint64_t free_bytes = 0;
    std::size_t first_line = 0, lines = 0;  // its master lines, in the table's order
};

class pending_disks {
public:
    // A disk with the master lines of its sorted table (none for a disk
    // without files, which changes the free list alone).
    void add(std::string_view number, std::string_view label, std::uint64_t free_bytes, const entry_table& table);

    const std::vector<read_disk>& disks() const { return disks_; }
    bool empty() const { return disks_.empty(); }
    std::size_t line_count() const { return lines_.size(); }
    // A master line, without its line end.
    std::string_view line(std::size_t i) const { return lines_[i]; }

    // About how much memory the disks hold.
    std::size_t bytes() const { return blocks_.size() * block_size + lines_.size() * sizeof(std::string_view); }

    void clear();

private:
    static constexpr std::size_t block_size = 1 << 20;
    char* room(std::size_t n);

    std::vector<read_disk> disks_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t left_ = 0;  // free bytes at the end of the last block
    // A deque, not a vector: it grows by small pieces, never by copying
    // everything into a space twice as large.
    std::deque<std::string_view> lines_;
};

}  // namespace dsk
