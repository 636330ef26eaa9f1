// DSKSCAN on floppy containers and bare floppies that old collections
// hold: each is made at test time from a raw FAT floppy (by dsktrans,
// floptool, dmktools, or a maker of our own that floptool reads back), and
// what DSKSCAN catalogues of it equals what mtools reads of the raw floppy.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue_dir.h"
#include "fat_images.h"
#include "floppy_makers.h"
#include "scratch.h"
#include "teledisk_pack.h"

using namespace dsktest;

namespace {

struct container_case {
    const char* name;
    // Makes the empty raw floppy in $F and sets I for mtools (as an
    // image_kind's format does); the test tree is then put on it.
    const char* format;
    // Makes the drive's file $D from the finished raw floppy $F.
    std::string convert;
    // Then, where set, gives the drive's file from the bytes of $D (for
    // the formats that a maker of the tests writes).
    std::string (*rewrite)(const std::string& bytes) = nullptr;
    // floptool's input and output formats that read the drive's file back
    // to the raw floppy, where it can: the check of a maker of the tests.
    const char* floptool_reads = nullptr;
};

// The raw floppies, as mkfs.fat and mformat make them.
#define FLOPPY_360K "mkfs.fat -C $F 360 && I=$F"
#define FLOPPY_720K "mkfs.fat -C $F 720 && I=$F"
#define FLOPPY_1200K "mkfs.fat -C $F 1200 && I=$F"
#define FLOPPY_1440K "mkfs.fat -C $F 1440 && I=$F"
// 77 cylinders of 26 sectors of 128 bytes, one side (8-inch, single density).
#define EIGHT_INCH_SD "truncate -s 256256 $F && mformat -i $F -T 2002 -h 1 -s 26 -S 0 -c 4 -L 6 -r 17 -m 0xfe :: && I=$F"
// 77 cylinders of 2 x 8 sectors of 1024 bytes (PC-98 and 8-inch double density).
#define PC98_1232K "truncate -s 1261568 $F && mformat -i $F -T 1232 -h 2 -s 8 -S 3 -c 1 -L 2 -r 6 -m 0xfe :: && I=$F"

// The raw floppy with its BIOS parameter block (and what follows it in
// the boot sector's first 62 bytes) zeroed, as MS-DOS 2.x left 8-inch disks.
const char* without_parameter_block = "cp $F $D && dd if=/dev/zero of=$D bs=1 seek=11 count=51 conv=notrunc 2>/dev/null";

// dsktrans writes the raw floppy as FORMAT in $D.
std::string dsktrans(const char* type, const char* format) {
    return std::string("dsktrans -itype raw -otype ") + type + " -format " + format + " $F $D >/dev/null 2>&1";
}

std::string teledisk_lzw(const std::string& normal) { return pack_teledisk(normal, teledisk_method::lzw); }
std::string dim_without_empty_tracks(const std::string& raw) { return make_dim(raw, true); }
std::string dim_whole(const std::string& raw) { return make_dim(raw); }
const char* copy = "cp $F $D";

const std::vector<container_case> container_cases = {
    {"EightInchSingleSidedWithoutParameterBlock", EIGHT_INCH_SD, without_parameter_block},
    {"EightInch1024ByteSectorsWithoutParameterBlock", PC98_1232K, without_parameter_block},
    {"TeleDisk1xLzw360K", FLOPPY_360K, dsktrans("tele", "ibm360"), teledisk_lzw},
    {"TeleDisk1xLzw1440K", FLOPPY_1440K, dsktrans("tele", "ibm1440"), teledisk_lzw},
    {"CopyQm360K", FLOPPY_360K, dsktrans("copyqm", "ibm360")},
    {"CopyQm720K", FLOPPY_720K, dsktrans("copyqm", "ibm720")},
    {"CopyQm1440K", FLOPPY_1440K, dsktrans("copyqm", "ibm1440")},
    // floptool reads MSA but writes no raw image of it with a PC layout.
    {"Msa360K", FLOPPY_360K, copy, make_msa},
    {"Msa720K", FLOPPY_720K, copy, make_msa},
    {"Msa1440K", FLOPPY_1440K, copy, make_msa},
    {"Fdi1200K", FLOPPY_1200K, copy, make_fdi, "pc98_fdi pc"},
    {"Fdi1232K", PC98_1232K, copy, make_fdi, "pc98_fdi pc98"},
    {"Dim1200K", FLOPPY_1200K, copy, dim_whole, "dim pc"},
    {"Dim1232K", PC98_1232K, copy, dim_whole, "dim pc98"},
    // floptool reads the tracks left out as formatted, not as zeros.  A
    // file of zeros first puts empty tracks before the tree's directories.
    {"Dim1440KEmptyTracksLeftOut",
     FLOPPY_1440K " && head -c 400000 /dev/zero >$F.z && mcopy -i $F $F.z ::ZEROS.BIN", copy,
     dim_without_empty_tracks},
    {"D88_360K", FLOPPY_360K, copy, make_d88, "d88 pc"},
    {"D88_720K", FLOPPY_720K, copy, make_d88, "d88 pc"},
    {"D88_1232K", PC98_1232K, copy, make_d88, "d88 pc98"},
    {"Nfd1200K", FLOPPY_1200K, copy, make_nfd, "nfd pc"},
    {"Nfd1232K", PC98_1232K, copy, make_nfd, "nfd pc98"},
    {"Dmk720K", FLOPPY_720K, "dsk2dmk $F $D >/dev/null", nullptr, "dmk pc"},
};

void PrintTo(const container_case& c, std::ostream* out) { *out << c.name; }

std::string k_field(std::uint64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5lluK", static_cast<unsigned long long>(bytes / 1024));
    return buf;
}

class DskscanContainer : public testing::TestWithParam<container_case> {};

TEST_P(DskscanContainer, CatalogueEqualsWhatMtoolsReadsOfTheRawFloppy) {
    const container_case& c = GetParam();
    catalogue_dir cat;
    const std::string raw = cat.scratch("disk.img"), drive = cat.scratch("disk.drive");
    const std::string target = make_test_image(image_kind{c.name, c.format}, raw);
    ASSERT_FALSE(target.empty()) << c.format;
    ASSERT_TRUE(mtools("F=" + raw + " D=" + drive + " && " + c.convert)) << c.convert;
    if (c.rewrite) {
        const std::string rewritten = c.rewrite(read_file(drive));
        ASSERT_FALSE(rewritten.empty());
        write_file(drive, rewritten);
    }
    if (c.floptool_reads) {
        ASSERT_TRUE(shell(std::string("floptool flopconvert ") + c.floptool_reads + " " + drive + " " + drive +
                          ".back >/dev/null 2>&1"));
        ASSERT_EQ(read_file(drive + ".back"), read_file(raw)) << "floptool reads the file otherwise";
    }
    mtools_view view = view_with_mtools(target);
    ASSERT_FALSE(view.entries.empty());

    run_result r = cat.run("dskscan", "\n", drive_options({{"DSK_DRIVE_A", drive}}, {"a"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\tDOS-2 Volume Label = DISK 042   \n"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(cat.master(), master_of(view));
    EXPECT_EQ(cat.free(), k_field(view.free_bytes) + crlf(" 042 DISK\n"));
}

INSTANTIATE_TEST_SUITE_P(Containers, DskscanContainer, testing::ValuesIn(container_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A label whose bytes are control characters is no label: DSKSCAN says so
// and takes the number from IDENT.SYS, and nothing raw reaches the console.
TEST(DskscanLabel, ControlCharactersAreNoLabel) {
    catalogue_dir cat;
    const std::string image = cat.scratch("noise.img");
    ASSERT_FALSE(make_test_image(image_kind{"noise", FLOPPY_360K}, image).empty());
    // The label entry is the root's first (mlabel writes it first), at 2560.
    ASSERT_TRUE(shell("printf '\\001\\002\\033[2J\\007\\010\\011\\012\\015' | dd of=" + image +
                      " bs=1 seek=2560 conv=notrunc 2>/dev/null"));
    run_result r = cat.run("dskscan", "\n", drive_options({{"DSK_DRIVE_A", image}}, {"a"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("No DOS-2 Volume Label found"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("First line of IDENT.SYS = ..Disk 042$x"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\033'), std::string::npos);
    EXPECT_EQ(cat.free().substr(6), crlf(" 042 DISK\n"));
}

}  // namespace
