// Feeds arbitrary bytes to the KryoFlux stream reader and the FM/MFM
// decoder behind it, as the stream files of both heads of cylinder 0; what
// the decoder gives is then opened as a volume and its root listed.
#include <cstdint>
#include <vector>

#include "drives/flux_images.h"
#include "drives/flux_pll.h"
#include "drives/mfm_decoder.h"
#include "drives/volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Less work than the product does keeps each run quick; the bounds are
    // checked by the same code whatever their figures.
    dsk::limit_flux_work(1u << 18);
    dsk::limit_cell_work(1u << 19, 1u << 20);
    auto bytes = dsk::memory_image(std::vector<std::uint8_t>(data, data + size));
    const std::vector<dsk::stream_file> files = {{0, 0, bytes}, {0, 1, bytes}};
    auto image = dsk::decode_kryoflux(files);
    if (!image) return 0;
    if (auto disk = dsk::open_image_volume(image)) {
        disk->free_bytes();
        disk->label();
        disk->list({});
    }
    return 0;
}
