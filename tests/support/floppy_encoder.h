// A maker of bitcell and flux images for the tests, written apart from the
// drive layer's decoder (it shares none of its code): a raw image's sectors
// laid out as an IBM System 34 (MFM) or 3740 (FM) track, encoded to cells,
// and written as HFE, HxC MFM or 86F; or the cells turned into flux with a
// chosen speed error and jitter and written as SCP or KryoFlux streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dsktest {

struct floppy_sector {
    std::uint8_t cylinder = 0, head = 0, number = 1, size_code = 2;
    std::string data;
};

// One side of one cylinder, as formatted.
struct floppy_track {
    unsigned cylinder = 0, head = 0;
    std::vector<floppy_sector> sectors;
};

struct floppy_layout {
    bool fm = false;
    unsigned heads = 2;
    unsigned cell_ns = 2000;      // one cell (half a data bit)
    std::size_t track_cells = 0;  // cells of one revolution
    unsigned rate_kbps = 250;     // the data rate as the images name it
    std::vector<floppy_track> tracks;  // cylinder by cylinder, head by head
};

// The layout of a raw PC image of 360K, 720K, 1.2M or 1.44M, or of an
// 8-inch single-density disk of 77 x 26 x 128 bytes (FM); empty tracks
// for any other size.
floppy_layout layout_of_image(const std::string& raw);

// The cells of a track, one a byte (0 or 1).  `damaged` names sector
// numbers whose data is written with one byte changed after its CRC was
// taken.
std::vector<std::uint8_t> encode_track(const floppy_layout& layout, const floppy_track& track,
                                       const std::vector<unsigned>& damaged = {});

// Bitcell images of the whole layout.
std::string hfe_file(const floppy_layout& layout, int version);  // 1 or 3
std::string hxc_mfm_file(const floppy_layout& layout);
std::string file_86f(const floppy_layout& layout);

// How flux is made from the cells.
struct flux_options {
    unsigned revolutions = 3;
    double speed = 1.0;     // the drive's speed against nominal: 1.05 spins 5 % slow (cells 5 % longer)
    double jitter_ns = 0;   // each transition moved by up to this much either way
    std::uint32_t seed = 1;
    // Sector numbers damaged in a revolution: damage[r] for revolution r
    // (on every track listed in damaged_tracks, all when that is empty).
    std::vector<std::vector<unsigned>> damage;
    std::vector<std::size_t> damaged_tracks;
};

// Flux of a drive running at `speed` (as flux_options has it) whose
// transitions move by up to a tenth of a cell, two revolutions a track.
flux_options drive_flux(const floppy_layout& layout, double speed);

std::string scp_file(const floppy_layout& layout, const flux_options& options);
// The stream file of each track, named trackCC.H.raw, in `directory`.
void write_kryoflux_set(const std::string& directory, const floppy_layout& layout, const flux_options& options);
// The bytes of one track's stream file.
std::string kryoflux_stream(const floppy_layout& layout, std::size_t track, const flux_options& options);

}  // namespace dsktest
