// Arbitrary bytes as a sheet beside the image it describes: a cue sheet
// and its .bin, a CloneCD control file and its .img, an Alcohol
// descriptor and its .mdf, a VMDK descriptor and its extent files.  The
// input's first byte picks the kind; the sheet is the text up to the first
// NUL byte, the image the bytes after it.  Both are written to a folder of
// their own (on /dev/shm where there is one), and the disk the sheet names
// is read whole, as is the banner's reason for a sheet that names none.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drives/volume.h"
#include "input_image.h"

namespace {

const std::string folder = [] {
    char t[] = "/dev/shm/fuzz_sheetsXXXXXX";
    char u[] = "/tmp/fuzz_sheetsXXXXXX";
    const char* made = ::mkdtemp(t);
    if (!made) made = ::mkdtemp(u);
    if (!made) std::abort();
    return std::string(made);
}();

void put(const std::string& name, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const char* const sheets[] = {"d.cue", "d.ccd", "d.mds", "d.vmdk"};
    static const char* const images[] = {"d.bin", "d.img", "d.mdf", "d-flat.vmdk"};
    const unsigned kind = data[0] % 4;
    ++data, --size;
    const void* nul = std::memchr(data, 0, size);
    const std::size_t sheet = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data) : size;
    put(sheets[kind], data, sheet);
    put(images[kind], data + sheet, size - sheet);
    const std::string path = folder + "/" + sheets[kind];
    dsk::refusal_of(path);
    auto disk = dsk::open_volume(path);
    if (!disk) return 0;
    disk->free_bytes();
    disk->label();
    std::vector<std::string> names;
    fuzz::walk_directories(*disk, names);
    return 0;
}
