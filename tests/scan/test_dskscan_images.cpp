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

namespace {

std::uint16_t le16_at(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
void put_le16(std::string& b, std::size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}

// A FAT16 image whose directory BIG holds `entries` entries, "." and ".."
// among them: its cluster chain grown over the free clusters after its
// first one, in every FAT, and filled with files F0000002.TXT and on.
std::string image_with_big_directory(const catalogue_dir& cat, std::size_t entries) {
    const std::string image = cat.scratch("big.img");
    EXPECT_TRUE(mtools("mkfs.fat -C -F 16 -s 4 '" + image + "' 16384 >/dev/null && mmd -i '" + image + "' ::BIG"));
    std::string b = read_file(image);
    const std::size_t bps = le16_at(b, 11), spc = static_cast<unsigned char>(b[13]), reserved = le16_at(b, 14);
    const std::size_t fats = static_cast<unsigned char>(b[16]), root_entries = le16_at(b, 17);
    const std::size_t fat_bytes = le16_at(b, 22) * bps, cluster_bytes = bps * spc;
    const std::size_t root = (reserved + fats * le16_at(b, 22)) * bps, data = root + root_entries * 32;
    std::size_t first = 0;
    for (std::size_t e = root; e < data; e += 32)
        if (b.compare(e, 11, "BIG        ") == 0) first = le16_at(b, e + 26);
    EXPECT_GE(first, 2u);
    const std::size_t clusters = (entries * 32 + cluster_bytes - 1) / cluster_bytes;
    for (std::size_t f = 0; f < fats; ++f)
        for (std::size_t i = 0; i < clusters; ++i)
            put_le16(b, reserved * bps + f * fat_bytes + (first + i) * 2, i + 1 < clusters ? first + i + 1 : 0xFFFF);
    const std::size_t start = data + (first - 2) * cluster_bytes;  // "." and ".." stay
    for (std::size_t n = 2; n < entries; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "F%07zuTXT", n % 10000000);
        std::string entry(32, '\0');
        entry.replace(0, 11, name);
        entry[11] = 0x20;
        b.replace(start + n * 32, 32, entry);
    }
    write_file(image, b);
    return image;
}

}  // namespace

TEST(DskscanImages, ADirectoryOfMoreEntriesThanFatAllowsIsCutWithANotice) {
    // 65,536 entries are the most FAT numbers; a hostile image chains more.
    const std::string cut = "\tDirectory too large in drive A: not catalogued past 65,536 entries.\n";
    for (std::size_t entries : {std::size_t{65536}, std::size_t{65540}}) {
        catalogue_dir cat;
        run_result r = scan(cat, image_with_big_directory(cat, entries), "7\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find(cut) != std::string::npos, entries > 65536) << entries << "\n" << r.err;
        // Every entry up to the limit but "." and "..", and none past it.
        const std::string master = cat.master();
        EXPECT_EQ(std::count(master.begin(), master.end(), '\n'), 65534) << entries;
        EXPECT_NE(master.find("F0065535.txt"), std::string::npos) << entries;
        EXPECT_EQ(master.find("F0065536.txt"), std::string::npos) << entries;
    }
}
