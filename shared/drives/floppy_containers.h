// Floppy containers: files that keep a floppy's sectors with headers of
// their own (track records, sector IDs, compression).  Each format is one
// file of its own, told by the file's first bytes and size, and unpacked
// into the raw image of the disk: tracks in order of cylinder then head,
// each track's sectors in ascending sector number.  volume_kinds.cpp holds
// the table that tries them in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dsk {

// A container's disk as its raw image.
struct floppy_sectors {
    std::vector<std::uint8_t> bytes;
    // True when the container records some sectors as unreadable (a data
    // error, a missing data field); they read as it stores them.
    bool unreadable = false;
};

// How many of a file's first bytes the probes look at, at most.
inline constexpr std::size_t container_head_bytes = 1024;

// Whether a file of `size` bytes whose first bytes are `head` (n of them:
// container_head_bytes, or the whole file when shorter) is of the format.
using container_probe = bool (*)(const std::uint8_t* head, std::size_t n, std::uint64_t size);
// The raw image that the whole file's bytes unpack to; nothing when they
// are damaged or unpack to more than `limit` bytes.
using container_unpacker = std::optional<floppy_sectors> (*)(const std::uint8_t* data, std::size_t size,
                                                             std::size_t limit);

bool is_imagedisk(const std::uint8_t* head, std::size_t n, std::uint64_t size);
bool is_teledisk(const std::uint8_t* head, std::size_t n, std::uint64_t size);

// CopyQM (it begins "CQ" 14h, its header summing to 0).
bool is_copyqm(const std::uint8_t* head, std::size_t n, std::uint64_t size);
std::optional<floppy_sectors> unpack_copyqm(const std::uint8_t* data, std::size_t size, std::size_t limit);
// Atari ST MSA (it begins 0E0Fh).
bool is_msa(const std::uint8_t* head, std::size_t n, std::uint64_t size);
std::optional<floppy_sectors> unpack_msa(const std::uint8_t* data, std::size_t size, std::size_t limit);
// Anex86 FDI (a header of words that agree with the file's size).
bool is_fdi(const std::uint8_t* head, std::size_t n, std::uint64_t size);
std::optional<floppy_sectors> unpack_fdi(const std::uint8_t* data, std::size_t size, std::size_t limit);
// DIM ("DIFC HEADER" at 0ABh).
bool is_dim(const std::uint8_t* head, std::size_t n, std::uint64_t size);
std::optional<floppy_sectors> unpack_dim(const std::uint8_t* data, std::size_t size, std::size_t limit);
// D88 and D77 (a header whose disk size and track offsets fit the file).
bool is_d88(const std::uint8_t* head, std::size_t n, std::uint64_t size);
std::optional<floppy_sectors> unpack_d88(const std::uint8_t* data, std::size_t size, std::size_t limit);
// DMK (a header whose track count and length fit the file's size).
bool is_dmk(const std::uint8_t* head, std::size_t n, std::uint64_t size);
std::optional<floppy_sectors> unpack_dmk(const std::uint8_t* data, std::size_t size, std::size_t limit);
// T98-Next NFD ("T98FDDIMAGE.R0").
bool is_nfd(const std::uint8_t* head, std::size_t n, std::uint64_t size);
std::optional<floppy_sectors> unpack_nfd(const std::uint8_t* data, std::size_t size, std::size_t limit);

}  // namespace dsk
