// The two catalogue lists and the layout of their lines.
//
// Master list line (`master_line`), offsets from 0:
//   0-11 name, 12 blank, 13-19 size, 20 blank, 21-23 disk number, 24 "/",
//   25- path of the directory.
// Free list line (`free_line`):
//   0-4 free space, 5 unit "K", 6 blank, 7-9 disk number, 10 blank, 11- label.
//
// Readers find a disk's lines by the disk number at its fixed offsets, so
// values too large for their field are written in larger units rather than
// wider: the disk number never moves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dsk {

// Where the disk number stands in each kind of line.
inline constexpr std::size_t master_number_offset = 21;
inline constexpr std::size_t free_number_offset = 7;

// The 7-character size field: bytes below 10,000,000; beyond, whole units of
// 1024 ("  9765K"), then of 1024^2 ("M"), then of 1024^3 ("G").
std::string size_field(std::uint64_t bytes);

// The 6-character free-space field with its unit: units of 1024 up to 99,999
// ("  354K"); beyond, units of 1024^2 ("M"), 1024^3 ("G"), 1024^4 ("T").
std::string free_field(std::uint64_t bytes);

// A master line without its line end, from a name already padded to 12
// characters, a size, the disk number and the path text.
std::string master_line(std::string_view name12, std::uint64_t size,
                        std::string_view disk_number, std::string_view path);

// A free line without its line end.  With no label it ends in a blank.
std::string free_line(std::uint64_t free_bytes, std::string_view disk_number,
                      std::string_view label);

// True when the line (without its line end) carries the disk number at the
// given offset.  A line too short to hold all three digits belongs to no disk.
// Inline: the purge and the merge ask it of every line of a list.
inline bool belongs_to_disk(std::string_view line, std::size_t offset,
                            std::string_view disk_number) {
    return disk_number.size() >= 3 && line.size() >= offset + 3 &&
           line[offset] == disk_number[0] && line[offset + 1] == disk_number[1] &&
           line[offset + 2] == disk_number[2];
}

// Whole-line order of the lists: byte-wise, unsigned, the line feed that ends
// each line counting as its last character.  Lines are passed without it.
// Inline for the common case of lines that differ in their first byte, as
// a merge compares its next new line with every old line.
int compare_whole_lines(std::string_view a, std::string_view b);
inline int compare_lines(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty() && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]) ? -1 : 1;
    return compare_whole_lines(a, b);
}

// Order of two free lines by the free space they state: the first five
// characters times the unit at offset 5.  Lines whose unit is "K" compare as
// their first five characters do, byte for byte.
int compare_free_space(std::string_view a, std::string_view b);

}  // namespace dsk
