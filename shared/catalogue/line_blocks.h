// Looking through many lines of a list at once, as the reader holds them
// in its buffer (line_reader::whole_lines), instead of one line at a time:
// the passes that copy most lines unchanged look only at the few they drop
// or insert before, and copy the rest in runs.
#pragma once

#include <cstddef>
#include <string_view>

namespace dsk {

class line_reader;
class list_writer;

// True when `block` is whole lines that each end in carriage return and
// line feed and hold no other carriage return; `lines` is then how many.
// Such lines are read by next() exactly as they stand.
bool plain_lines(std::string_view block, std::size_t& lines);

// The start of the first line at or after `from` (a line start) in a block
// of plain lines that belongs to the disk `number` (three digits at
// `offset`, the test of belongs_to_disk) or, when `key` is given (four
// bytes), whose first four bytes compare at least as great as the key's,
// byte by byte unsigned; block.size() when no line does.  Every line that
// a whole-line comparison puts at or after a line beginning with the key
// is among those found, but not every line found is one.
std::size_t next_marked_line(std::string_view block, std::size_t from, std::size_t offset,
                             std::string_view number, std::string_view key = {});

// Copies every line of `in` that does not belong to the disk `number`
// (three digits at `offset`) to `out`, and counts the lines dropped and
// kept.  Lines are looked at a block at a time while they are plain, and
// one by one from the first block that is not.  False as soon as a write
// has failed; `in.read_failed()` tells whether the list was read whole.
bool copy_other_disks(line_reader& in, list_writer& out, std::size_t offset,
                      std::string_view number, long long& dropped, long long& kept);

}  // namespace dsk
