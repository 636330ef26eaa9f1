// Every image kept under tests/fuzz_regressions/ (the fuzzer's seeds, and
// every input that once broke the reader), read through the drive layer as
// the fuzz target reads it: the walk, the label, the free space and every
// file must end, soon, without a fault (the sanitizer build checks the
// reads).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "drives/disk_services.h"
#include "drive_walk.h"
#include "fat_images.h"

namespace {

using namespace dsktest;

TEST(DriveFuzzRegressions, EveryKeptImageIsReadToTheEnd) {
    dsk::disk_drives drives;
    const std::filesystem::path dir = std::filesystem::path(DSK_SOURCE_DIR) / "tests" / "fuzz_regressions";
    int images = 0;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(dir, missing)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        ++images;
        SCOPED_TRACE(entry.path().string());
        drive_variable drive('A', entry.path().string());
        auto started = std::chrono::steady_clock::now();
        drives.disk_free_bytes('A');
        drives.volume_label('A');
        for (const std::string& e : walk_drive(drives, 'A'))
            if (e.back() != '\\') read_drive_file(drives, "A:\\" + e.substr(0, e.rfind(' ')));
        // A hang shows as a read that takes far longer than any image needs.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    }
    // The seeds at least are kept: a test that reads nothing proves nothing.
    EXPECT_GE(images, 3);
}

}  // namespace
