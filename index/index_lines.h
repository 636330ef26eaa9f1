// Turns the master list, line by line, into the lines of the index: one line
// per file key (name and size, offsets 0-19), followed by the disk numbers
// that hold it, at most 14 numbers a line.  Each line of the index is built
// in place in the writer's buffer, where it is written from.
#pragma once

#include <cstddef>
#include <string_view>

#include "catalogue/line_reader.h"
#include "catalogue/list_writer.h"

namespace dsk {

class index_builder {
public:
    // The line being built starts as the header's blank line.
    explicit index_builder(list_writer& out);

    // Takes the next master line (without its line end).  False when
    // writing the index failed.
    bool add(std::string_view master_line);
    // Takes the whole lines of `block` (line_reader::whole_lines) as the
    // next master lines, as next() would give them.  When one of them holds
    // a carriage return other than before its line feed, stops at its start
    // and leaves it and the rest for add(); `taken` tells how much of the
    // block was taken.  False when writing the index failed.
    bool add_block(std::string_view block, std::size_t& taken);
    // Takes every line of the list `master`: block by block while the lines
    // hold no carriage return but those before their line feeds, then line
    // by line.  False when writing the index failed; master.read_failed()
    // tells whether the list was read whole.
    bool add_list(line_reader& master);
    // Finishes and writes out the last line of the index.  False when
    // writing failed.
    bool finish();

    static constexpr std::size_t key_size = 20;   // offsets 0-19: name and size
    static constexpr std::size_t number_at = 21;  // offsets 21-23: the disk number
    static constexpr std::size_t cut_size = 24;   // what of a master line counts
    // The longest line: 24 characters, 13 entries of 4, a final "*", CR LF.
    static constexpr std::size_t longest = 24 + 13 * 4 + 1 + 2;

private:
    // Takes a master line's first 24 bytes (a shorter line padded with
    // blanks).
    bool take(const char* cut);
    // Ends the line being built (up to `at`) with its repeat mark and line
    // end, and gives back room for the next one; null when writing failed.
    char* end_line(char* at);

    list_writer& out_;
    bool crlf_;
    char* end_ = nullptr;      // the end of the line being built, in the writer's buffer
    // Lines are built in the writer's buffer up to here, then committed
    // and room asked for anew: a line may start only before it.
    const char* last_start_ = nullptr;
    // Offsets 0-23 of the master line taken last: in a group, its key is the
    // group's and its number the number shown last.
    char last_[cut_size] = {};
    bool have_group_ = false;
    bool repeated_ = false;    // a further line had the number shown last
    int slots_left_ = 14;      // numbers the line being built has room for, this one's included
};

}  // namespace dsk
