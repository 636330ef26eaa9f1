// DSKCHECK --fix as a user runs it: damaged lists rewritten so that a
// second DSKCHECK finds nothing, every line that no program can read or
// place in DSKMAST.REJ / DSKFREE.REJ, byte for byte; a kill at any call of
// the rewrite leaves both lists old or both new; and another writer of
// the catalogue is waited for.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "catalogue_dir.h"
#include "fault_seam.h"
#include "list_files.h"
#include "scratch.h"
#include "sound_catalogue.h"
#include "text_diff.h"

using namespace dsktest;

namespace {

using namespace sound;

std::string master_line(int n, int disk) {
    char line[64];
    std::snprintf(line, sizeof line, "F%07d.dat %7d %03d/dir\\sub%d", n, n % 9999, disk, n % 7);
    return line;
}

run_options fix_options() {
    run_options options;
    options.args = {"--fix"};
    return options;
}

const std::string sound_master = list({m1, m2, m3, m4}), sound_free = list({f1, f2});

// Runs --fix, then the check again, which must find nothing.
run_result fix_then_check(const catalogue_dir& cat, const std::string& what) {
    run_result fixed = cat.run("dskcheck", "", fix_options());
    run_result again = cat.run("dskcheck", "");
    EXPECT_EQ(again.status, 0) << what << "\n" << again.out;
    EXPECT_EQ(again.out, "") << what;
    return fixed;
}

struct damaged {
    const char* what;
    std::string master, free;
    std::string master_after, free_after;
    std::string master_rej, free_rej;  // what DSKMAST.REJ and DSKFREE.REJ hold after
    std::vector<std::pair<std::string, std::string>> before = {};  // files already there
    const char* free_rej_name = "DSKFREE.REJ";
    int status = 1;
};

TEST(DskcheckFix, DamagedListsComeBackSoundAndEveryLineTakenOutIsKept) {
    const std::string zap = "ZAP.com            1 003/", big = "X.com              1 005/";
    std::vector<std::string> equal_free;  // forty disks of equal free space, the latest last
    for (int d = 40; d >= 1; --d) equal_free.push_back("   50K " + std::string(d < 10 ? "00" : "0") + std::to_string(d) + " ");
    std::vector<std::string> equal_before = equal_free;
    equal_before.insert(equal_before.begin(), "   90K 041 ");  // out of order before them
    std::vector<std::string> equal_after = equal_free;
    equal_after.push_back("   90K 041 ");
    const std::string sm = sound_master, sf = sound_free;
    const damaged cases[] = {
        {"a line of garbage", list({m1, "garbage", m2, m3, m4}), sf, sm, sf, "garbage\r\n", ""},
        {"a short line", list({m1, m2.substr(0, 24), m3, m4}), sf, list({m1, m3, m4}), sf, m2.substr(0, 24) + "\r\n",
         ""},
        {"an empty line", list({m1, m2, "", m3, m4}), sf, sm, sf, "\r\n", ""},
        {"hello in the free list", sm, list({f1, "hello", f2}), sm, sf, "", "hello\r\n"},
        {"lines out of order", list({m4, m3, m1, m2}), list({f2, f1}), sm, sf, "", ""},
        {"bare line feeds, out of order", list({m3, m1, m2, m4}, "\n"), list({f2, f1}, "\n"), sm, sf, "", ""},
        {"repeated lines, next to each other and not", list({m1, m2, m2, m3, m2, m4, m1}), list({f1, f1, f2}), sm,
         sf, "", ""},
        {"a disk twice in the free list", sm, list({f1, f2, "  300K 002 SPARE"}), sm, sf, "", "  300K 002 SPARE\r\n"},
        {"a disk in the master list only", list({m1, m2, m3, m4, zap}), sf, sm, sf, zap + "\r\n", ""},
        // A disk catalogued without files: nothing to mend.
        {"a disk in the free list only stays", sm, list({f1, f2, "  500K 009 "}), sm, list({f1, f2, "  500K 009 "}),
         "", "", {}, "DSKFREE.REJ", 0},
        // Its master lines then belong to no disk of the catalogue.
        {"a free line out of its format takes its disk's master lines along", sm, list({f1, "  200K 001 work"}),
         list({m3, m4}), list({f1}), list({m1, m2}), "  200K 001 work\r\n"},
        {"a byte order mark", "\xEF\xBB\xBF" + sm, "\xEF\xBB\xBF" + sf, sm, sf, "", ""},
        {"Ctrl-Zs in the middle, inside a line and at the end",
         list({m1, m2 + "\x1a" + "tail"}) + "\x1a" + list({m3}) + "\x1a\x1a" + list({m4}) + "\x1a", sf, sm, sf,
         "tail\r\n", ""},
        {"free space in larger units sorts by amount", list({m1, m2, m3, m4, big}), list({"  100M 005 BIG", f2, f1}),
         list({m1, m2, m3, m4, big}), list({f1, f2, "  100M 005 BIG"}), "", ""},
        {"lines of equal free space keep their order", "", list(equal_before), "", list(equal_after), "", ""},
        {"every field wrong: all of both lists goes",
         list({"autoexec.bat     128 001/", "COMMAND.com    025307 01/", "COMMAND.com    25307 001/DOS",
               "COMMAND.com\t   25307 001/"}),
         list({"  10xK 001 ", "  100K0001 ", " 0100K 001 "}), "", "",
         list({"autoexec.bat     128 001/", "COMMAND.com    025307 01/", "COMMAND.com    25307 001/DOS",
               "COMMAND.com\t   25307 001/"}),
         list({"  10xK 001 ", "  100K0001 ", " 0100K 001 "})},
        {"a .REJ file already there is added to, in any case of its name", list({m1, "garbage", m2, m3, m4}),
         list({f1, "hello", f2}), sm, sf, "earlier\r\ngarbage\r\n", "from before\r\nhello\r\n",
         {{"DSKMAST.REJ", "earlier\r\n"}, {"dskfree.rej", "from before\r\n"}}, "dskfree.rej"},
    };
    for (const auto& c : cases) {
        catalogue_dir cat(c.master, c.free);
        for (const auto& [name, content] : c.before) write_file(cat.file(name), content);
        run_result r = fix_then_check(cat, c.what);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_SAME_TEXT(cat.master(), c.master_after) << c.what;
        EXPECT_SAME_TEXT(cat.free(), c.free_after) << c.what;
        EXPECT_EQ(read_file(cat.file("DSKMAST.REJ")), c.master_rej) << c.what;
        EXPECT_EQ(read_file(cat.file(c.free_rej_name)), c.free_rej) << c.what;
        // A .REJ file is made only for lines taken out.
        EXPECT_EQ(exists(cat.file("DSKMAST.REJ")), !c.master_rej.empty()) << c.what;
        EXPECT_EQ(exists(cat.file(c.free_rej_name)), !c.free_rej.empty()) << c.what;
        EXPECT_FALSE(exists(cat.file("DSKMAST.$$$")) || exists(cat.file("DSKFREE.$$$"))) << c.what;
    }
}

TEST(DskcheckFix, SaysWhatItFoundAndWhatItChangedAndLeavesASoundListAsItIs) {
    // Only the free list is damaged: the master list is not rewritten.
    catalogue_dir cat(sound_master, list({f2, f1, f1, "hello"}));
    run_result r = cat.run("dskcheck", "", fix_options());
    EXPECT_EQ(r.status, 1);
    EXPECT_SAME_TEXT(r.out,
                     "DSKFREE.DSK line 2: out of order: less free space than line 1\n"
                     "DSKFREE.DSK line 3: disk 002 again, first on line 2\n"
                     "DSKFREE.DSK line 4: not a free line: shorter than 11 characters\n"
                     "DSKFREE.DSK rewritten: 2 lines kept, 1 moved to DSKFREE.REJ, 1 repeat dropped.\n");
    EXPECT_EQ(read_file(cat.file("DSKFREE.BAK")), list({f2, f1, f1, "hello"}));
    EXPECT_FALSE(exists(cat.file("DSKMAST.BAK")));

    // A sound catalogue: nothing said, nothing changed.
    catalogue_dir untouched(sound_master, sound_free);
    r = untouched.run("dskcheck", "", fix_options());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    dir_snapshot files = snapshot(untouched.lists());
    files.erase("DSKLOCK.$$$");
    EXPECT_EQ(files, (dir_snapshot{{"DSKMAST.DSK", sound_master}, {"DSKFREE.DSK", sound_free}}));
}

// Large lists go through sorted runs in temporary files: the result is
// the sorted lines, each once.
TEST(DskcheckFix, ALargeListOutOfOrderIsSortedAndALargeListInOrderStaysWhole) {
    std::vector<std::string> lines;
    for (int i = 0; i < 300000; ++i) lines.push_back(master_line(i, 1 + i % 5));
    std::vector<std::string> sorted = lines;
    std::sort(sorted.begin(), sorted.end());
    const std::string free = list({"  100K 001 ", "  100K 002 ", "  100K 003 ", "  100K 004 ", "  100K 005 "});

    std::vector<std::string> shuffled = lines;
    shuffled.insert(shuffled.end(), lines.begin(), lines.begin() + 1000);  // a thousand repeats
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(19));
    // In order but for its last line, which goes first.
    std::vector<std::string> last_out = sorted;
    std::rotate(last_out.begin(), last_out.end() - 1, last_out.end());
    last_out.insert(last_out.end() - 1, last_out.back());  // and one repeat there
    for (const auto* input : {&shuffled, &last_out}) {
        catalogue_dir cat(list(*input), free);
        run_result r = fix_then_check(cat, "a large list");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(cat.master() == list(sorted)) << "the master list is not the sorted lines";
        EXPECT_TRUE(read_file(cat.file("DSKMAST.BAK")) == list(*input));
        EXPECT_FALSE(exists(cat.file("DSKMAST.REJ")));
    }
}

