// Flux transitions to bit cells, and a flux dump to its disk.  The cell
// period of a track is told from its own intervals (the shortest usual one
// spans two cells), then a software phase-locked loop follows the drive's
// speed and the jitter of the transitions.  Each revolution is decoded in
// turn until every sector of the track is read with its CRC holding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "drives/image_source.h"

namespace dsk {

// The bit cells that `count` intervals between flux transitions (in any
// unit of time) give, packed as cell_track has them; `cell` is the cell
// period in that unit.  Gives the number of cells.
std::size_t flux_to_cells(const std::uint32_t* intervals, std::size_t count, double cell,
                          std::vector<std::uint8_t>& cells);

// The cell period that a track's intervals tell, or 0 when they tell none.
double cell_period(const std::uint32_t* intervals, std::size_t count);

// The tracks of a flux dump, each read one revolution at a time.
class flux_source {
public:
    virtual ~flux_source() = default;
    virtual std::size_t tracks() const = 0;
    // The head that read track `t`.
    virtual unsigned head(std::size_t t) const = 0;
    virtual unsigned revolutions(std::size_t t) = 0;
    // The intervals of revolution `r` of track `t`, then (where the dump has
    // them) some of the next revolution's, so that a sector across the
    // index is read whole.  At most `limit` entries of the dump are read
    // for it; `consumed` tells how many were (each interval is one, and so
    // is each entry that gives none).  False when the revolution cannot be
    // read.
    virtual bool read(std::size_t t, unsigned r, std::vector<std::uint32_t>& intervals, std::size_t limit,
                      std::size_t& consumed) = 0;
};

// Entries read from one dump at most: a hostile dump of billions of
// transitions is read no further (about a second's work).
inline constexpr std::size_t flux_work_limit = 100'000'000;
// Entries of one revolution at most (an extra-density track has about
// 200,000 intervals).
inline constexpr std::size_t revolution_limit = 2'000'000;

// Sets the entries read from one dump at most (a fuzz target sets fewer).
void limit_flux_work(std::size_t entries);

// The disk that a flux dump holds, as sector_collector::finish lays it out;
// nothing when no sector is found.
std::shared_ptr<image_source> decode_flux_disk(flux_source& source);

}  // namespace dsk
