// Writes a raw floppy image as a floppy container with the tests' makers,
// for the seeds of the containers' fuzz targets:
//   floppy_maker_tool msa|fdi|dim|d88|nfd IN OUT
#include <fstream>
#include <iterator>
#include <string>

#include "floppy_makers.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    std::ifstream in(argv[2], std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), {});
    const std::string kind = argv[1];
    std::string out = kind == "msa"   ? dsktest::make_msa(raw)
                      : kind == "fdi" ? dsktest::make_fdi(raw)
                      : kind == "dim" ? dsktest::make_dim(raw, true)
                      : kind == "d88" ? dsktest::make_d88(raw)
                      : kind == "nfd" ? dsktest::make_nfd(raw)
                                      : std::string();
    if (out.empty()) return 1;
    std::ofstream(argv[3], std::ios::binary) << out;
    return 0;
}