// Each call of the rewrite in turn ends the process there (as a crash
// would), or fails with EIO.
TEST(DskcheckFix, AKillOrAFailureAtAnyCallLeavesBothListsOldOrBothNew) {
    const std::string master_before = list({m3, "garbage", m1, m2, m2, m4, "ZAP.com            1 003/"});
    const std::string free_before = list({f2, "hello", f1, "  500K 009 "});
    const std::string master_new = sound_master, free_new = list({f1, f2, "  500K 009 "});
    const std::string master_rej = list({"garbage", "ZAP.com            1 003/"}), free_rej = "hello\r\n";
    // The kills first: the first call that no kill ends is one past the
    // last call of the run; then each of those calls fails in turn.
    int calls = 0;
    for (const char* action : {"exit", "5"}) {
        for (int n = 1; action == std::string("exit") ? calls == 0 && n < 400 : n < calls; ++n) {
            const std::string what = std::string(action) + " at call " + std::to_string(n);
            catalogue_dir cat(master_before, free_before);
            run_result r = run_with_faults(cat.lists(), "dskcheck", "",
                                           "rewrite:" + std::to_string(n) + ":" + action, fix_options());
            if (action == std::string("exit") && r.status != seam_exit_status) {
                EXPECT_EQ(r.status, 1) << what << "\n" << r.err;
                calls = n;
            }
            // A failure is said, and gives status 2, unless the lists have
            // their new content all the same.
            if (r.status != seam_exit_status) {
                EXPECT_TRUE(r.status == 1 || (r.status == 2 && !r.err.empty())) << what << "\n" << r.err;
            }
            // The next writer finishes a commit that stands.
            ASSERT_EQ(cat.run("dskdrop", "999\n").status, 0) << what;
            const bool old_lists = cat.master() == master_before && cat.free() == free_before;
            const bool new_lists = cat.master() == master_new && cat.free() == free_new;
            EXPECT_TRUE(old_lists || new_lists) << what << "\n" << cat.master() << cat.free();
            EXPECT_TRUE(new_lists || r.status != 1) << what << ": status 1, but the lists are old";
            // The lines taken out are kept before either list changes.
            if (new_lists) {
                EXPECT_EQ(read_file(cat.file("DSKMAST.REJ")), master_rej) << what;
                EXPECT_EQ(read_file(cat.file("DSKFREE.REJ")), free_rej) << what;
            }
            // And a fix run again mends the catalogue.
            fix_then_check(cat, what);
            EXPECT_EQ(cat.master(), master_new) << what;
            EXPECT_EQ(cat.free(), free_new) << what;
            EXPECT_NE(read_file(cat.file("DSKMAST.REJ")).find(master_rej), std::string::npos) << what;
        }
    }
    EXPECT_GT(calls, 10);
}

