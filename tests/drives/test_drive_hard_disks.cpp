// The disk files of emulators and virtual machines, made by qemu-img from
// a raw partitioned FAT disk that mtools reads as the reference.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "drive_walk.h"
#include "drives/disk_services.h"
#include "fat_images.h"
#include "scratch.h"

namespace {

using namespace dsktest;

// A raw hard disk of 48 MiB with one FAT32 partition from sector 2048.
const image_kind fat32_behind_mbr = {
    "Fat32BehindMbr",
    "truncate -s 48M $F && printf 'drive p: file=\"%s\" partition=1\\n' $F >$F.rc &&"
    " MTOOLSRC=$F.rc mpartition -I p: && MTOOLSRC=$F.rc mpartition -c -b 2048 -l 90112 -T 0x0c p: &&"
    " mkfs.fat --offset 2048 -F 32 -s 1 $F 45056 && I=$F@@1048576"};

// A raw hard disk of 4096-byte sectors, 64 MiB, with a GPT whose one
// partition holds FAT16 from sector 256 (byte 1 MiB).
const image_kind fat16_behind_gpt_4k = {
    "Fat16BehindGpt4K",
    "truncate -s 64M $F && printf 'g\\nn\\n1\\n256\\n+32M\\nt\\n11\\nw\\n' | fdisk -b 4096 $F &&"
    " mkfs.fat -S 4096 -s 1 --offset 256 -F 16 $F 32768 && I=$F@@1048576"};

// FAT16 behind an MBR: image_kinds' last (taken when the test runs).
const image_kind* const fat16 = nullptr;

struct disk_case {
    const char* name;
    const image_kind* raw;  // the raw disk it is made from
    const char* convert;  // qemu-img convert's options: the format and its options
    const char* drive;    // the file the drive names, in the folder of the conversion
};
void PrintTo(const disk_case& c, std::ostream* out) { *out << c.name; }

class DriveHardDisk : public testing::TestWithParam<disk_case> {};

TEST_P(DriveHardDisk, ReadsThePartitionAsMtoolsReadsTheRawDisk) {
    dsk::disk_drives drives;
    const disk_case& c = GetParam();
    scratch_dir scratch;
    const std::string raw = scratch / "raw.img";
    const std::string target = make_test_image(c.raw ? *c.raw : image_kinds.back(), raw);
    ASSERT_FALSE(target.empty());
    ASSERT_TRUE(shell("cd " + scratch.path() + " && qemu-img convert -f raw " + c.convert + " raw.img " + c.drive +
                      " >/dev/null 2>&1"));
    const std::string disk = scratch / c.drive;
    mtools_view view = view_with_mtools(target);
    ASSERT_EQ(view.label, "DISK 042   ");

    drive_variable drive('A', disk);
    EXPECT_EQ(drives.disk_free_bytes('A'), static_cast<std::int64_t>(view.free_bytes));
    EXPECT_EQ(drives.volume_label('A'), view.label);
    EXPECT_EQ(walk_drive(drives, 'A'), view.entries);
    EXPECT_EQ(read_drive_file(drives, "A:\\SUB\\DEEP\\THIRD\\LAST.BIN"), std::string(70000, 'x'));
    EXPECT_FALSE(drives.disk_cut_short('A'));
}

INSTANTIATE_TEST_SUITE_P(
    Disks, DriveHardDisk,
    testing::Values(disk_case{"vhd_dynamic", fat16, "-O vpc", "disk.vhd"},
                    disk_case{"vhd_fixed", &fat32_behind_mbr, "-O vpc -o subformat=fixed", "disk.vhd"},
                    disk_case{"vmdk_sparse", &fat32_behind_mbr, "-O vmdk", "disk.vmdk"},
                    disk_case{"vmdk_flat", fat16, "-O vmdk -o subformat=monolithicFlat", "disk.vmdk"},
                    disk_case{"vmdk_split_sparse", fat16, "-O vmdk -o subformat=twoGbMaxExtentSparse", "disk.vmdk"},
                    disk_case{"vmdk_split_flat", &fat32_behind_mbr, "-O vmdk -o subformat=twoGbMaxExtentFlat", "disk.vmdk"},
                    disk_case{"qcow2", &fat32_behind_mbr, "-O qcow2", "disk.qcow2"},
                    disk_case{"qcow2_version2", fat16, "-O qcow2 -o compat=0.10", "disk.qcow2"},
                    disk_case{"qcow2_small_clusters", fat16, "-O qcow2 -o cluster_size=4096", "disk.qcow2"},
                    disk_case{"vdi_dynamic", &fat32_behind_mbr, "-O vdi", "disk.vdi"},
                    disk_case{"vdi_fixed", fat16, "-O vdi -o static=on", "disk.vdi"},
                    // Disks of 4096-byte sectors find their GPT.
                    disk_case{"gpt_4k_raw", &fat16_behind_gpt_4k, "-O raw", "disk.img"},
                    disk_case{"gpt_4k_qcow2", &fat16_behind_gpt_4k, "-O qcow2", "disk.qcow2"}),
    [](const testing::TestParamInfo<disk_case>& info) { return std::string(info.param.name); });

std::uint64_t file_bytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// A sparse disk of 4 GiB whose file holds only the few megabytes written:
// the parts never written read as zeros, and the FAT partition at its end
// reads whole.
TEST(DriveHardDisk, SparseDisksLargerThanTheirFileRead) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    const std::string raw = scratch / "raw.img";
    ASSERT_FALSE(make_test_image(image_kinds.back(), raw).empty());
    // The 20 MiB disk grows to 4 GiB; its partition moves to the end.
    ASSERT_TRUE(mtools("cd " + scratch.path() + " && truncate -s 4G big.img &&"
                       " printf 'label: dos\\nstart=8347648, size=38912, type=6\\n' | sfdisk -q big.img &&"
                       " dd if=raw.img of=big.img bs=512 skip=2048 seek=8347648 count=38912 conv=notrunc"));
    const mtools_view view = view_with_mtools(scratch / "big.img@@4273995776");
    ASSERT_EQ(view.label, "DISK 042   ");
    for (const char* format : {"vpc", "qcow2", "vdi", "vmdk"}) {
        SCOPED_TRACE(format);
        const std::string disk = scratch / ("big." + std::string(format));
        ASSERT_TRUE(shell("qemu-img convert -f raw -O " + std::string(format) + " " + scratch / "big.img " + disk));
        EXPECT_LT(file_bytes(disk), 64u << 20);
        drive_variable drive('B', disk);
        EXPECT_EQ(walk_drive(drives, 'B'), view.entries);
        EXPECT_EQ(drives.disk_free_bytes('B'), static_cast<std::int64_t>(view.free_bytes));
    }
}

