// Writes a small floppy in a bitcell or flux format, for the seeds of the
// fuzz targets:  floppy_encode_tool FORMAT OUT  (FORMAT: hfe1, hfe3,
// hxc_mfm, 86f, fm_hfe, scp, kryoflux).  Two cylinders of two heads, each
// track two sectors of 128 bytes, on tracks of 12000 cells.
#include <fstream>
#include <string>

#include "floppy_encoder.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string format = argv[1];
    dsktest::floppy_layout layout;
    layout.fm = format == "fm_hfe";
    layout.track_cells = 12000;
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned h = 0; h < 2; ++h) {
            dsktest::floppy_track t{c, h, {}};
            for (unsigned r = 1; r <= 2; ++r)
                t.sectors.push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h),
                                     static_cast<std::uint8_t>(r), 0, std::string(128, static_cast<char>('A' + r + 2 * h))});
            layout.tracks.push_back(t);
        }
    dsktest::flux_options flux;
    flux.revolutions = 2;
    flux.jitter_ns = 150;
    flux.speed = 1.02;
    std::string out;
    if (format == "hfe1" || format == "fm_hfe") out = dsktest::hfe_file(layout, 1);
    else if (format == "hfe3") out = dsktest::hfe_file(layout, 3);
    else if (format == "hxc_mfm") out = dsktest::hxc_mfm_file(layout);
    else if (format == "86f") out = dsktest::file_86f(layout);
    else if (format == "scp") out = dsktest::scp_file(layout, flux);
    else if (format == "kryoflux") out = dsktest::kryoflux_stream(layout, 0, flux);
    else return 2;
    std::ofstream(argv[2], std::ios::binary) << out;
    return 0;
}
