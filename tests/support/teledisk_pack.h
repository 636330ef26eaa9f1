// TeleDisk's advanced compression for the tests: no tool here writes it, so
// the tests pack a normal TeleDisk file ("TD", as dsktrans writes it) into
// an advanced one ("td") with the published LZSS-Huffman algorithm.
#pragma once

#include <string>

namespace dsktest {

// The advanced form of a normal TeleDisk file's bytes: the 12-byte header
// with "td" and its check recomputed, the rest packed.  Empty when the
// bytes are no normal TeleDisk file.
std::string pack_teledisk(const std::string& normal);

// A normal TeleDisk file with its first sector recorded as read with a CRC
// error (flag 02h), its data kept.  Empty when the bytes are no normal
// TeleDisk file.
std::string mark_first_sector_crc_error(const std::string& normal);

}  // namespace dsktest
