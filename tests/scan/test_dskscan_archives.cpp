// DSKSCAN on archives of floppy images (zip, 7z, tar.xz), raw or as
// ImageDisk and TeleDisk files, compressed entries, a zip with a program
// before it, an image compressed whole, a changer list that names an
// archive, and damaged archives: each disk of an archive is catalogued as
// its raw image is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_dir.h"
#include "fat_images.h"
#include "fault_seam.h"

using namespace dsktest;

namespace {

// Three floppy images (DISK 001 to 003, each with its own files) and a
// text file in `dir`.
void make_floppies(const std::string& dir) {
    for (int n = 1; n <= 3; ++n) {
        std::string i = std::to_string(n);
        ASSERT_TRUE(mtools("cd " + dir + " && mkfs.fat -C f" + i + ".img 1440 >/dev/null && mlabel -i f" + i +
                           ".img '::DISK 00" + i + "' && head -c " + std::to_string(1000 * n) +
                           " /dev/urandom >data && mcopy -i f" + i + ".img data ::FILE" + i +
                           ".BIN && mmd -i f" + i + ".img ::SUB && mcopy -i f" + i + ".img data ::SUB/INNER.DAT"));
    }
    write_file(dir + "/notes.txt", "not a disk\n");
}

// The lists after cataloguing each image of `images` on its own.
std::pair<std::string, std::string> lists_one_by_one(const std::vector<std::string>& images) {
    catalogue_dir cat;
    for (const std::string& image : images)
        EXPECT_EQ(cat.run("dskscan", "\n", drive_options({{"DSK_DRIVE_A", image}}, {"a"})).status, 0);
    return {cat.master(), cat.free()};
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The names in a directory.
using dir_listing = std::vector<std::string>;
dir_listing listing(const std::string& dir) {
    shell("ls -a '" + dir + "' >'" + dir + ".ls'");
    std::string text = read_file(dir + ".ls");
    dir_listing names;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        names.push_back(text.substr(at, end - at));
    return names;
}

class DskscanArchive : public testing::TestWithParam<const char*> {};

TEST_P(DskscanArchive, CataloguesItsImagesInOrderAndSkipsTheRest) {
    catalogue_dir cat;
    std::string dir = cat.disk("disks");
    make_floppies(dir);
    ASSERT_TRUE(shell("cd " + dir + " && " + GetParam() + " >/dev/null 2>&1")) << GetParam();
    std::string archive = dir + "/box";
    dir_listing before = listing(dir);
    // Enter at every prompt: three disks, then the empty changer.
    run_result r = cat.run("dskscan", "\n\n\n\n\n\n", drive_options({{"DSK_DRIVE_A", archive}}, {"a"}));
    EXPECT_EQ(r.status, 0);
    std::size_t one = r.out.find("Label = DISK 001"), two = r.out.find("Label = DISK 002"),
                three = r.out.find("Label = DISK 003"), invalid = r.err.find("Invalid drive chosen.");
    ASSERT_NE(three, std::string::npos) << r.out;
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_NE(invalid, std::string::npos);
    EXPECT_EQ(count(r.out, "Label = "), 3u);
    EXPECT_EQ(r.err.find("notes"), std::string::npos) << r.err;  // passed over without a word

    auto expected = lists_one_by_one({dir + "/f1.img", dir + "/f2.img", dir + "/f3.img"});
    EXPECT_EQ(cat.master(), expected.first);
    EXPECT_EQ(cat.free(), expected.second);
    // Nothing is written next to the archive.
    EXPECT_EQ(listing(dir), before);
}

// The floppies as ImageDisk and TeleDisk files too, as dsktrans writes them.
#define AS_CONTAINERS                                                                              \
    "for i in 1 2 3; do dsktrans -itype raw -otype imd -format ibm1440 f$i.img f$i.imd &&"         \
    " dsktrans -itype raw -otype tele -format ibm1440 f$i.img f$i.td0 || exit 1; done >/dev/null 2>&1 && "

INSTANTIATE_TEST_SUITE_P(Formats, DskscanArchive,
                         testing::Values("zip -q box f1.img notes.txt f2.img f3.img && mv box.zip box",
                                         "7z a -bd box.7z f1.img notes.txt f2.img f3.img && mv box.7z box",
                                         "tar cJf box f1.img notes.txt f2.img f3.img",
                                         AS_CONTAINERS "zip -q box f1.imd notes.txt f2.td0 f3.imd && mv box.zip box",
                                         AS_CONTAINERS "7z a -bd box.7z f1.td0 notes.txt f2.imd f3.td0 && mv box.7z box",
                                         // entries compressed themselves
                                         AS_CONTAINERS "gzip f1.imd && xz -k f2.img && bzip2 f3.td0 &&"
                                         " tar cf box f1.imd.gz notes.txt f2.img.xz f3.td0.bz2",
                                         // a program before the zip, as a self-extracting one has
                                         AS_CONTAINERS "zip -q box.zip f1.imd notes.txt f2.img f3.td0 &&"
                                         " head -c 3000 /dev/urandom >box && cat box.zip >>box && zip -qA box"));

// A file compressed whole holds the one disk inside, of any kind.
class DskscanCompressed : public testing::TestWithParam<const char*> {};

TEST_P(DskscanCompressed, ReadsAsTheImageInside) {
    catalogue_dir cat;
    std::string dir = cat.disk("disks");
    make_floppies(dir);
    ASSERT_TRUE(shell("cd " + dir + " && " + AS_CONTAINERS + GetParam() + " >f2.packed")) << GetParam();
    EXPECT_EQ(cat.run("dskscan", "\n", drive_options({{"DSK_DRIVE_A", dir + "/f2.packed"}}, {"a"})).status, 0);
    auto expected = lists_one_by_one({dir + "/f2.img"});
    EXPECT_EQ(cat.master(), expected.first);
    EXPECT_EQ(cat.free(), expected.second);
}

INSTANTIATE_TEST_SUITE_P(Formats, DskscanCompressed,
                         testing::Values("gzip -c f2.img", "gzip -c f2.imd", "xz -c f2.td0", "zstd -qc f2.imd"));

TEST(DskscanArchiveList, AListLineThatNamesAnArchiveAddsItsDisksInPlace) {
    catalogue_dir cat;
    std::string dir = cat.disk("disks");
    make_floppies(dir);
    ASSERT_TRUE(shell("cd " + dir + " && zip -q two.zip f2.img notes.txt f3.img"));
    write_file(dir + "/all.m3u", "f1.img\ntwo.zip\n");
    run_result r = cat.run("dskscan", "\n\n\n\n\n\n\n", drive_options({{"DSK_DRIVE_A", dir + "/all.m3u"}}, {"a"}));
    std::size_t one = r.out.find("Label = DISK 001"), two = r.out.find("Label = DISK 002"),
                three = r.out.find("Label = DISK 003");
    ASSERT_NE(three, std::string::npos) << r.out;
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_EQ(cat.master(), lists_one_by_one({dir + "/f1.img", dir + "/f2.img", dir + "/f3.img"}).first);
}

// Damage: a zip cut short inside its second image, and a zip whose second
// image's data is overwritten.  Each gives a notice naming the archive,
// and the disks that can be read are catalogued.
TEST(DskscanArchiveDamage, TruncatedArchiveGivesANoticeAndEnds) {
    catalogue_dir cat;
    std::string dir = cat.disk("disks");
    make_floppies(dir);
    ASSERT_TRUE(shell("cd " + dir + " && zip -q box.zip f1.img f2.img f3.img && size=$(stat -c %s box.zip)"
                      " && truncate -s $((size / 2)) box.zip"));
    run_result r = cat.run("dskscan", "\n\n\n\n", drive_options({{"DSK_DRIVE_A", dir + "/box.zip"}}, {"a"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Label = DISK 001"), std::string::npos);
    EXPECT_EQ(r.out.find("Label = DISK 003"), std::string::npos);
    EXPECT_NE(r.err.find("Archive " + dir + "/box.zip"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Invalid drive chosen."), std::string::npos);
}

TEST(DskscanArchiveDamage, CorruptEntryGivesANoticeAndTheNextDisk) {
    catalogue_dir cat;
    std::string dir = cat.disk("disks");
    make_floppies(dir);
    // f2.img's data begins after its local header (30 bytes and the name).
    ASSERT_TRUE(shell("cd " + dir + " && zip -q box.zip f1.img f2.img f3.img"
                      " && at=$(grep -obUa 'f2[.]img' box.zip | head -1 | cut -d: -f1)"
                      " && head -c 400 /dev/urandom | dd of=box.zip bs=1 seek=$((at + 200)) conv=notrunc 2>/dev/null"));
    run_result r = cat.run("dskscan", "\n\n\n\n\n\n", drive_options({{"DSK_DRIVE_A", dir + "/box.zip"}}, {"a"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Label = DISK 001"), std::string::npos);
    EXPECT_EQ(r.out.find("Label = DISK 002"), std::string::npos);
    EXPECT_NE(r.out.find("Label = DISK 003"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("f2.img cannot be read"), std::string::npos) << r.err;
}

// libarchive is loaded (the dynamic linker tells, with LD_DEBUG) only when
// a drive holds a file that one of its readers may take: a run on any other
// disk does not pay for loading it and the libraries it rests on.
struct library_case {
    const char* name;
    const char* make;   // in the disks' directory, from the floppies there
    const char* drive;  // what DSK_DRIVE_A names there
    bool loaded;
};

class DskscanArchiveLibrary : public testing::TestWithParam<library_case> {};

TEST_P(DskscanArchiveLibrary, IsLoadedOnlyForACompressedFileOrAnArchive) {
    const library_case& c = GetParam();
    catalogue_dir cat;
    std::string dir = cat.disk("disks");
    make_floppies(dir);
    ASSERT_TRUE(shell(std::string("cd ") + dir + " && { " + c.make + "; } >/dev/null 2>&1")) << c.make;
    run_result r = cat.run("dskscan", "",
                           drive_options({{"DSK_DRIVE_A", dir + "/" + c.drive}, {"LD_DEBUG", "files"}},
                                         {"--all", "--free-numbers", "a"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(cat.master().find("FILE1"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("file=libarchive") != std::string::npos, c.loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, DskscanArchiveLibrary,
    testing::Values(library_case{"FloppyImage", "true", "f1.img", false},
                    library_case{"Directory", "mkdir tree && cd tree && mcopy -i ../f1.img ::FILE1.BIN .", "tree", false},
                    library_case{"ImageDisk", "dsktrans -itype raw -otype imd -format ibm1440 f1.img f1.imd", "f1.imd", false},
                    library_case{"ChangerList", "echo $PWD/f1.img >all.m3u", "all.m3u", false},
                    library_case{"Gzip", "gzip -k f1.img", "f1.img.gz", true},
                    library_case{"Tar", "tar cf box.tar f1.img", "box.tar", true},
                    library_case{"Zip", "zip -q box.zip f1.img", "box.zip", true},
                    library_case{"ZipAfterAProgram",
                                 "zip -q box.zip f1.img && head -c 3000 /dev/urandom >box && cat box.zip >>box && zip -qA box",
                                 "box", true}),
    [](const testing::TestParamInfo<library_case>& info) { return std::string(info.param.name); });

// Without libarchive a compressed image cannot be read, and DSKSCAN says why.
TEST(DskscanArchiveLibrary, ThatCannotBeLoadedIsNamed) {
    catalogue_dir cat;
    std::string dir = cat.disk("disks");
    make_floppies(dir);
    ASSERT_TRUE(shell("cd " + dir + " && gzip -k f1.img"));
    run_result r = run_with_faults(cat.lists(), "dskscan", "", "dlopen:*:2",
                                   drive_options({{"DSK_DRIVE_A", dir + "/f1.img.gz"}}, {"--all", "a"}));
    EXPECT_NE(r.err.find("Compressed images and archives cannot be read: libarchive.so"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(cat.master(), "");
}

}  // namespace

// The banner tells a compressed image's kind from the start of what it
// holds: a gzip file cut near its end still shows as an image there,
// since the cut is never reached, and only reading the disk finds it.
TEST(DskscanCompressed, BannerUnpacksOnlyTheStart) {
    catalogue_dir cat;
    std::string dir = cat.disk("disks");
    make_floppies(dir);
    ASSERT_TRUE(shell("cd " + dir + " && gzip -c f2.img >whole.gz && head -c $(($(stat -c %s whole.gz) - 40)) whole.gz >cut.gz"));
    run_result r = cat.run("dskscan", "\n", drive_options({{"DSK_DRIVE_A", dir + "/cut.gz"}}, {"a"}));
    const std::string shown = r.out + r.err;
    EXPECT_NE(shown.find("Drives: A: image " + dir + "/cut.gz"), std::string::npos) << shown;
    EXPECT_NE(r.err.find("Compressed image " + dir + "/cut.gz cannot be read"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Invalid drive chosen."), std::string::npos);
}
