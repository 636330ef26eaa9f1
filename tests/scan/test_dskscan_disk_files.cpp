// DSKSCAN on the disk files of virtual machines and on CD sheets, as a
// user runs it: a qcow2 and a dynamic VHD catalogued whole, and a cue
// sheet that names a file outside its folder, refused with its reason in
// the banner.
#include <gtest/gtest.h>

#include "catalogue_dir.h"
#include "fat_images.h"
#include "scratch.h"

using namespace dsktest;

TEST(DskscanDiskFiles, DiskFileIsCataloguedAsMtoolsListsItsRawDisk) {
    for (const char* format : {"qcow2", "vpc"}) {
        SCOPED_TRACE(format);
        catalogue_dir cat;
        const std::string raw = cat.scratch("raw.img"), disk = cat.scratch("disk." + std::string(format));
        const std::string target = make_test_image(image_kinds.back(), raw);
        ASSERT_FALSE(target.empty());
        ASSERT_TRUE(shell("qemu-img convert -f raw -O " + std::string(format) + " " + raw + " " + disk));
        run_result r = cat.run("dskscan", "\n", drive_options({{"DSK_DRIVE_A", disk}}, {"a"}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(cat.master(), master_of(view_with_mtools(target)));
    }
}

TEST(DskscanDiskFiles, RefusedCueSheetGivesItsReasonInTheBanner) {
    catalogue_dir cat;
    put_file(cat.scratch("elsewhere/cd.bin"), std::string(40 * 2352, '\0'));
    const std::string sheet = cat.scratch("sheets/cd.cue");
    put_file(sheet, "FILE \"../elsewhere/cd.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    run_result r = cat.run("dskscan", "", drive_options({{"DSK_DRIVE_A", sheet}}, {"a"}));
    EXPECT_NE(r.err.find("\tDrives: A: no disk in it: its cue sheet names a file outside its folder: " + sheet + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\tInvalid drive chosen.\n"), std::string::npos) << r.err;
    EXPECT_EQ(cat.master(), "");
}
