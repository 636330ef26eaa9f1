// DSKSCAN on a host directory drive that cannot be read whole: a directory
// or an entry of the walk that cannot be read (opendir, readdir or stat
// failing) is a read error of the disk: neither list changes and the run
// ends with status 1.  An entry that vanishes during the walk is no error.
// A floppy archive that records sectors as unreadable is catalogued as it
// reads, with a notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "catalogue_dir.h"
#include "fat_images.h"
#include "fault_seam.h"
#include "imagedisk_patch.h"
#include "list_files.h"
#include "teledisk_pack.h"

using namespace dsktest;

namespace {

const std::string master_before = crlf("ALPHA.txt       1200 003/\nNOTES.txt          5 007/sub\n");
const std::string free_before = crlf("  354K 003 WORK\n  100K 007 \n");
const std::string read_error = "\tERROR reading disk in drive A: no update of DSKMAST.DSK.\n";

// Disk 007: a file in the root and one in a subdirectory.
std::string make_disk(const catalogue_dir& cat) {
    std::string disk = cat.disk("a");
    put_file(disk + "/README.TXT", "hello");
    put_file(disk + "/SUB/NOTES.TXT", "notes");
    return disk;
}

void expect_lists_as_they_were(const catalogue_dir& cat, const std::string& what) {
    dir_snapshot after = snapshot(cat.lists());
    EXPECT_EQ(after["DSKMAST.DSK"], master_before) << what;
    EXPECT_EQ(after["DSKFREE.DSK"], free_before) << what;
    EXPECT_FALSE(after.count("DSKMAST.BAK") || after.count("DSKFREE.BAK")) << what;
    EXPECT_EQ(after["DSKLOCK.$$$"], "") << what;
}

}  // namespace

TEST(DskscanReadErrors, AWalkThatCannotReadADirectoryOrEntryChangesNeitherList) {
    struct {
        const char* what;
        const char* rules;
        bool read_error;
    } cases[] = {
        {"every readdir fails (EIO)", "readdir:*:5", true},
        {"every opendir fails (EMFILE)", "opendir:*:24", true},
        {"every stat of an entry fails (EACCES)", "fstatat:*:13", true},
        {"the second stat fails (EIO)", "fstatat:2:5", true},
        // Entries that vanished while the walk ran: the disk holds no file.
        {"every entry vanishes (ENOENT)", "fstatat:*:2", false},
    };
    for (const auto& t : cases) {
        catalogue_dir cat(master_before, free_before);
        std::string disk = make_disk(cat);
        run_result r = run_with_faults(cat.lists(), "dskscan", "7\n", t.rules,
                                       drive_options({{"DSK_DRIVE_A", disk}}, {"a"}));
        if (t.read_error) {
            EXPECT_EQ(r.status, 1) << t.what << "\n" << r.err;
            EXPECT_NE(r.err.find(read_error), std::string::npos) << t.what << "\n" << r.err;
            EXPECT_EQ(r.out.find("deletions"), std::string::npos) << t.what;
            expect_lists_as_they_were(cat, t.what);
        } else {
            EXPECT_EQ(r.status, 0) << t.what << "\n" << r.err;
            EXPECT_NE(r.err.find("\tNo files this disk: no update of DSKMAST.DSK.\n"), std::string::npos) << r.err;
            EXPECT_EQ(cat.master(), master_before);
            EXPECT_NE(cat.free(), free_before);
        }
    }
}

TEST(DskscanReadErrors, ASubdirectoryWithoutPermissionKeepsTheDisksLines) {
    // The walk must be refused the directory, which root never is: run as
    // the ordinary user nobody where the test is root.
    const bool as_root = running_as_root();
    if (as_root && !shell("command -v setpriv >/dev/null")) GTEST_SKIP() << "setpriv is missing";
    catalogue_dir cat(master_before, free_before);
    std::string disk = make_disk(cat);
    if (as_root) {
        // nobody reaches the lists and the disk, and may write the lists.
        shell("chmod 755 '" + cat.scratch("") + "' && chmod 777 '" + cat.lists() + "' && chmod 666 '" +
              cat.lists() + "'/*");
    }
    ASSERT_EQ(chmod((disk + "/SUB").c_str(), 0), 0);
    std::vector<std::string> argv;
    if (as_root) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    argv.push_back(program_path("dskscan"));
    argv.push_back("a");
    run_options options = drive_options({{"DSK_DRIVE_A", disk}});
    options.cwd = cat.lists();
    options.input = "7\n";
    run_result r = run_command(argv, options);
    chmod((disk + "/SUB").c_str(), 0755);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.err.ends_with("Can't find a file or directory named \"A:\\sub\"\n" + read_error)) << r.err;
    expect_lists_as_they_were(cat, "chmod 000 SUB");
}

