// Turns the master list, line by line, into the lines of the index: one line
// per file key (name and size, offsets 0-19), followed by the disk numbers
// that hold it, at most 14 numbers a line.
#pragma once

#include <string>
#include <string_view>

namespace dsk {

class index_builder {
public:
    // Takes the next master line (without its line end).  When it finishes a
    // line of the index, returns that line, valid until the next call.
    const std::string* add(std::string_view master_line);
    // Finishes the last line of the index and returns it.
    const std::string& finish();

private:
    void finish_building();

    std::string building_ = " ";  // before the first group: the header's blank line
    std::string done_;
    std::string cut_;             // the current master line cut after its disk number
    std::string group_key_;       // offsets 0-19 of the group's first line
    bool have_group_ = false;
    int repeat_count_ = 0;        // further lines with the last shown number
    int slots_left_ = 14;
};

}  // namespace dsk
