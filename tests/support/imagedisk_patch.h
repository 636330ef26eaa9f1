// Patches an ImageDisk file as dsktrans writes it, for the tests that need
// sector records no tool here writes: a sector recorded as unavailable, or
// as read with a data error.
#pragma once

#include <cstddef>
#include <string>

namespace dsktest {

// The ImageDisk file with the sector at `index` of the raw image (tracks in
// file order, each track's sectors in ascending number) recorded as
// unavailable (type 0, no data).  Empty when the bytes are no ImageDisk file
// or hold fewer sectors.
std::string mark_unavailable(const std::string& imd, std::size_t index);

// The ImageDisk file with the sector at `index` recorded as read with a
// data error (its type 1-4 raised by 4, the data kept).  Empty as above.
std::string mark_data_error(const std::string& imd, std::size_t index);

// The ImageDisk file with each track's sectors stored in descending
// number, as an interleaved disk's may stand; the disk is the same.
std::string reverse_sectors(const std::string& imd);

// How many sector records of the file are compressed (one fill byte).
std::size_t compressed_sectors(const std::string& imd);

}  // namespace dsktest