TEST(DskscanReadErrors, AFloppyArchiveWithUnreadableSectorsIsCataloguedWithANotice) {
    catalogue_dir cat;
    const std::string raw = cat.scratch("disk.img");
    ASSERT_TRUE(mtools("mkfs.fat -C " + raw + " 360 >/dev/null && printf 'hello\\n' >" + raw + ".h && mcopy -i " + raw +
                       " " + raw + ".h ::HELLO.TXT && dsktrans -itype raw -otype imd -format ibm360 " + raw + " " + raw +
                       ".imd >/dev/null 2>&1 && dsktrans -itype raw -otype tele -format ibm360 " + raw + " " + raw +
                       ".td0 >/dev/null 2>&1"));
    const std::string imd = read_file(raw + ".imd"), td = read_file(raw + ".td0");
    const std::size_t last = 719;  // a free sector: the files read the same
    struct {
        const char* what;
        std::string image;
        bool unreadable;
    } cases[] = {
        {"ImageDisk", imd, false},
        {"ImageDisk, a sector read with a data error", mark_data_error(imd, last), true},
        {"ImageDisk, a sector unavailable", mark_unavailable(imd, last), true},
        {"TeleDisk", td, false},
        {"TeleDisk, a sector read with a CRC error", mark_first_sector_crc_error(td), true},
    };
    const std::string notice = "\tThe disk in drive A: is an image with unreadable sectors: they read as the image stores them.\n";
    for (const auto& t : cases) {
        ASSERT_FALSE(t.image.empty()) << t.what;
        write_file(cat.file("DSKMAST.DSK"), "");
        write_file(cat.file("DSKFREE.DSK"), "");
        const std::string drive = cat.scratch("drive.img");
        write_file(drive, t.image);
        run_result r = cat.run("dskscan", "7\n", drive_options({{"DSK_DRIVE_A", drive}}, {"a"}));
        EXPECT_EQ(r.status, 0) << t.what << "\n" << r.err;
        EXPECT_EQ(r.err.find(notice) != std::string::npos, t.unreadable) << t.what << "\n" << r.err;
        EXPECT_EQ(cat.master(), crlf("HELLO.txt          6 007/\n")) << t.what;
    }
}

TEST(DskscanReadErrors, AnImageWhoseLengthCannotBeToldCannotBeRead) {
    // fstat failing (EIO): the image is not taken for one without a FAT.
    catalogue_dir cat;
    const std::string image = cat.scratch("disk.img");
    ASSERT_TRUE(mtools("mkfs.fat -C " + image + " 360 >/dev/null"));
    run_result r = run_with_faults(cat.lists(), "dskscan", "", "fstat:*:5", drive_options({{"DSK_DRIVE_A", image}}));
    EXPECT_NE(r.err.find("\tDrives: A: cannot be read: input/output error: " + image + "\n"), std::string::npos) << r.err;
}

TEST(DskscanReadErrors, EveryFailedReadOfAnImageChangesNeitherList) {
    // Each read of the image in turn fails (EIO), and each look at what the
    // drive's path names (stat), as when the drive goes away in the middle
    // of a walk: the run either says that
    // the disk cannot be read and changes neither list, with status 1, or
    // (where the failed read was one of telling the image's kind, which is
    // read again when the disk is opened) catalogues it exactly as a run
    // without faults does.  Never a free space of 0K, a disk without files,
    // "Invalid drive chosen." or a question for the number because the
    // label could not be read.  Then every read failing: the banner says
    // why the drive cannot be read, and so does the run.
    catalogue_dir scratch;
    const std::string raw = scratch.scratch("disk.img");
    ASSERT_TRUE(mtools("mkfs.fat -C -n 'DISK 007' " + raw + " 360 >/dev/null && printf 'hello\\n' >" + raw +
                       ".h && mmd -i " + raw + " ::SUB ::ZZZ && mcopy -i " + raw + " " + raw + ".h ::HELLO.TXT && mcopy -i " +
                       raw + " " + raw + ".h ::SUB/NOTES.TXT && mcopy -i " + raw + " " + raw + ".h ::ZZZ/LAST.TXT" +
                       " && dsktrans -itype raw -otype imd -format ibm360 " + raw + " " + raw + ".imd >/dev/null 2>&1"));
    auto expect_refused = [](const catalogue_dir& cat, const run_result& r, const std::string& what) {
        EXPECT_EQ(r.status, 1) << what << "\n" << r.err;
        EXPECT_NE(r.err.find(read_error), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(r.err.find("Invalid drive chosen."), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(r.err.find("No DOS-2 Volume Label found"), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(r.out.find("Enter [optional"), std::string::npos) << what << "\n" << r.out;
        EXPECT_EQ(cat.master(), master_before) << what;
        EXPECT_EQ(cat.free(), free_before) << what;
    };
    for (const std::string& image : {raw, raw + ".imd"}) {
        catalogue_dir clean(master_before, free_before);
        const run_options drive = drive_options({{"DSK_DRIVE_A", image}}, {"a"});
        ASSERT_EQ(run_with_faults(clean.lists(), "dskscan", "\n", "", drive).status, 0);
        for (const std::string call : {"pread", "stat"}) {
            int calls = 0, refused = 0;
            for (int n = 1;; ++n) {
                catalogue_dir cat(master_before, free_before);
                run_result r = run_with_faults(cat.lists(), "dskscan", "\n", call + ":" + std::to_string(n) + ":exit", drive);
                if (r.status != seam_exit_status) break;
                calls = n;
            }
            ASSERT_GT(calls, 0) << image << " " << call;
            for (int n = 1; n <= calls; ++n) {
                const std::string what = image + ", " + call + " " + std::to_string(n);
                catalogue_dir cat(master_before, free_before);
                run_result r = run_with_faults(cat.lists(), "dskscan", "\n", call + ":" + std::to_string(n) + ":5", drive);
                if (r.status == 0) {
                    EXPECT_EQ(cat.master(), clean.master()) << what;
                    EXPECT_EQ(cat.free(), clean.free()) << what;
                    continue;
                }
                ++refused;
                expect_refused(cat, r, what);
            }
            // The FAT, the root and the walk are read once the disk is open.
            if (image == raw) {
                EXPECT_GT(refused, 5) << image << " " << call;
            }
        }

        catalogue_dir cat(master_before, free_before);
        run_result r = run_with_faults(cat.lists(), "dskscan", "\n", "pread:*:5", drive);
        EXPECT_NE(r.err.find("\tDrives: A: cannot be read: input/output error: " + image + "\n"), std::string::npos)
            << r.err;
        expect_refused(cat, r, image + ", every read");
    }
}
