// Turns the master list, line by line, into the lines of the index: one line
// per file key (name and size, offsets 0-19), followed by the disk numbers
// that hold it, at most 14 numbers a line.
#pragma once

#include <cstddef>
#include <string_view>

namespace dsk {

class index_builder {
public:
    // Takes the next master line (without its line end).  True when it
    // finished a line of the index, which `done` then gives.
    bool add(std::string_view master_line);
    // Finishes the last line of the index, which `done` then gives.
    void finish();
    // The line of the index last finished, valid until the next call.
    std::string_view done() const {
        const index_line& l = lines_[1 - building_];
        return std::string_view(l.text, l.size);
    }

private:
    // The longest line: 24 characters, 13 entries of 4, and a final "*".
    struct index_line {
        char text[80];
        std::size_t size;
    };
    void finish_building();

    // The line being built and the line last finished take turns in these
    // two buffers, so that finishing a line copies nothing.  Before the
    // first group the line being built is the header's blank line.
    index_line lines_[2] = {{" ", 1}, {"", 0}};
    int building_ = 0;
    char group_key_[20] = {};     // offsets 0-19 of the group's first line
    bool have_group_ = false;
    int repeat_count_ = 0;        // further lines with the last shown number
    int slots_left_ = 14;
};

}  // namespace dsk
