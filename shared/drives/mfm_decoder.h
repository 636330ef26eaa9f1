// The drive layer's own FM and MFM decoder: finds the sectors that the bit
// cells of a track hold (the IBM System 34 layout in MFM, the 3740 layout
// in FM: sync marks, ID and data address marks, CRC-16/CCITT), gathers
// them from every track and revolution of a disk, and lays the disk out as
// a raw image, cylinder by cylinder, head by head, sector by sector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "drives/image_source.h"

namespace dsk {

// CRC-16/CCITT (polynomial 1021h) as floppy controllers compute it over
// the marks and fields of a track, from `crc`.
std::uint16_t floppy_crc(const std::uint8_t* data, std::size_t n, std::uint16_t crc = 0xFFFF);

// The bit cells of one track (or one revolution of it), packed eight to a
// byte, the first cell in the byte's high bit.
struct cell_track {
    const std::uint8_t* cells = nullptr;
    std::size_t count = 0;
    // The last cell is followed by the first, as on a bitcell image's track;
    // otherwise the cells end there (a revolution of flux).
    bool circular = false;
};

// Cells decoded for one disk at most: a hostile image whose every track
// names the same long stretch of cells is decoded no further (about a
// second's work).
inline constexpr std::size_t cell_work_limit = 400'000'000;
// Sets that bound, and the largest image laid out (a fuzz target sets
// smaller ones).
void limit_cell_work(std::size_t cells, std::size_t image_bytes = unpacked_limit);

// What one physical track gave, over the revolutions decoded so far.
struct track_tally {
    std::vector<std::uint32_t> seen;  // sectors whose ID field was read
    std::vector<std::uint32_t> good;  // and whose data was read whole
    unsigned bad_ids = 0;             // ID fields failing their CRC, last revolution
    unsigned revolutions = 0;         // decoded so far

    // Nothing more to hope for from another revolution: every sector met
    // was read whole and the track holds the `usual` count of sectors, or
    // two revolutions found no sector at all (an unformatted track).
    bool settled(std::size_t usual) const;
};

// The sectors of a disk, as its tracks are decoded one after the other.
class sector_collector {
public:
    // At most `sector_bytes` of sector data is kept (a hostile image can
    // name a sector of every number on every cylinder).
    explicit sector_collector(std::size_t sector_bytes = 8u << 20) : room_(sector_bytes) {}

    // Decodes the sectors of one revolution of a track on `head` (MFM and
    // FM, the latter also at half the cell rate, as flux read with an MFM
    // cell gives it); a sector met again keeps its first copy read whole.
    // Past the bound of cells decoded for the disk, nothing more is.
    void decode(const cell_track& track, unsigned head, track_tally& tally);

    // Whether the bound of cells decoded for the disk is reached: the
    // readers read no further track.
    bool exhausted() const { return cells_decoded_ >= cell_limit_now(); }

    // A track is decoded to its end: its count of sectors read whole joins
    // those from which the usual count is told.
    void note_track(const track_tally& tally);
    // The count of sectors read whole that most tracks hold (0 before any).
    std::size_t usual_sectors() const;

    // The disk as a raw image: the sectors of the size most sectors have,
    // numbered from the lowest number up to the count most tracks hold, on
    // every cylinder up to the highest met and each head met.  A sector
    // missing, or read in no revolution with its CRC holding, reads as its
    // last copy read or as zeros, and the image says it has unreadable
    // sectors.  Nothing when no sector was read, or when the image would be
    // larger than `limit` bytes.
    std::shared_ptr<image_source> finish(std::size_t limit);

private:
    static std::size_t cell_limit_now();
    struct stored {
        bool good = false;
        std::vector<std::uint8_t> data;
    };
    void store(std::uint32_t key, const std::uint8_t* data, std::size_t size, bool good);

    std::map<std::uint32_t, stored> sectors_;
    std::size_t room_;
    bool overflowed_ = false;
    std::size_t cells_decoded_ = 0;
    std::map<std::size_t, std::size_t> track_counts_;  // sectors a track holds -> tracks
};

// The key of a sector: cylinder and size code as its ID field names them,
// the head it was read with, and its number.
constexpr std::uint32_t sector_key(unsigned cylinder, unsigned head, unsigned size_code, unsigned number) {
    return (cylinder & 0xFFu) << 12 | (head & 1u) << 11 | (size_code & 7u) << 8 | (number & 0xFFu);
}

// A raw image that a decoder made, with what it knows of unreadable sectors.
std::shared_ptr<image_source> decoded_image(std::vector<std::uint8_t> bytes, bool unreadable);

}  // namespace dsk
