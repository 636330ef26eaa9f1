// DSKSCAN on FAT images made with mkfs.fat and mtools: the volume label as
// the source of the number, the free list placement by exact free space,
// hidden and system files, and a disk changer that holds a folder's images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "catalogue_dir.h"
#include "fat_images.h"

using namespace dsktest;

namespace {

// A 360 KB floppy image holding one file, with a label if one is given.
std::string floppy(const catalogue_dir& cat, const std::string& name, const std::string& label = "") {
    std::string image = cat.scratch(name);
    std::string make = "mkfs.fat -C '" + image + "' 360 && printf 'data\\r\\n' > '" + image +
                       ".f' && mcopy -i '" + image + "' '" + image + ".f' ::FILE.TXT";
    if (!label.empty()) make += " && mlabel -i '" + image + "' '::" + label + "'";
    EXPECT_TRUE(mtools(make)) << make;
    return image;
}

std::string k_field(std::uint64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5lluK", static_cast<unsigned long long>(bytes / 1024));
    return buf;
}

run_result scan(const catalogue_dir& cat, const std::string& image, const std::string& input) {
    return cat.run("dskscan", input, drive_options({{"DSK_DRIVE_A", image}}, {"a"}));
}

}  // namespace

TEST(DskscanImages, VolumeLabelGivesNumberAndLabelForConfirmation) {
    catalogue_dir cat;
    std::string image = floppy(cat, "a.img", "DISK 7");
    run_result r = scan(cat, image, "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\tDOS-2 Volume Label = DISK 7     \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("NUMBER = 007 \tVERIFY with <CR>, else any key."), std::string::npos);
    std::uint64_t free_bytes = view_with_mtools(image).free_bytes;
    EXPECT_EQ(cat.free(), k_field(free_bytes) + crlf(" 007 DISK\n"));
    EXPECT_EQ(cat.master(), crlf("FILE.txt           6 007/\n"));
}

TEST(DskscanImages, LabelWithoutNumberFallsBackToIdentFile) {
    catalogue_dir cat;
    std::string image = floppy(cat, "a.img", "GAMES");
    ASSERT_TRUE(mtools("printf 'xxGAMES 31$y\\r\\n' > '" + image + ".id' && mcopy -i '" + image + "' '" +
                       image + ".id' ::IDENT.SYS"));
    run_result r = scan(cat, image, "\n");
    EXPECT_NE(r.out.find("\tDOS-2 Volume Label = GAMES      \n"), std::string::npos);
    EXPECT_NE(r.out.find("\tFirst line of IDENT.SYS = xxGAMES 31$y\n\n"), std::string::npos);
    EXPECT_NE(r.out.find("NUMBER = 031 "), std::string::npos);
    EXPECT_EQ(cat.free().substr(6), crlf(" 031 GAMES\n"));
}

TEST(DskscanImages, FreeLineGoesAfterEqualFreeSpaceAndReplacesEveryOldLine) {
    catalogue_dir cat;
    std::string image = floppy(cat, "a.img");
    std::string k = k_field(view_with_mtools(image).free_bytes);
    // Lines below, equal to and above the disk's free space, and two old
    // lines of the disk itself: one before and one after the equal ones.
    std::string less = "    1K 100 LOW\n", more = "99999K 300 HIGH\n";
    write_file(cat.file("DSKFREE.DSK"),
               crlf(less + k + " 005 OLD\n" + k + " 200 SAME\n" + k + " 201 SAME2\n" + more + "  999K 005 \n"));
    run_result r = scan(cat, image, "5\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(cat.free(), crlf(less + k + " 200 SAME\n" + k + " 201 SAME2\n" + k + " 005 \n" + more));
}

TEST(DskscanImages, FullDiskShowsNoFreeSpace) {
    catalogue_dir cat;
    std::string image = floppy(cat, "full.img");
    // Fill every free cluster with one more file.
    std::uint64_t free_bytes = view_with_mtools(image).free_bytes;
    ASSERT_GT(free_bytes, 0u);
    ASSERT_TRUE(mtools("truncate -s " + std::to_string(free_bytes) + " '" + image + ".big' && mcopy -i '" +
                       image + "' '" + image + ".big' ::BIG.DAT"));
    ASSERT_EQ(view_with_mtools(image).free_bytes, 0u);
    scan(cat, image, "3\n");
    EXPECT_EQ(cat.free(), crlf("    0K 003 \n"));
    std::string size = std::to_string(free_bytes);
    EXPECT_EQ(cat.master(), crlf("BIG.dat      " + std::string(7 - size.size(), ' ') + size + " 003/\n"
                                 "FILE.txt           6 003/\n"));
}

TEST(DskscanImages, HiddenAndSystemFilesAreRecordedTheLabelIsNot) {
    catalogue_dir cat;
    std::string image = floppy(cat, "a.img", "BOOT 1");
    ASSERT_TRUE(mtools("printf 'io' > '" + image + ".io' && mcopy -i '" + image + "' '" + image +
                       ".io' ::IO.SYS && mcopy -i '" + image + "' '" + image + ".io' ::MSDOS.SYS && "
                       "mattrib -i '" + image + "' +h +s +r ::IO.SYS && mattrib -i '" + image +
                       "' +h ::MSDOS.SYS && mmd -i '" + image + "' ::HIDDEN && mattrib -i '" + image +
                       "' +h ::HIDDEN && mcopy -i '" + image + "' '" + image + ".io' ::HIDDEN/IN.DAT"));
    scan(cat, image, "\n");
    EXPECT_EQ(cat.master(), crlf("FILE.txt           6 001/\n"
                                 "IN.dat             2 001/hidden\n"
                                 "IO.sys             2 001/\n"
                                 "MSDOS.sys          2 001/\n"));
}

TEST(DskscanImages, LargeFreeSpaceKeepsTheNumberInPlaceAndTheListInOrder) {
    catalogue_dir cat;
    std::string image = cat.scratch("big.img");
    ASSERT_TRUE(mtools("mkfs.fat -F 32 -C '" + image + "' 204800 && printf 'x' > '" + image +
                       ".x' && mcopy -i '" + image + "' '" + image + ".x' ::X"));
    std::uint64_t free_bytes = view_with_mtools(image).free_bytes;
    ASSERT_GT(free_bytes / 1024, 99'999u);
    char field[32];
    std::snprintf(field, sizeof field, "%5lluM", static_cast<unsigned long long>(free_bytes >> 20));
    write_file(cat.file("DSKFREE.DSK"), crlf("99999K 001 \n  300M 002 \n"));
    scan(cat, image, "9\n");
    EXPECT_EQ(cat.free(), crlf("99999K 001 \n" + std::string(field) + " 009 \n  300M 002 \n"));
}

TEST(DskscanImages, DiskChangerCataloguesEveryImageOfItsList) {
    catalogue_dir cat;
    std::string list;
    for (int i = 1; i <= 3; ++i) list += floppy(cat, "disk" + std::to_string(i) + ".img", "DISK " + std::to_string(i)) + "\n";
    write_file(cat.scratch("all.m3u"), "# three disks\n" + list);
    // Confirm each number; an empty reply at the next-drive prompt takes the
    // next image; after the last the drive is empty.
    run_result r = scan(cat, cat.scratch("all.m3u"), "\n\n\n\n\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(cat.master(), crlf("FILE.txt           6 001/\n"
                                 "FILE.txt           6 002/\n"
                                 "FILE.txt           6 003/\n"));
    EXPECT_NE(r.err.find("\tInvalid drive chosen.\n"), std::string::npos);
    EXPECT_NE(r.out.find("Enter drive letter: "), std::string::npos);
}

// The images of the drive tests, catalogued whole: one master line for each
// file that `mdir -/ -a` lists, and the free line with what it says is free.
class DskscanWholeImage : public testing::TestWithParam<image_kind> {};

TEST_P(DskscanWholeImage, MasterListHoldsEveryFileMtoolsLists) {
    catalogue_dir cat;
    std::string image = cat.scratch("disk.img");
    std::string target = make_test_image(GetParam(), image);
    ASSERT_FALSE(target.empty());
    mtools_view view = view_with_mtools(target);

    std::string master = master_of(view);

    run_result r = scan(cat, image, "\n");  // the label DISK 042, confirmed
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cat.master(), master);
    EXPECT_EQ(cat.free(), k_field(view.free_bytes) + crlf(" 042 DISK\n"));
}

INSTANTIATE_TEST_SUITE_P(Images, DskscanWholeImage, testing::ValuesIn(image_kinds),
                         [](const auto& info) { return std::string(info.param.name); });
