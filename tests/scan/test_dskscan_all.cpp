// DSKSCAN --all: every disk of a drive in one run, without the next-drive
// prompt.  The lists it leaves are those of cataloguing the same disks one
// at a time by the dialogue, in the same order and with the same numbers;
// free numbers fill the lowest holes, a number is never given twice in a
// run, and Ctrl-C or the end of input commits the disks already read.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_dir.h"
#include "fat_images.h"
#include "fault_seam.h"

using namespace dsktest;

namespace {

const std::string number_prompt = "\nEnter [optional 1-word 'label'], + disk number of up to 3 digits: ";
const std::string master_before = crlf("OLD.txt            5 002/\nSTAYS.txt          5 050/\n");
const std::string free_before = crlf("  100K 002 OLD\n  200K 050 STAYS\n");

// Floppy images in `dir`, all with the same files (so the same free space,
// which shows the order of the free list): raw ones with a label or none,
// and an ImageDisk and a TeleDisk file made from raw ones.
void make_raw(const std::string& dir, const std::string& name, const std::string& label) {
    ASSERT_TRUE(mtools("cd " + dir + " && mkfs.fat -C " + name + " 1440 >/dev/null" +
                       (label.empty() ? "" : " && mlabel -i " + name + " '::" + label + "'") +
                       " && printf 'hello' >data && mcopy -i " + name + " data ::FILE.BIN && mmd -i " + name +
                       " ::SUB && mcopy -i " + name + " data ::SUB/INNER.DAT"))
        << name;
}

void make_shelf(const std::string& dir) {
    make_raw(dir, "r1.img", "DISK 001");
    make_raw(dir, "raw2.img", "DISK 002");
    make_raw(dir, "raw3.img", "DISK 003");
    make_raw(dir, "u.img", "");
    ASSERT_TRUE(shell("cd " + dir +
                      " && dsktrans -itype raw -otype imd -format ibm1440 raw2.img d2.imd >/dev/null 2>&1"
                      " && dsktrans -itype raw -otype tele -format ibm1440 raw3.img d3.td0 >/dev/null 2>&1"
                      " && mkdir -p cd/DOCS && printf 'on cd' >cd/DOCS/README.TXT"
                      " && genisoimage -quiet -V 'CDROM 004' -o cd4.iso cd && echo notes >notes.txt"));
}

// One disk catalogued by the dialogue: the image alone in drive A, the
// replies for it, and the end of input at the next-drive prompt.
struct one_disk {
    std::string image, replies;
};

std::pair<std::string, std::string> one_at_a_time(const std::vector<one_disk>& disks, const std::string& master,
                                                  const std::string& free) {
    catalogue_dir cat(master, free);
    for (const one_disk& d : disks)
        EXPECT_EQ(cat.run("dskscan", d.replies, drive_options({{"DSK_DRIVE_A", d.image}}, {"a"})).status, 0)
            << d.image;
    return {cat.master(), cat.free()};
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string last_line(const std::string& text) {
    std::size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
    std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

}  // namespace

TEST(DskscanAll, ChangerRunsLeaveTheListsOfTheDialogue) {
    catalogue_dir shelf;
    const std::string dir = shelf.disk("shelf");
    make_shelf(dir);
    write_file(dir + "/all.m3u", "r1.img\nmissing.img\nd2.imd\nnotes.txt\nu.img\nd3.td0\ncd4.iso\n");
    ASSERT_TRUE(shell("cd " + dir + " && zip -q box.zip r1.img notes.txt d2.imd d3.td0 && zip -q none.zip notes.txt"));
    struct {
        const char* drive;
        const char* replies;  // for the disks without a number
        std::vector<one_disk> dialogue;
        int status;
        const char* summary;
    } cases[] = {
        {"all.m3u", "9\n",
         {{dir + "/r1.img", "\n"}, {dir + "/d2.imd", "\n"}, {dir + "/u.img", "9\n"}, {dir + "/d3.td0", "\n"},
          {dir + "/cd4.iso", "\n"}},
         0, "5 disks catalogued, 2 skipped; DSKMAST.DSK now has 10 entries.\n"},
        {"box.zip", "", {{dir + "/r1.img", "\n"}, {dir + "/d2.imd", "\n"}, {dir + "/d3.td0", "\n"}}, 0,
         "3 disks catalogued, 0 skipped; DSKMAST.DSK now has 7 entries.\n"},
        {"none.zip", "", {}, 1, nullptr},
        // Any other drive holds one disk.
        {"d2.imd", "", {{dir + "/d2.imd", "\n"}}, 0, "1 disk catalogued, 0 skipped; DSKMAST.DSK now has 3 entries.\n"},
    };
    // A disk of the list before with as much free space as the floppies:
    // each new line goes after it, and after those read before it.
    char same[40];
    std::snprintf(same, sizeof same, "%5lluK 060 SAME\r\n",
                  static_cast<unsigned long long>(view_with_mtools(dir + "/r1.img").free_bytes / 1024));
    const std::string free_list = free_before + same;
    for (const auto& c : cases) {
        catalogue_dir cat(master_before, free_list);
        run_result r = cat.run("dskscan", c.replies, drive_options({{"DSK_DRIVE_A", dir + "/" + c.drive}}, {"--all", "a"}));
        EXPECT_EQ(r.status, c.status) << c.drive << r.err;
        auto expected = one_at_a_time(c.dialogue, master_before, free_list);
        EXPECT_EQ(cat.master(), expected.first) << c.drive;
        EXPECT_EQ(cat.free(), expected.second) << c.drive;
        // One result line a disk, then the summary; no VERIFY question.
        EXPECT_EQ(count(r.out, ": disk "), c.dialogue.size()) << r.out;
        EXPECT_EQ(r.out.find("VERIFY"), std::string::npos) << r.out;
        if (c.summary) {
            EXPECT_EQ(last_line(r.out), c.summary) << r.out;
        }
    }
}

TEST(DskscanAll, NoDiskInTheDriveChangesNothing) {
    catalogue_dir cat(master_before, free_before);
    std::string dir = cat.disk("shelf");
    write_file(dir + "/notes.txt", "notes\n");
    ASSERT_TRUE(shell("cd " + dir + " && zip -q none.zip notes.txt"));
    run_result r = cat.run("dskscan", "", drive_options({{"DSK_DRIVE_A", dir + "/none.zip"}}, {"-a", "a"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No disk in drive A: the archive " + dir + "/none.zip holds no disk that can be read."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(cat.master(), master_before);
    EXPECT_FALSE(exists(cat.file("DSKLOCK.$$$")));
}

TEST(DskscanAll, ResultLinesNameTheImageNumberLabelFilesAndFreeSpace) {
    catalogue_dir cat;
    std::string dir = cat.disk("shelf");
    make_raw(dir, "r1.img", "DISK 001");
    make_raw(dir, "u.img", "");
    ASSERT_TRUE(mtools("cd " + dir + " && mdel -i u.img ::SUB/INNER.DAT"));
    write_file(dir + "/two.m3u", "r1.img\nu.img\n");
    run_result r = cat.run("dskscan", "", drive_options({{"DSK_DRIVE_A", dir + "/two.m3u"}}, {"-a", "--free-numbers", "a"}));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string free1 = std::to_string(view_with_mtools(dir + "/r1.img").free_bytes / 1024);
    const std::string free2 = std::to_string(view_with_mtools(dir + "/u.img").free_bytes / 1024);
    EXPECT_EQ(r.out, "A: " + dir + "/r1.img: disk 001 DISK, 2 files, " + free1 + "K free\n" +
                         "A: " + dir + "/u.img: disk 000, 1 file, " + free2 + "K free, a free number\n" +
                         "2 disks catalogued, 0 skipped; DSKMAST.DSK now has 3 entries.\n");
    EXPECT_EQ(r.err.find("Volume Label"), std::string::npos) << r.err;
}

TEST(DskscanAll, FreeNumbersFillTheLowestHoles) {
    const std::string master = crlf("A.txt              1 000/\nA.txt              1 001/\nA.txt              1 003/\n");
    const std::string free = crlf("    1K 000 \n    1K 001 \n    1K 003 \n");
    catalogue_dir cat(master, free);
    std::string dir = cat.disk("shelf");
    make_raw(dir, "u1.img", "");
    make_raw(dir, "l5.img", "DISK 005");
    make_raw(dir, "u2.img", "");
    make_raw(dir, "l2.img", "DISK 002");  // 002 is given to u1 by then
    write_file(dir + "/all.m3u", "u1.img\nl5.img\nu2.img\nl2.img\n");
    run_result r = cat.run("dskscan", "", drive_options({{"DSK_DRIVE_A", dir + "/all.m3u"}}, {"--all", "--free-numbers", "a"}));
    EXPECT_EQ(r.status, 0) << r.err;
    auto expected = one_at_a_time(
        {{dir + "/u1.img", "2\n"}, {dir + "/l5.img", "\n"}, {dir + "/u2.img", "4\n"}, {dir + "/l2.img", "n\n6\n"}}, master,
        free);
    EXPECT_EQ(cat.master(), expected.first);
    EXPECT_EQ(cat.free(), expected.second);
    EXPECT_EQ(count(r.out, ", a free number\n"), 3u) << r.out;
    EXPECT_NE(r.err.find("Disk number 002 of " + dir + "/l2.img was given to " + dir + "/u1.img earlier in this run"),
              std::string::npos)
        << r.err;
}

TEST(DskscanAll, TwoImagesLabelledWithOneNumberGetTwoNumbers) {
    catalogue_dir shelf;
    std::string dir = shelf.disk("shelf");
    make_raw(dir, "a.img", "DISK 007");
    make_raw(dir, "b.img", "DISK 007");
    write_file(dir + "/all.m3u", "a.img\nb.img\n");
    struct {
        std::vector<std::string> args;
        const char* replies;  // a number given before is refused, and asked again
        const char* b_typed;  // what the dialogue types for b: VERIFY refused, a number
    } cases[] = {{{"-a", "a"}, "7\n8\n", "n\n8\n"}, {{"-a", "--free-numbers", "a"}, "", "n\n0\n"}};
    for (const auto& c : cases) {
        catalogue_dir cat;
        run_result r = cat.run("dskscan", c.replies, drive_options({{"DSK_DRIVE_A", dir + "/all.m3u"}}, c.args));
        EXPECT_EQ(r.status, 0) << r.err;
        auto expected = one_at_a_time({{dir + "/a.img", "\n"}, {dir + "/b.img", c.b_typed}}, "", "");
        EXPECT_EQ(cat.master(), expected.first) << c.replies;
        EXPECT_EQ(cat.free(), expected.second) << c.replies;
        EXPECT_NE(r.err.find("Disk number 007 of " + dir + "/b.img was given to " + dir +
                             "/a.img earlier in this run: taken as a disk without a number."),
                  std::string::npos)
            << r.err;
    }
}

// The end of input and Ctrl-C at the number prompt, and Ctrl-C while a
// disk is walked: the disks read so far are committed.
TEST(DskscanAll, EndOfInputAndCtrlCCommitTheDisksRead) {
    catalogue_dir shelf;
    std::string dir = shelf.disk("shelf");
    make_raw(dir, "r1.img", "DISK 001");
    make_raw(dir, "r2.img", "DISK 002");
    make_raw(dir, "u.img", "");
    make_raw(dir, "r3.img", "DISK 003");
    write_file(dir + "/all.m3u", "r1.img\nr2.img\nu.img\nr3.img\n");
    auto read_two = one_at_a_time({{dir + "/r1.img", "\n"}, {dir + "/r2.img", "\n"}}, master_before, free_before);
    const run_options options = drive_options({{"DSK_DRIVE_A", dir + "/all.m3u"}}, {"--all", "a"});

    catalogue_dir ended(master_before, free_before);
    run_result r = ended.run("dskscan", "", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ended.master(), read_two.first);
    EXPECT_EQ(ended.free(), read_two.second);
    EXPECT_TRUE(r.out.ends_with(number_prompt + "\n2 disks catalogued, 0 skipped; DSKMAST.DSK now has 5 entries.\n"))
        << r.out;

    catalogue_dir stopped(master_before, free_before);
    run_options at_prompt = options;
    at_prompt.cwd = stopped.lists();
    interactive_program scan("dskscan", at_prompt);
    ASSERT_TRUE(scan.wait_for(number_prompt)) << scan.out();
    scan.send_signal(SIGINT);
    r = scan.finish(60, false);
    EXPECT_EQ(r.status, 128 + SIGINT);
    EXPECT_EQ(stopped.master(), read_two.first);
    EXPECT_EQ(stopped.free(), read_two.second);
}

// Ctrl-C that falls inside a commit (one after every disk here): the
// commit is finished, and the run ends with the interrupt's status.
TEST(DskscanAll, CtrlCDuringACommitFinishesItAndEnds) {
    catalogue_dir cat(master_before, free_before);
    std::vector<one_disk> first;
    std::string list;
    for (int n = 1; n <= 3; ++n) {
        std::string disk = cat.disk("d" + std::to_string(n));
        put_file(disk + "/IDENT.SYS", "xxDisk 04" + std::to_string(n) + "$\r\n");
        put_file(disk + "/SUB/F.TXT", "file");
        list += disk + "\n";
        if (n == 1) first.push_back({disk, "\n"});
    }
    write_file(cat.scratch("all.m3u"), list);
    auto expected = one_at_a_time(first, master_before, free_before);
    run_options options = drive_options({{"DSK_DRIVE_A", cat.scratch("all.m3u")}, {"DSK_COMMIT_SECONDS", "0"}},
                                        {"--all", "a"});
    for (const char* rule : {"rewrite:1:sigint", "rewrite:9:sigint"}) {
        write_file(cat.file("DSKMAST.DSK"), master_before);
        write_file(cat.file("DSKFREE.DSK"), free_before);
        run_result r = run_with_faults(cat.lists(), "dskscan", "", rule, options);
        EXPECT_EQ(r.status, 128 + SIGINT) << rule << r.err;
        EXPECT_EQ(cat.master(), expected.first) << rule;
        // A host directory's free space changes as the tests write: the
        // free list holds the disk's line, with the label of the number.
        EXPECT_NE(cat.free().find(" 041 ISK\r\n"), std::string::npos) << cat.free();
        EXPECT_EQ(cat.free().find(" 042 "), std::string::npos) << cat.free();
        EXPECT_EQ(last_line(r.out), "1 disk catalogued, 0 skipped; DSKMAST.DSK now has 4 entries.\n") << rule;
    }
}

TEST(DskscanAll, ProgressLineOnlyOnATerminal) {
    catalogue_dir cat;
    std::string list;
    for (int n = 1; n <= 3; ++n) {
        std::string disk = cat.disk("d" + std::to_string(n));
        put_file(disk + "/IDENT.SYS", "xxDisk 00" + std::to_string(n) + "$\r\n");
        list += disk + "\n";
    }
    write_file(cat.scratch("all.m3u"), list);
    run_options options = drive_options({{"DSK_DRIVE_A", cat.scratch("all.m3u")}}, {"--all", "a"});
    run_result piped = cat.run("dskscan", "", options);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err.find("disk 1 of"), std::string::npos) << piped.err;
    EXPECT_EQ(piped.out.find("disk 1 of"), std::string::npos) << piped.out;
    options.terminal = true;
    run_result shown = cat.run("dskscan", "", options);
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.out.find("disk 3 of 3\r"), std::string::npos) << shown.out;
}

TEST(DskscanAll, FreeNumbersWithoutAllIsAUsageError) {
    catalogue_dir cat(master_before, free_before);
    run_result r = cat.run("dskscan", "", drive_options({}, {"--free-numbers", "a"}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dskscan: --free-numbers goes with --all\nTry 'dskscan --help' for more information.\n");
}