// Started with standard output or the error stream closed, the fix must
// not open a file of the catalogue on its descriptor: its report would go
// into that file.
TEST(DskcheckFix, ClosedStandardStreamsReachNoFileOfTheCatalogue) {
    for (const char* closed : {">&-", "2>&-"}) {
        catalogue_dir cat(list({m2, m1, "garbage", m3, m4}), list({f2, f1}));
        run_options options;
        options.cwd = cat.lists();
        run_result r = run_command({"sh", "-c", std::string("exec \"$0\" --fix ") + closed, program_path("dskcheck")},
                                   options);
        EXPECT_EQ(r.status, 1) << closed << "\n" << r.err;
        EXPECT_EQ(cat.master(), sound_master) << closed;
        EXPECT_EQ(cat.free(), sound_free) << closed;
        EXPECT_EQ(read_file(cat.file("DSKMAST.REJ")), "garbage\r\n") << closed;
        EXPECT_EQ(read_file(cat.file("DSKLOCK.$$$")), "") << closed;
    }
}

// The lists are read once the lock is taken: what another writer did
// meanwhile is what the fix mends.
TEST(DskcheckFix, WaitsForAnotherWriterOfTheCatalogue) {
    catalogue_dir cat(list({m2, m1, m3, m4}), sound_free);
    write_file(cat.file("DSKLOCK.$$$"), "");
    int held = ::open(cat.file("DSKLOCK.$$$").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    run_options options = fix_options();
    options.cwd = cat.lists();
    options.terminal = true;
    interactive_program fix("dskcheck", options);
    EXPECT_TRUE(fix.wait_for("Waiting for another program to finish with the catalogue.")) << fix.out();
    usleep(200 * 1000);
    EXPECT_FALSE(exists(cat.file("DSKMAST.BAK")));
    // The other writer puts a new master list in place.
    const std::string added = "ZZZ.com            1 002/";
    write_file(cat.file("DSKMAST.NEW"), list({m4, m1, m2, m3, added}));
    ASSERT_EQ(std::rename(cat.file("DSKMAST.NEW").c_str(), cat.file("DSKMAST.DSK").c_str()), 0);
    ::close(held);
    run_result r = fix.finish();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(cat.master(), list({m1, m2, m3, m4, added}));
}

TEST(DskcheckFix, AListThatCannotBeReadOrARejectFileThatCannotBeWrittenChangesNothing) {
    for (const char* gone : {"DSKMAST.DSK", "DSKFREE.DSK"}) {
        catalogue_dir cat(list({m1}), list({f2}));
        std::remove(cat.file(gone).c_str());
        run_result r = cat.run("dskcheck", "", fix_options());
        EXPECT_EQ(r.status, 2) << gone;
        EXPECT_EQ(r.err, std::string("dskcheck: Can't open ") + gone + "\n");
        EXPECT_FALSE(exists(cat.file("DSKLOCK.$$$"))) << gone;
    }
    // A .REJ file without write permission, or one that is no file (a FIFO
    // would hold the program for ever), is not written, so nothing is
    // taken out of the list.
    for (const char* reject : {"read-only", "fifo"}) {
        catalogue_dir cat(list({m1, "garbage", m2, m3, m4}), sound_free);
        if (std::string(reject) == "fifo") {
            ASSERT_EQ(::mkfifo(cat.file("DSKMAST.REJ").c_str(), 0666), 0);
        } else {
            write_file(cat.file("DSKMAST.REJ"), "earlier\r\n");
            ASSERT_EQ(::chmod(cat.file("DSKMAST.REJ").c_str(), 0444), 0);
        }
        const dir_snapshot before = snapshot(cat.lists());
        run_result r = cat.run("dskcheck", "", fix_options());
        EXPECT_EQ(r.status, 2) << reject;
        EXPECT_EQ(r.err, "dskcheck: ERROR writing DSKMAST.REJ\n") << reject;
        dir_snapshot after = snapshot(cat.lists());
        after.erase("DSKLOCK.$$$");
        after.erase("DSKMAST.$$$");
        after.erase("DSKFREE.$$$");
        EXPECT_EQ(after, before) << reject;
    }
}

}  // namespace
