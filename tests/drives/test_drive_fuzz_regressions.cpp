// Every image the fuzzer once broke the reader with, kept under
// tests/fuzz_regressions/, read through the drive layer as the fuzz target
// reads it: the walk, the label, the free space and every file must end
// without a fault (the sanitizer build checks the reads).
#include <gtest/gtest.h>

#include <filesystem>

#include "drives/disk_services.h"
#include "drive_walk.h"
#include "fat_images.h"

namespace {

using namespace dsktest;

TEST(DriveFuzzRegressions, EveryKeptImageIsReadToTheEnd) {
    const std::filesystem::path dir = std::filesystem::path(DSK_SOURCE_DIR) / "tests" / "fuzz_regressions";
    int images = 0;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(dir, missing)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        ++images;
        SCOPED_TRACE(entry.path().string());
        drive_variable drive('A', entry.path().string());
        dsk::disk_free_bytes('A');
        dsk::volume_label('A');
        for (const std::string& e : walk_drive('A'))
            if (e.back() != '\\') read_drive_file("A:\\" + e.substr(0, e.rfind(' ')));
    }
    if (images == 0) GTEST_SKIP() << "no image kept yet";
}

}  // namespace
