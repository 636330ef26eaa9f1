// DSKSCAN on the disks that old collections hold, each made at test time
// with mkfs.fat, mformat, mcopy, dd and a few patched bytes, or written as
// an ImageDisk or TeleDisk file by dsktrans: what it catalogues of each
// equals what mtools reads of the same disk (for the floppy archives, of
// the raw image they were made from).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue_dir.h"
#include "fat_images.h"
#include "imagedisk_patch.h"
#include "scratch.h"
#include "teledisk_pack.h"

using namespace dsktest;

namespace {

// A small tree on $I: the label DISK 042, IDENT.SYS, files in the root and
// in a subdirectory, a deleted file.
const char* small_tree =
    "printf 'hello\\n' >$F.h && printf '..Disk 042$x\\r\\n' >$F.id && head -c 5000 /dev/zero | tr '\\0' y >$F.big &&"
    " mlabel -i $I '::DISK 042' && mcopy -i $I $F.id ::IDENT.SYS && mcopy -i $I $F.h ::HELLO.TXT &&"
    " mcopy -i $I $F.big ::BIG.BIN && mcopy -i $I $F.h ::GONE.TXT && mdel -i $I ::GONE.TXT &&"
    " mmd -i $I ::SUB && mcopy -i $I $F.h ::SUB/A.TXT && mcopy -i $I $F.big ::SUB/B.BIN";

// Where SUB's directory starts in a 360K mkfs.fat floppy, in $O.
const char* sub_offset = "c=$(mshowfat -i $F ::SUB | sed 's/.*<\\([0-9]*\\).*/\\1/') && O=$((6144 + (c - 2) * 1024))";
// Patches bytes: put BYTES OFFSET.
const char* put_fn = "put() { printf \"$1\" | dd of=$F bs=1 seek=$2 conv=notrunc 2>/dev/null; } &&"
                     " swap32() { dd if=$F bs=1 skip=$1 count=32 of=$F.a 2>/dev/null && dd if=$F bs=1 skip=$2 count=32 of=$F.b 2>/dev/null &&"
                     " dd if=$F.b of=$F bs=1 seek=$1 conv=notrunc 2>/dev/null && dd if=$F.a of=$F bs=1 seek=$2 conv=notrunc 2>/dev/null; }";

struct disk_case {
    const char* name;
    // Makes the raw disk in $F (mtools reads it as $I) and then what the
    // drive holds in $D (the raw disk itself unless set).
    std::string make;
    bool cut_short = false;
    bool advanced_teledisk = false;  // $D is a TeleDisk file to pack
    // $D is an ImageDisk file whose sector at byte $(cat $F.gap) of the raw
    // disk is to be recorded as unavailable (the script zeroes it in $F).
    bool imagedisk_gap = false;
    bool sectors_descending = false;  // $D is an ImageDisk file to store each track backwards
};

std::string fill(const std::string& format) { return format + " && I=$F && " + small_tree; }
std::string dos1(const char* kb) {
    return fill(std::string("truncate -s ") + kb + "K $F && mformat -i $F -f " + kb + " ::") +
           " && dd if=/dev/zero of=$F bs=512 count=1 conv=notrunc 2>/dev/null";
}
std::string dots(const std::string& patch) {
    return fill("mkfs.fat -C $F 360") + " && " + put_fn + " && " + sub_offset + " && " + patch;
}
std::string archive(const char* kb, const char* format, const char* type) {
    return fill(std::string("mkfs.fat -C $F ") + kb) + " && dsktrans -itype raw -otype " + type + " -format " +
           format + " $F $F." + type + " >/dev/null 2>&1 && D=$F." + type;
}

// A 40 MB disk whose partition table sfdisk writes from TABLE, with a
// FAT16 of 16 MB made at sector START.
std::string partitioned(const char* table, const char* start) {
    return std::string("truncate -s 40M $F && printf '") + table + "' | sfdisk -q $F >/dev/null 2>&1 && mkfs.fat --offset " +
           start + " -F 16 $F 16384 >/dev/null && I=$F@@$((" + start + " * 512)) && " + small_tree;
}

const std::vector<disk_case> disk_cases = {
    {"Dos1Floppy160K", dos1("160")},
    {"Dos1Floppy180K", dos1("180")},
    {"Dos1Floppy320K", dos1("320")},
    {"Dos1Floppy360K", dos1("360")},
    {"SubdirectoryWithoutDots", dots("put '\\345' $O && put '\\345' $((O + 32))")},
    {"SubdirectoryDotsSwapped", dots("swap32 $O $((O + 32))")},
    {"SubdirectoryDotDotWrong", dots("put '\\077\\000' $((O + 32 + 26))")},
    {"SubdirectoryDotsMisplaced", dots("swap32 $O $((O + 64))")},
    {"Sectors128Bytes", fill("truncate -s 266240 $F && mformat -i $F -t 40 -h 2 -s 26 -S 0 ::")},
    {"Sectors8192Bytes", fill("mkfs.fat -S 8192 -C $F 8192 >/dev/null 2>&1")},
    {"PartitionOfTypeEF",
     "truncate -s 20M $F && printf 'drive p: file=\"%s\" partition=1\\n' $F >$F.rc &&"
     " MTOOLSRC=$F.rc mpartition -I p: && MTOOLSRC=$F.rc mpartition -c -b 2048 -l 38912 -T 0xEF p: &&"
     " mkfs.fat --offset 2048 -F 16 $F 19456 && I=$F@@1048576 && " + std::string(small_tree) + " && I=$F@@1048576"},
    // The first primary partition holds no file system; the FAT is in the
    // logical partition of the extended one.
    {"Fat16InLogicalPartition",
     partitioned("label: dos\\nstart=2048, size=20480, type=83\\nstart=22528, size=57344, type=5\\n"
                 "start=24576, size=32768, type=6\\n",
                 "24576")},
    {"Fat16InSecondGptPartition",
     partitioned("label: gpt\\nstart=2048, size=20480, type=0FC63DAF-8483-4772-8E79-3D69D8E477E4\\n"
                 "start=22528, size=32768, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\\n",
                 "22528")},
    {"Fat32SecondFatActive",
     fill("mkfs.fat -F 32 -s 1 -C $F 40000") + " && " + put_fn +
         " && n=$(od -An -tu4 -j36 -N4 $F | tr -d ' ') && put '\\201' 40 &&"
         " dd if=/dev/zero of=$F bs=512 seek=32 count=$n conv=notrunc 2>/dev/null"},
    {"CutInsideItsRoot",
     fill("mkfs.fat -C $F 1440") + " && for i in $(seq 40); do mcopy -i $F $F.h ::F$i.TXT; done && truncate -s 10752 $F",
     true},
    {"LabelStartingWith05h", fill("mkfs.fat -C $F 360") + " && " + put_fn + " && put '\\005' 2560"},
    {"ImageDisk360K", archive("360", "ibm360", "imd")},
    {"ImageDisk1440K", archive("1440", "ibm1440", "imd")},
    // SUB's first directory sector recorded as unavailable reads as zeros:
    // SUB holds nothing, as on the raw disk with that sector zeroed.
    {"ImageDiskCompressedAndUnavailable",
     fill("mkfs.fat -C $F 360") + " && " + sub_offset +
         " && dsktrans -itype raw -otype imd -format ibm360 $F $F.imd >/dev/null 2>&1 && echo $O >$F.gap &&"
         " dd if=/dev/zero of=$F bs=512 seek=$((O / 512)) count=1 conv=notrunc 2>/dev/null && D=$F.imd",
     false, false, true},
    {"ImageDiskSectorsDescending", archive("360", "ibm360", "imd"), false, false, false, true},
    {"TeleDisk360K", archive("360", "ibm360", "tele")},
    {"TeleDisk1440K", archive("1440", "ibm1440", "tele")},
    {"TeleDiskAdvanced360K", archive("360", "ibm360", "tele"), false, true},
};

std::string k_field(std::uint64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5lluK", static_cast<unsigned long long>(bytes / 1024));
    return buf;
}

// gtest names a case by its words, never by its bytes.
void PrintTo(const disk_case& c, std::ostream* out) { *out << c.name; }

class DskscanDisks : public testing::TestWithParam<disk_case> {};

TEST_P(DskscanDisks, CatalogueEqualsWhatMtoolsReads) {
    const disk_case& c = GetParam();
    catalogue_dir cat;
    std::string raw = cat.scratch("disk.img");
    std::string script = "F=" + raw + " && D=$F && " + c.make + " && echo \"$I\" >$F.target && echo \"$D\" >$F.drive";
    std::string quoted;
    for (char ch : script) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    ASSERT_TRUE(mtools("sh -c '" + quoted + "'")) << script;
    std::string target = read_file(raw + ".target"), drive = read_file(raw + ".drive");
    target.pop_back();
    drive.pop_back();
    if (c.advanced_teledisk) {
        std::string packed = pack_teledisk(read_file(drive));
        ASSERT_FALSE(packed.empty());
        drive = raw + ".td0";
        write_file(drive, packed);
        // dsktrans reads the packed file back as the raw disk.
        ASSERT_TRUE(shell("dsktrans -itype tele -otype raw " + drive + " " + raw + ".back >/dev/null 2>&1"));
        ASSERT_EQ(read_file(raw + ".back"), read_file(raw));
    }
    if (c.imagedisk_gap) {
        std::string imd = read_file(drive);
        ASSERT_GT(compressed_sectors(imd), 0u);
        std::string patched = mark_unavailable(imd, std::stoul(read_file(raw + ".gap")) / 512);
        ASSERT_FALSE(patched.empty());
        write_file(drive, patched);
    }
    if (c.sectors_descending) {
        std::string reversed = reverse_sectors(read_file(drive));
        ASSERT_FALSE(reversed.empty());
        ASSERT_NE(reversed, read_file(drive));
        write_file(drive, reversed);
    }
    mtools_view view = view_with_mtools(target);
    ASSERT_FALSE(view.entries.empty()) << "mtools reads nothing of " << target;

    run_result r = cat.run("dskscan", "\n", drive_options({{"DSK_DRIVE_A", drive}}, {"a"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cat.master(), master_of(view));
    EXPECT_EQ(cat.free().substr(0, 6), k_field(view.free_bytes));
    const bool noticed = r.err.find("drive A: is an image cut short") != std::string::npos;
    EXPECT_EQ(noticed, c.cut_short) << r.err;
    const bool unreadable = r.err.find("drive A: is an image with unreadable sectors") != std::string::npos;
    EXPECT_EQ(unreadable, c.imagedisk_gap) << r.err;
    if (std::string(c.name) == "LabelStartingWith05h") {
        EXPECT_NE(r.out.find("Volume Label = \xE5ISK 042"), std::string::npos) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, DskscanDisks, testing::ValuesIn(disk_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(DskscanChanger, AMissingEntryIsSkippedAndNamed) {
    catalogue_dir cat;
    std::string one = cat.scratch("one.img"), three = cat.scratch("three.img");
    ASSERT_TRUE(mtools("for f in " + one + " " + three + "; do mkfs.fat -C $f 360 && printf 'x\\r\\n' >$f.x &&"
                       " mcopy -i $f $f.x ::FILE.TXT; done && mlabel -i " + one + " ::DISK1 && mlabel -i " +
                       three + " ::DISK3"));
    write_file(cat.scratch("box.m3u"), "one.img\ntwo.img\nthree.img\n");
    run_result r = cat.run("dskscan", "\n\n\n\n", drive_options({{"DSK_DRIVE_A", cat.scratch("box.m3u")}}, {"a"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(cat.master(), crlf("FILE.txt           3 001/\nFILE.txt           3 003/\n"));
    EXPECT_NE(r.err.find(cat.scratch("two.img") + " in " + cat.scratch("box.m3u") + ": not found"), std::string::npos)
        << r.err;
}

// A hostile image whose every directory entry names one long shared
// chain: each directory cluster is read once, so each of the chain's files
// is catalogued once and the run is quick.
TEST(DskscanHostile, DirectoriesSharingOneChainAreReadOnce) {
    catalogue_dir cat;
    std::string image = cat.scratch("shared.img");
    // A FAT16 of 20 MB: a chain of 600 clusters, each holding one file
    // Fnnnnnnn (nnnnnnn the cluster's place in the chain) and then
    // directory entries that all point at the chain's first cluster.
    ASSERT_TRUE(mtools("mkfs.fat -F 16 -C " + image + " 20480 && mlabel -i " + image + " ::DISK042 && mmd -i " + image +
                       " ::D && printf 'x' >" + image + ".x && mcopy -i " + image + " " + image + ".x ::D/F"));
    ASSERT_TRUE(shell("F=" + image + " && c=$(MTOOLS_SKIP_CHECK=1 mshowfat -i $F ::D | sed 's/.*<\\([0-9]*\\).*/\\1/') &&"
                      " rs=$(od -An -tu2 -j14 -N2 $F | tr -d ' ') && fs=$(od -An -tu2 -j22 -N2 $F | tr -d ' ') &&"
                      " spc=$(od -An -tu1 -j13 -N1 $F | tr -d ' ') &&"
                      " data=$(( (rs + 2 * fs + 32) * 512 )) && fat=$((rs * 512)) &&"
                      // the chain c, c+1, ... c+599 in the first FAT
                      " i=0; while [ $i -lt 599 ]; do n=$((c + i + 1)); printf \"\\\\$(printf %o $((n & 255)))\\\\$(printf %o $((n >> 8)))\" |"
                      " dd of=$F bs=1 seek=$((fat + 2 * (c + i))) conv=notrunc 2>/dev/null; i=$((i + 1)); done &&"
                      " printf '\\377\\377' | dd of=$F bs=1 seek=$((fat + 2 * (c + 599))) conv=notrunc 2>/dev/null &&"
                      // one cluster of entries "Dnnnnnnn" pointing at c, copied over the chain
                      " lo=$(printf %o $((c & 255))) && hi=$(printf %o $((c >> 8))) && : >$F.e && k=0; while [ $k -lt $((spc * 16)) ]; do"
                      " printf \"D%07d   \\020\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\\\$lo\\\\$hi\\0\\0\\0\\0\" $k >>$F.e; k=$((k + 1)); done &&"
                      " j=0; while [ $j -lt 600 ]; do dd if=$F.e of=$F bs=512 seek=$(( data / 512 + (c - 2 + j) * spc ))"
                      " conv=notrunc 2>/dev/null && printf 'F%07d   \\040' $j | dd of=$F bs=1 seek=$(( data + (c - 2 + j) * spc * 512 ))"
                      " conv=notrunc 2>/dev/null; j=$((j + 1)); done"));
    const auto start = std::chrono::steady_clock::now();
    run_result r = cat.run("dskscan", "\n", drive_options({{"DSK_DRIVE_A", image}}, {"a"}));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LT(seconds, 2.0);
    const std::string master = cat.master();
    EXPECT_EQ(std::count(master.begin(), master.end(), '\n'), 600);
    EXPECT_NE(master.find("F0000599"), std::string::npos) << master.substr(0, 300);
}

}  // namespace
