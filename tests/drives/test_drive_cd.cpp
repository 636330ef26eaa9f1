// CD images made with genisoimage and xorriso, read through the drive
// layer and compared with what isoinfo reads of the primary hierarchy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "catalogue_dir.h"
#include "drive_walk.h"
#include "drives/disk_services.h"
#include "fat_images.h"
#include "iso_listing.h"
#include "scratch.h"

namespace {

using namespace dsktest;

// The tree every CD of the table is made from: level 1 names, names that
// only level 2 allows, a hidden file, and directories nine deep.
void make_tree(const std::string& tree) {
    put_file(tree + "/IDENT.SYS", "Disk 999$\r\n");
    put_file(tree + "/README.TXT", "read me\n");
    put_file(tree + "/HIDDEN.DAT", "hidden\n");
    put_file(tree + "/NOEXT", "no extension\n");
    put_file(tree + "/a long file name.text", std::string(3000, 'x'));
    put_file(tree + "/longer_directory_name/inner.txt", "in\n");
    put_file(tree + "/SUB/D2/D3/D4/D5/D6/D7/D8/DEEP.TXT", "deep\n");
}

struct cd_case {
    const char* name;
    const char* make;  // the command that makes $ISO from the tree in $T
    const char* label;
    std::map<std::string, std::string> aliases;  // CD names that are no MS-DOS names
    bool hidden = true;                          // HIDDEN.DAT has the hidden flag
};

// gtest names a case by its words, never by its bytes.
void PrintTo(const cd_case& c, std::ostream* out) { *out << c.name; }

class DriveCd : public testing::TestWithParam<cd_case> {};

TEST_P(DriveCd, ReadsThePrimaryHierarchyAsIsoinfoDoes) {
    dsk::disk_drives drives;
    const cd_case& c = GetParam();
    scratch_dir scratch;
    make_tree(scratch / "tree");
    std::string iso = scratch / "cd.iso";
    ASSERT_TRUE(shell("cd " + scratch.path() + " && T=tree ISO=cd.iso && " + c.make + " 2>/dev/null")) << c.make;
    drive_variable drive('A', iso);

    std::vector<std::string> expected = isoinfo_view(iso, c.aliases);
    ASSERT_GT(expected.size(), 5u);
    EXPECT_EQ(walk_drive(drives, 'A'), expected);
    EXPECT_EQ(drives.volume_label('A'), c.label);
    EXPECT_EQ(drives.disk_free_bytes('A'), 0);
    EXPECT_EQ(read_drive_file(drives, "A:\\IDENT.SYS"), "Disk 999$\r\n");

    // Directories 10h, every file 01h, the hidden file 02h as well.
    dsk::search_area area;
    ASSERT_EQ(drives.find_first("A:\\HIDDEN.DAT", area, dsk::search_everything), dsk::search_found);
    EXPECT_EQ(area.attributes, dsk::attr_read_only | (c.hidden ? dsk::attr_hidden : 0));
    EXPECT_EQ(drives.find_first("A:\\HIDDEN.DAT", area, 0) == dsk::search_found, !c.hidden);
    ASSERT_EQ(drives.find_first("A:\\README.TXT", area, 0), dsk::search_found);
    EXPECT_EQ(area.attributes, dsk::attr_read_only);
    ASSERT_EQ(drives.find_first("A:\\SUB", area, dsk::search_everything), dsk::search_found);
    EXPECT_EQ(area.attributes, dsk::attr_directory);
}

const std::map<std::string, std::string> level2_aliases = {{"A_LONG_FILE_NAME.TEXT", "A_LONG~1.TEX"},
                                                           {"LONGER_DIRECTORY_NAME", "LONGER~1"}};

INSTANTIATE_TEST_SUITE_P(
    Cds, DriveCd,
    testing::Values(
        // Level 1 cuts names to 8.3 itself, and leaves out what lies deeper than 8 levels.
        cd_case{"level1", "genisoimage -quiet -V 'DISK 042' -hidden HIDDEN.DAT -o $ISO $T", "DISK 042   ", {}},
        cd_case{"level2_joliet_rock_ridge",
                "genisoimage -quiet -iso-level 2 -J -R -D -V 'GAMES 17 CD' -hidden HIDDEN.DAT -o $ISO $T",
                "GAMES 17 CD", level2_aliases},
        cd_case{"xorriso_level2", "xorriso -as mkisofs -quiet -iso-level 2 -V VOL_123 -o $ISO $T", "VOL_123    ",
                level2_aliases, false}),
    [](const testing::TestParamInfo<cd_case>& info) { return std::string(info.param.name); });

// A CD image that also carries an MBR whose partition holds a FAT system,
// typed as FAT12 and as an EFI system partition.
class DriveHybridCd : public testing::TestWithParam<const char*> {};

TEST_P(DriveHybridCd, ReadsAsItsCdNotAsTheFatPartition) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    make_tree(scratch / "tree");
    std::string dir = scratch.path();
    ASSERT_TRUE(mtools("cd " + dir + " && mkfs.fat -C fat.img 1440 >/dev/null && mlabel -i fat.img ::FATPART"
                       " && xorriso -as mkisofs -quiet -V 'HYBRID 5' -o cd.iso -append_partition 2 " +
                       GetParam() + " fat.img tree 2>/dev/null"));
    std::string image = read_file(dir + "/cd.iso");
    ASSERT_GT(image.size(), 512u);
    ASSERT_EQ(image.substr(510, 2), "\x55\xAA");
    ASSERT_EQ(static_cast<unsigned char>(image[446 + 16 + 4]), std::stoul(GetParam(), nullptr, 16));

