// Packs a normal TeleDisk file into the advanced form, for the seeds of
// fuzz_teledisk:  teledisk_pack_tool IN OUT [lzw]
#include <fstream>
#include <iterator>
#include <string>

#include "teledisk_pack.h"

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "lzw")) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::string normal((std::istreambuf_iterator<char>(in)), {});
    std::string packed = dsktest::pack_teledisk(
        normal, argc == 4 ? dsktest::teledisk_method::lzw : dsktest::teledisk_method::lzss_huffman);
    if (packed.empty()) return 1;
    std::ofstream(argv[2], std::ios::binary) << packed;
    return 0;
}