// A disk file that keeps only its changes against another holds no whole
// disk: it is no disk, even where its own clusters hold all the disk, the
// other file is not read, and the banner says why.  Each child here is a whole copy marked as
// the child of its base: qemu-img's unsafe rebase for qcow2, the parent's
// content id written into a VMDK's descriptor.
TEST(DriveHardDisk, DiskWithABackingFileIsNoDisk) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    ASSERT_FALSE(make_test_image(image_kinds.back(), scratch / "raw.img").empty());
    const std::string dir = "cd " + scratch.path() + " && ";
    ASSERT_TRUE(shell(dir + "qemu-img convert -f raw -O qcow2 raw.img base.qcow2 && cp base.qcow2 child.qcow2 &&"
                            " qemu-img rebase -u -b base.qcow2 -F qcow2 child.qcow2"));
    ASSERT_TRUE(shell(dir + "qemu-img convert -f raw -O vmdk raw.img base.vmdk"));
    std::string vmdk = read_file(scratch / "base.vmdk");
    const std::size_t parent = vmdk.find("parentCID=ffffffff");
    ASSERT_NE(parent, std::string::npos);
    vmdk.replace(parent, 18, "parentCID=1234abcd");
    write_file(scratch / "child.vmdk", vmdk);
    for (const char* format : {"qcow2", "vmdk"}) {
        SCOPED_TRACE(format);
        const std::string f = format;
        drive_variable base('B', scratch / ("base." + f));
        EXPECT_GT(drives.disk_free_bytes('B'), 0);
        drive_variable child('C', scratch / ("child." + f));
        EXPECT_EQ(drives.disk_free_bytes('C'), -1);
    }
    // The banner says why.
    drive_variable child('C', scratch / "child.qcow2");
    EXPECT_EQ(drives.describe_drives(), "Drives: C: no disk in it: it keeps only its changes against another disk file,"
                                      " which is not read: " + scratch / "child.qcow2");
}

// A VMDK descriptor takes its extents from its own folder only.
TEST(DriveHardDisk, VmdkDescriptorNamingAFileOutsideItsFolderIsNoDisk) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    ASSERT_FALSE(make_test_image(image_kinds.back(), scratch / "raw.img").empty());
    ASSERT_TRUE(shell("cd " + scratch.path() + " && mkdir d && qemu-img convert -f raw -O vmdk -o subformat=monolithicFlat"
                      " raw.img d/disk.vmdk && cp d/disk-flat.vmdk outside-flat.vmdk"));
    const std::string descriptor = read_file(scratch / "d/disk.vmdk");
    const std::size_t name = descriptor.find("\"disk-flat.vmdk\"");
    ASSERT_NE(name, std::string::npos);
    for (const std::string& other : {std::string("../outside-flat.vmdk"), scratch / "outside-flat.vmdk"}) {
        SCOPED_TRACE(other);
        std::string patched = descriptor;
        patched.replace(name + 1, 14, other);
        write_file(scratch / "d/other.vmdk", patched);
        drive_variable drive('D', scratch / "d/other.vmdk");
        EXPECT_EQ(drives.disk_free_bytes('D'), -1);
    }
    drive_variable drive('D', scratch / "d/disk.vmdk");
    EXPECT_GT(drives.disk_free_bytes('D'), 0);
}

}  // namespace