    drive_variable drive('H', dir + "/cd.iso");
    EXPECT_EQ(drives.volume_label('H'), "HYBRID 5   ");
    EXPECT_EQ(drives.disk_free_bytes('H'), 0);
    EXPECT_EQ(walk_drive(drives, 'H'), isoinfo_view(dir + "/cd.iso", {}));
}

INSTANTIATE_TEST_SUITE_P(PartitionTypes, DriveHybridCd, testing::Values("0x01", "0xef"));

}  // namespace

namespace {

using namespace dsktest;

// The records of two files are patched so that they make one file of two
// extents, the second of them lying before the first on the CD: the
// record of BIG.DAT gets the flag "more extents to come", and BIG.DAU's
// record, next in the directory, takes BIG.DAT's name.  xorriso reads the
// result as one file of both extents, in record order.
TEST(DriveCdExtents, FileOfSeveralExtentsReadsAsTheirSumInRecordOrder) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    put_file(scratch / "tree/BIG.DAT", std::string(4096, 'a'));
    put_file(scratch / "tree/BIG.DAU", std::string(3000, 'b'));
    put_file(scratch / "tree/MID.TXT", "mid\n");
    std::string iso = scratch / "cd.iso";
    ASSERT_TRUE(shell("xorriso -outdev " + iso + " -rockridge off -joliet off -map " + scratch.path() +
                      "/tree / -find /BIG.DAU -exec sort_weight 100 -- -commit >/dev/null 2>&1"));
    std::string image = read_file(iso);
    std::size_t first = image.find("BIG.DAT;1"), second = image.find("BIG.DAU;1");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    image[first - 33 + 25] = static_cast<char>(image[first - 33 + 25] | 0x80);
    image.replace(second, 9, "BIG.DAT;1");
    write_file(iso, image);
    ASSERT_TRUE(shell("xorriso -osirrox on -indev " + iso + " -extract /BIG.DAT " + scratch.path() +
                      "/big.out >/dev/null 2>&1"));
    const std::string expected = read_file(scratch / "big.out");
    ASSERT_EQ(expected, std::string(4096, 'a') + std::string(3000, 'b'));

    drive_variable drive('A', iso);
    EXPECT_EQ(walk_drive(drives, 'A'), (std::vector<std::string>{"BIG.DAT 7096", "MID.TXT 4"}));
    EXPECT_EQ(read_drive_file(drives, "A:\\BIG.DAT"), expected);
    EXPECT_EQ(read_drive_file(drives, "A:\\MID.TXT"), "mid\n");
}

// The volume identifier as the label: blanks alone and control characters
// make none; NUL bytes pad it as blanks do.
TEST(DriveCdLabel, IdentifierOfBlanksOrControlCharactersIsNoLabel) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    put_file(scratch / "tree/A.TXT", "a\n");
    std::string iso = scratch / "cd.iso";
    ASSERT_TRUE(shell("genisoimage -quiet -V X -o " + iso + " " + scratch.path() + "/tree 2>/dev/null"));
    const std::string image = read_file(iso);
    struct {
        std::string id;
        std::optional<std::string> label;
    } cases[] = {
        {"DISK 042   ", "DISK 042   "},
        {std::string("CD 7\0\0\0\0\0\0\0", 11), "CD 7       "},
        {std::string(11, ' '), std::nullopt},
        {std::string(11, '\0'), std::nullopt},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b", std::nullopt},
        {"DISK\x1b[2J042", std::nullopt},
    };
    for (const auto& c : cases) {
        std::string patched = image;
        patched.replace(32768 + 40, 11, c.id);
        write_file(iso, patched);
        drive_variable drive('A', iso);
        EXPECT_EQ(drives.volume_label('A'), c.label) << testing::PrintToString(c.id);
        EXPECT_EQ(read_drive_file(drives, "A:\\A.TXT"), "a\n");
    }
}

}  // namespace
