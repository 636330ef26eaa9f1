// TeleDisk's advanced compression for the tests: no tool here writes it, so
// the tests pack a normal TeleDisk file ("TD", as dsktrans writes it) into
// an advanced one ("td"): as version 2.x does, with the published
// LZSS-Huffman algorithm, or as versions 1.x did, with 12-bit LZW.
#pragma once

#include <string>

namespace dsktest {

enum class teledisk_method { lzss_huffman, lzw };

// The advanced form of a normal TeleDisk file's bytes: the 12-byte header
// with "td" (and for LZW the version 1.0) and its check recomputed, the
// rest packed.  Empty when the bytes are no normal TeleDisk file of a
// version the method belongs to.
std::string pack_teledisk(const std::string& normal, teledisk_method method = teledisk_method::lzss_huffman);

// A normal TeleDisk file with its first sector recorded as read with a CRC
// error (flag 02h), its data kept.  Empty when the bytes are no normal
// TeleDisk file.
std::string mark_first_sector_crc_error(const std::string& normal);

}  // namespace dsktest
