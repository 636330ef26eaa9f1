// The disk changer (a .m3u list of images) and the banner line that names
// the drives.
#include <gtest/gtest.h>

#include <cstring>

#include "drives/disk_services.h"
#include "drive_walk.h"
#include "fat_images.h"
#include "scratch.h"

extern char** environ;

namespace {

using namespace dsktest;

// Takes every drive definition of the test's environment away.
void forget_all_drives() {
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DSK_DRIVE_", 10) == 0) names.emplace_back(*e, std::strchr(*e, '=') - *e);
    for (const std::string& n : names) ::unsetenv(n.c_str());
}

TEST(DriveChanger, HoldsEachImageInTurnThenNone) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    std::string dir = scratch / "disks";
    ASSERT_TRUE(mtools("mkdir " + dir + " && cd " + dir +
                       " && mkfs.fat -C one.img 360 && mlabel -i one.img ::ONE001"
                       " && mkfs.fat -C two.img 1440 && mlabel -i two.img ::TWO002"
                       " && printf 'Disk 003$\\r\\n' >id && mcopy -i two.img id ::IDENT.SYS"
                       " && mkdir more && mkfs.fat -C more/three.img 720"));
    // Comments, blank lines, line ends of either kind, and paths taken from
    // the list's own folder or given whole.
    write_file(dir + "/box.m3u", "# the box of floppies\r\none.img\r\n\n   \n" + dir + "/two.img\nmore/three.img\n");
    drive_variable drive('B', dir + "/box.m3u");

    EXPECT_EQ(drives.disk_free_bytes('B'), 362496);
    EXPECT_EQ(drives.volume_label('B'), "ONE001     ");
    EXPECT_EQ(drives.disk_free_bytes('B'), 362496);  // looking again changes nothing
    drives.take_out_disk('B');

    EXPECT_EQ(drives.disk_free_bytes('b'), 1457664 - 512);
    EXPECT_EQ(drives.volume_label('B'), "TWO002     ");
    EXPECT_EQ(read_drive_file(drives, "B:\\IDENT.SYS"), "Disk 003$\r\n");
    EXPECT_EQ(walk_drive(drives, 'B'), std::vector<std::string>{"IDENT.SYS 11"});
    drives.take_out_disk('B');

    EXPECT_EQ(drives.disk_free_bytes('B'), 730112);
    EXPECT_FALSE(drives.volume_label('B'));
    drives.take_out_disk('B');

    // After the last image the drive is empty: it reads as no drive.
    EXPECT_EQ(drives.disk_free_bytes('B'), -1);
    dsk::search_area area;
    EXPECT_NE(drives.find_first("B:\\*.*", area, dsk::search_everything), dsk::search_found);
    EXPECT_FALSE(drives.open_drive_file("B:\\IDENT.SYS"));
    drives.take_out_disk('B');
    EXPECT_EQ(drives.disk_free_bytes('B'), -1);
}

// The list is kept between disks while its file stays as it was; an edit
// made while the program runs is read at the next disk.
TEST(DriveChanger, AListEditedBetweenDisksIsReadAsItNowStands) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    std::string dir = scratch / "disks";
    ASSERT_TRUE(mtools("mkdir " + dir + " && cd " + dir +
                       " && mkfs.fat -C one.img 360 && mlabel -i one.img ::ONE001"
                       " && mkfs.fat -C two.img 360 && mlabel -i two.img ::TWO002"
                       " && mkfs.fat -C three.img 360 && mlabel -i three.img ::THREE3"));
    write_file(dir + "/box.m3u", "one.img\ntwo.img\n");
    drive_variable drive('B', dir + "/box.m3u");

    EXPECT_EQ(drives.volume_label('B'), "ONE001     ");
    drives.take_out_disk('B');
    write_file(dir + "/box.m3u", "one.img\nthree.img\n");
    EXPECT_EQ(drives.volume_label('B'), "THREE3     ");
}

TEST(DriveChanger, AnImageThatCannotBeReadIsSkipped) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    ASSERT_TRUE(mtools("cd " + scratch.path() + " && mkfs.fat -C good.img 360 && echo text >bad.img"));
    // A byte order mark, blanks around the paths, a carriage return.
    write_file(scratch / "list.m3u", "\xEF\xBB\xBF missing.img \r\n\tbad.img\ngood.img  \r\n");
    drive_variable drive('C', scratch / "list.m3u");
    EXPECT_EQ(drives.disk_free_bytes('C'), 362496);
    drives.take_out_disk('C');
    EXPECT_EQ(drives.disk_free_bytes('C'), -1);
}

TEST(DriveBanner, SaysWhyADriveCannotBeRead) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    write_file(scratch / "text.img", "no disk here");
    forget_all_drives();
    drive_variable a('A', scratch / "text.img"), b('B', scratch / "gone.img");
    EXPECT_EQ(drives.describe_drives(),
              "Drives: A: no disk in it: not a FAT file system, CD image, archive or changer list: " + scratch / "text.img" +
                  ", B: not found: " + scratch / "gone.img");
}

TEST(DriveChanger, TakingOutADiskLeavesOtherDrivesAsTheyAre) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    ASSERT_TRUE(mtools("cd " + scratch.path() + " && mkfs.fat -C f.img 360 && mkdir dir"));
    drive_variable image('A', scratch / "f.img"), dir('D', scratch / "dir");
    drives.take_out_disk('A');
    drives.take_out_disk('D');
    EXPECT_EQ(drives.disk_free_bytes('A'), 362496);
    EXPECT_GT(drives.disk_free_bytes('D'), 0);
}

TEST(DriveBanner, NamesTheDrivesOrSaysHowToDefineOne) {
    dsk::disk_drives drives;
    forget_all_drives();
    EXPECT_EQ(drives.describe_drives(), "No drives defined: set DSK_DRIVE_A=/path/to/dir-or-image");

    scratch_dir scratch;
    ASSERT_TRUE(mtools("cd " + scratch.path() + " && mkfs.fat -C f.img 360 && mkdir dir && echo f.img >l.m3u"));
    drive_variable a('A', scratch / "dir"), b('B', scratch / "f.img"), c('C', scratch / "l.m3u"),
        z('Z', scratch / "nothing");
    EXPECT_EQ(drives.describe_drives(), "Drives: A: directory " + scratch / "dir" + ", B: image " + scratch / "f.img" +
                                          ", C: disk changer " + scratch / "l.m3u" + ", Z: not found: " +
                                          scratch / "nothing");
}

}  // namespace
