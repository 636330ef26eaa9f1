// FAT images made by mkfs.fat and mtools, read through the drive layer and
// compared with what mtools itself reports of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "drives/disk_services.h"
#include "drive_walk.h"
#include "fat_images.h"
#include "scratch.h"

namespace {

using namespace dsktest;

class DriveImage : public ::testing::TestWithParam<image_kind> {
protected:
    void SetUp() override {
        image_ = scratch_ / "disk.img";
        target_ = make_test_image(GetParam(), image_);
        ASSERT_FALSE(target_.empty()) << GetParam().name;
    }

    scratch_dir scratch_;
    std::string image_, target_;
};

TEST_P(DriveImage, ReportsTheTreeLabelAndFreeSpaceThatMtoolsReports) {
    dsk::disk_drives drives;
    drive_variable drive('A', image_);
    mtools_view view = view_with_mtools(target_);
    ASSERT_FALSE(view.entries.empty());
    ASSERT_EQ(view.label, "DISK 042   ");
    ASSERT_EQ(view.boot_label, "DISK 042   ");

    EXPECT_EQ(drives.disk_free_bytes('A'), static_cast<std::int64_t>(view.free_bytes));
    EXPECT_EQ(drives.volume_label('a'), view.label);
    std::vector<std::string> walked = walk_drive(drives, 'A');
    EXPECT_EQ(walked, view.entries);
    // The deleted files are gone for both; the long names show as aliases.
    for (const std::string& e : walked) EXPECT_EQ(e.find("GONE"), std::string::npos) << e;
    EXPECT_NE(std::find(walked.begin(), walked.end(), "LONGFI~1.TEX 6"), walked.end());
}

// The names found by one search, with their attributes.
std::map<std::string, std::uint8_t> search(dsk::disk_drives& drives, const std::string& pattern, unsigned mask) {
    std::map<std::string, std::uint8_t> found;
    dsk::search_area area;
    for (int r = drives.find_first(pattern, area, mask); r == dsk::search_found; r = dsk::find_next(area))
        found[area.name] = area.attributes;
    return found;
}

TEST_P(DriveImage, SearchesByPatternAndAttributeMask) {
    dsk::disk_drives drives;
    drive_variable drive('A', image_);
    auto all = search(drives, "A:\\*.*", dsk::search_everything);
    EXPECT_EQ(all["HELLO.TXT"] & 0x1F, dsk::attr_hidden | dsk::attr_system);
    EXPECT_EQ(all["READONLY.DAT"] & 0x1F, dsk::attr_read_only);
    EXPECT_EQ(all["SUB"] & 0x1F, dsk::attr_directory);
    EXPECT_EQ(all["DISK 042"] & 0x1F, dsk::attr_volume_label);
    EXPECT_EQ(search(drives, "a:\\sub\\*.*", dsk::search_everything)["DEEP"] & 0x1F,
              dsk::attr_directory | dsk::attr_hidden);

    using names = std::vector<std::string>;
    auto keys = [](const std::map<std::string, std::uint8_t>& m) {
        names out;
        for (const auto& [name, attributes] : m) out.push_back(name);
        return out;
    };
    // Ordinary files always; the others only with their bit in the mask.
    EXPECT_EQ(keys(search(drives, "A:\\*.*", 0)), (names{"BIG.BIN", "IDENT.SYS", "LONGFI~1.TEX", "READONLY.DAT"}));
    EXPECT_EQ(keys(search(drives, "A:\\*.*", dsk::attr_volume_label)), (names{"DISK 042"}));
    EXPECT_EQ(keys(search(drives, "A:\\*.*", dsk::attr_directory)),
              (names{"BIG.BIN", "IDENT.SYS", "LONGDI~1", "LONGFI~1.TEX", "READONLY.DAT", "SUB"}));
    // Wildcards as the 8.3 search has them.
    EXPECT_EQ(keys(search(drives, "A:\\*.TXT", dsk::search_everything)), (names{"HELLO.TXT"}));
    EXPECT_EQ(keys(search(drives, "A:\\*", dsk::attr_directory)), (names{"LONGDI~1", "SUB"}));
    // "?" matches the padding too, so this finds every base of up to 5.
    EXPECT_EQ(keys(search(drives, "A:\\?????.*", dsk::search_everything)),
              (names{"BIG.BIN", "HELLO.TXT", "IDENT.SYS", "SUB"}));
    EXPECT_EQ(keys(search(drives, "a:\\sub\\?.c", dsk::search_everything)), (names{"A.C"}));
    EXPECT_EQ(keys(search(drives, "A:\\SUB\\DEEP\\..\\..\\B*.*", 0)), (names{"BIG.BIN"}));

    dsk::search_area area;
    EXPECT_EQ(drives.find_first("A:\\NOTHING.*", area, dsk::search_everything), dsk::search_file_not_found);
    EXPECT_EQ(drives.find_first("A:\\NODIR\\*.*", area, dsk::search_everything), dsk::search_path_not_found);
    EXPECT_EQ(drives.find_first("A:\\BIG.BIN\\*.*", area, dsk::search_everything), dsk::search_path_not_found);
    EXPECT_EQ(dsk::find_next(area), dsk::search_no_more_files);
}

TEST_P(DriveImage, ReadsFilesByTheirMsDosPaths) {
    dsk::disk_drives drives;
    drive_variable drive('A', image_);
    EXPECT_EQ(read_drive_file(drives, "A:\\IDENT.SYS"), "..Disk 042$x\r\n");
    EXPECT_EQ(read_drive_file(drives, "a:\\sub\\deep\\third\\last.bin"), std::string(70000, 'x'));
    EXPECT_EQ(read_drive_file(drives, "A:\\LONGDI~1\\INNERL~1.TXT"), "hello\n");
    EXPECT_EQ(read_drive_file(drives, "A:\\HIDDEN\\..\\HELLO.TXT"), "hello\n");
    EXPECT_EQ(read_drive_file(drives, "A:\\GONE.TXT"), "<none>");
    EXPECT_EQ(read_drive_file(drives, "A:\\SUB"), "<none>");
    EXPECT_EQ(read_drive_file(drives, "A:\\*.SYS"), "<none>");
}

// The same image behind a loop device: a block device is read as an image.
TEST(DriveBlockDevice, ReadsTheFileSystemOnTheDevice) {
    dsk::disk_drives drives;
    if (!running_as_root()) GTEST_SKIP() << "attaching a loop device needs root";
    scratch_dir scratch;
    std::string image = scratch / "floppy.img";
    ASSERT_TRUE(mtools("mkfs.fat -C " + image + " 1440 && mlabel -i " + image + " ::LOOPED && mmd -i " + image +
                       " ::SUB"));
    if (!shell("losetup -f --show -r '" + image + "' >'" + scratch / "device" + "' 2>/dev/null"))
        GTEST_SKIP() << "no loop device here";
    std::string device = read_file(scratch / "device");
    device.pop_back();
    {
        drive_variable drive('A', device);
        EXPECT_EQ(drives.disk_free_bytes('A'), static_cast<std::int64_t>(view_with_mtools(image).free_bytes));
        EXPECT_EQ(drives.volume_label('A'), "LOOPED     ");
        EXPECT_EQ(walk_drive(drives, 'A'), std::vector<std::string>{"SUB\\"});
    }
    shell("losetup -d '" + device + "'");
}

INSTANTIATE_TEST_SUITE_P(Drive, DriveImage, ::testing::ValuesIn(image_kinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
