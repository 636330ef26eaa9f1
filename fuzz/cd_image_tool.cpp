// Wraps an ISO image as the CD images of the fuzz seeds, with the tests'
// writer:  cd_image_tool KIND ISO OUT
//   raw1, raw2, raw2448   raw sectors of mode 1, mode 2 form 1, mode 1 with subchannel
//   nrg-dao, nrg-tao      Nero images (a data and an audio track; one track of 2048 bytes)
//   ccd                   the CloneCD control file for raw1 of the ISO
#include <fstream>
#include <iterator>
#include <string>

#include "cd_sectors.h"

int main(int argc, char** argv) {
    using namespace dsktest;
    if (argc != 4) return 2;
    std::ifstream in(argv[2], std::ios::binary);
    const std::string iso((std::istreambuf_iterator<char>(in)), {});
    const std::string kind = argv[1];
    std::string out;
    if (kind == "raw1") out = raw_data_sectors(iso, cd_mode::mode1);
    else if (kind == "raw2") out = raw_data_sectors(iso, cd_mode::mode2_form1);
    else if (kind == "raw2448") out = raw_data_sectors(iso, cd_mode::mode1, 0, true);
    else if (kind == "ccd") out = clonecd_control(cd_mode::mode1, static_cast<std::uint32_t>(iso.size() / 2048), 0);
    else if (kind == "nrg-dao") {
        const std::string raw = raw_data_sectors(iso, cd_mode::mode1), audio = audio_sectors(20);
        out = nero_image(raw + audio, {{0, raw.size(), 2352, 0}, {raw.size(), raw.size() + audio.size(), 2352, 7}}, true);
    } else if (kind == "nrg-tao") {
        out = nero_image(iso, {{0, iso.size(), 2048, 0}}, false);
    } else {
        return 2;
    }
    std::ofstream(argv[3], std::ios::binary) << out;
    return 0;
}
