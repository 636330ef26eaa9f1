// Makers of the floppy containers that no tool here writes (MSA as the
// Atari ST keeps it, Anex86 FDI, DIM, D88, NFD), from a raw floppy image of
// a standard size.  Written from the formats' published descriptions for
// the tests alone; floptool reads each back to the raw image (see the
// containers test).  Each gives an empty string for a size it does not know.
#pragma once

#include <string>

namespace dsktest {

std::string make_msa(const std::string& raw);
std::string make_fdi(const std::string& raw);
// With `leave_out_empty_tracks`, a track of zeros is left out, as DIM
// leaves out an unformatted one.
std::string make_dim(const std::string& raw, bool leave_out_empty_tracks = false);
std::string make_d88(const std::string& raw);
std::string make_nfd(const std::string& raw);

}  // namespace dsktest
