// Every system call of a list's rewrite, one at a time, made to fail (EIO,
// and ENOSPC) or to end the process there (as a crash would), through the
// programs' twins with the fault seam.  After each: DSKMAST.DSK and
// DSKFREE.DSK each hold exactly their old or exactly their new content,
// and as a pair both old or both new, or else the lock file holds the
// record of the commit that the next writer finishes; after that next
// writer, both old or both new and no record; the program said only what
// the list programs say; a failure it went on after gives status 1 at the
// end; and the next run goes on as ever.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "catalogue_dir.h"
#include "fat_images.h"
#include "fault_seam.h"
#include "list_files.h"
#include "scratch.h"

using namespace dsktest;

namespace {

// One rewriting run: the program, its replies and drives, the lists before.
struct scenario {
    const char* what;
    const char* program;
    std::string input;
    std::string master, free;
    bool with_disk;  // DSKSCAN: a FAT image as drive A (its free space stays), named on the command line
};

std::string master_text() {
    std::string m;
    for (int i = 0; i < 300; ++i) {
        char name[24], line[80];
        std::snprintf(name, sizeof name, "F%05d.txt", i);
        std::snprintf(line, sizeof line, "%-12s %7d %03d/dir\r\n", name, i, 1 + i % 9);
        m += line;
    }
    return m;
}
std::string free_text() {
    std::string f;
    for (int d = 1; d <= 9; ++d) f += "  " + std::to_string(100 + d) + "K 00" + std::to_string(d) + " \r\n";
    return f;
}

// gtest names a case by this, never by its bytes.
void PrintTo(const scenario& s, std::ostream* out) { *out << s.what; }

const std::set<std::string> list_messages = {
    "Can't open DSKFREE.DSK", "Can't open DSKFREE.$$$", "ERROR writing DSKFREE.$$$", "ERROR reading DSKFREE.DSK",
    "Can't open DSKMAST.DSK", "Can't create DSKMAST.$$$ for output", "ERROR copying line to output file.",
    "Can't write to DSKMAST.$$$", "can't write to DSKMAST.$$$", "ERROR reading DSKMAST.DSK",
    "ERROR closing old DSKFREE.DSK", "ERROR closing DSKFREE.$$$", "ERROR renaming DSKFREE.DSK to .BAK",
    "ERROR renaming DSKFREE.$$$ to .DSK", "ERROR closing old DSKMAST.DSK", "ERROR closing DSKMAST.$$$",
    "ERROR renaming DSKMAST.DSK to .BAK", "ERROR renaming DSKMAST.$$$ to .DSK",
    "\tDSKFREE.DSK left as it was.", "\tDSKMAST.DSK left as it was.", "ERROR writing DSKLOCK.$$$",
};
// What the next writer says when it finds a commit record.
const std::set<std::string> recovery_notices = {
    "\tFinished a change of DSKFREE.DSK and DSKMAST.DSK that was cut short.",
    "\tFinished a change of DSKFREE.DSK that was cut short.",
};
// The messages that a replacement writes before the program goes on with
// a list left as it was.  A list that was only read and failed to close has
// lost nothing: its replacement goes on.
bool is_replace_message(const std::string& line) {
    return (line.starts_with("ERROR closing") && !line.starts_with("ERROR closing old")) ||
           line.starts_with("ERROR renaming");
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class RewriteSweep : public testing::TestWithParam<scenario> {
protected:
    void SetUp() override {
        disk_ = scratch_ / "disk.img";
        write_file(scratch_ / "README.TXT", "hello");
        ASSERT_TRUE(mtools("mkfs.fat -C " + disk_ + " 360 >/dev/null && mmd -i " + disk_ + " ::SUB && mcopy -i " +
                           disk_ + " " + scratch_ / "README.TXT" + " ::README.TXT && mcopy -i " + disk_ + " " + scratch_ / "README.TXT" + " ::SUB/NOTES.TXT"));
        lists_ = scratch_ / "lists";
        std::filesystem::create_directories(lists_);
    }
    void reset() {
        for (const auto& e : std::filesystem::directory_iterator(lists_)) std::filesystem::remove(e.path());
        write_file(lists_ + "/DSKMAST.DSK", GetParam().master);
        write_file(lists_ + "/DSKFREE.DSK", GetParam().free);
    }
    run_options options() const {
        if (!GetParam().with_disk) return {};
        return drive_options({{"DSK_DRIVE_A", disk_}}, {"a"});
    }
    run_result run(const std::string& rules) const {
        return run_with_faults(lists_, GetParam().program, GetParam().input, rules, options());
    }
    // After one faulty run: each list old or new, the pair both old or both
    // new unless a commit record stands; only list messages.
    void expect_whole(const run_result& r, const std::string& what) {
        const scenario& s = GetParam();
        std::string master = read_file(lists_ + "/DSKMAST.DSK"), free = read_file(lists_ + "/DSKFREE.DSK");
        ASSERT_TRUE(exists(lists_ + "/DSKMAST.DSK")) << what;
        ASSERT_TRUE(exists(lists_ + "/DSKFREE.DSK")) << what;
        EXPECT_TRUE(master == s.master || master == new_master_) << what << ": a master list neither old nor new";
        EXPECT_TRUE(free == s.free || free == new_free_) << what << ": a free list neither old nor new";
        // The free list is done first, and the master list only after it.
        if (master == new_master_ && r.status == seam_exit_status) {
            EXPECT_TRUE(free == new_free_) << what;
        }
        const bool mixed = (master == new_master_) != (free == new_free_);
        if (mixed) {
            EXPECT_NE(read_file(lists_ + "/DSKLOCK.$$$"), "") << what << ": a mixed pair and no commit record";
            EXPECT_NE(r.status, 0) << what;
        }
        for (const std::string& line : lines_of(r.err))
            EXPECT_TRUE(normal_err_.count(line) || list_messages.count(line)) << what << ": said " << line;
        saw_old_ += master == s.master;
        saw_new_ += master == new_master_;
        saw_mixed_ += mixed;
    }
    // The next writer (DSKDROP of a number that no list holds, so that it
    // changes nothing of its own) finds the record, if one stands, and
    // leaves both lists old or both new.
    void expect_next_writer_makes_pair_whole(const std::string& what, const std::string& rules = "") {
        const scenario& s = GetParam();
        const bool record = read_file(lists_ + "/DSKLOCK.$$$") != "";
        const bool was_new = read_file(lists_ + "/DSKMAST.DSK") == new_master_ &&
                             read_file(lists_ + "/DSKFREE.DSK") == new_free_;
        run_result r = run_with_faults(lists_, "dskdrop", "999\n", rules);
        if (!rules.empty() && r.status == seam_exit_status) return;  // ended again: the caller looks
        EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
        std::string master = read_file(lists_ + "/DSKMAST.DSK"), free = read_file(lists_ + "/DSKFREE.DSK");
        const bool both_old = master == s.master && free == s.free;
        const bool both_new = master == new_master_ && free == new_free_;
        EXPECT_TRUE(both_old || both_new) << what << ": the next writer left a mixed pair";
        if (was_new) {
            EXPECT_TRUE(both_new) << what;
        }
        EXPECT_EQ(read_file(lists_ + "/DSKLOCK.$$$"), "") << what;
        bool said = false;
        for (const std::string& line : lines_of(r.err)) said |= recovery_notices.count(line) > 0;
        EXPECT_EQ(said, record) << what << "\n" << r.err;
    }
    // The next run, without faults, goes on normally and ends where a
    // run without any fault ends.
    void expect_next_run_normal(const std::string& what) {
        run_result again = run("");
        EXPECT_EQ(again.status, 0) << what << "\n" << again.err;
        EXPECT_TRUE(read_file(lists_ + "/DSKMAST.DSK") == new_master_) << what;
        EXPECT_TRUE(read_file(lists_ + "/DSKFREE.DSK") == new_free_) << what;
    }
    // The run without faults: the new content, and what it says.
    void learn_the_normal_run() {
        reset();
        run_result r = run("");
        ASSERT_EQ(r.status, 0) << r.err;
        new_master_ = read_file(lists_ + "/DSKMAST.DSK");
        new_free_ = read_file(lists_ + "/DSKFREE.DSK");
        ASSERT_TRUE(new_master_ != GetParam().master) << r.out << r.err;
        ASSERT_TRUE(new_free_ != GetParam().free);
        for (const std::string& line : lines_of(r.err)) normal_err_.insert(line);
    }
    // How many calls the rewrites make: the Nth call ends the run for
    // every N up to it.
    int count_calls(const std::string& more_rules) {
        int n = 1;
        for (;; ++n) {
            reset();
            if (run(more_rules + "rewrite:" + std::to_string(n) + ":exit").status != seam_exit_status) break;
        }
        return n - 1;
    }

    scratch_dir scratch_;
    std::string disk_, lists_;
    std::string new_master_, new_free_;
    std::set<std::string> normal_err_;
    int saw_old_ = 0, saw_new_ = 0, saw_mixed_ = 0;
};

TEST_P(RewriteSweep, EveryCallFailingOrEndingTheRunLeavesWholeLists) {
    ASSERT_NO_FATAL_FAILURE(learn_the_normal_run());
    const int calls = count_calls("");
    // Both lists: opening, writing, forcing, closing, linking and renaming.
    ASSERT_GE(calls, 16);
    for (int n = 1; n <= calls; ++n) {
        for (const char* action : {"exit", "5", "28"}) {  // 5: EIO, 28: ENOSPC
            const std::string what = std::string("call ") + std::to_string(n) + " " + action;
            reset();
            run_result r = run("rewrite:" + std::to_string(n) + ":" + action);
            ASSERT_NO_FATAL_FAILURE(expect_whole(r, what));
            if (std::string(action) == "exit") {
                EXPECT_EQ(r.status, seam_exit_status) << what;
            } else {
                // Going on after a failed replacement ends with status 1,
                // and a status 0 means both lists are new.  A list that
                // was only read and failed to close fails nothing.
                bool replace_failed = false, old_close_failed = false;
                for (const std::string& line : lines_of(r.err)) {
                    replace_failed |= is_replace_message(line);
                    old_close_failed |= line.starts_with("ERROR closing old");
                }
                if (replace_failed) {
                    EXPECT_EQ(r.status, 1) << what << "\n" << r.err;
                } else if (old_close_failed) {
                    EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
                }
                if (r.status == 0) {
                    EXPECT_TRUE(read_file(lists_ + "/DSKMAST.DSK") == new_master_) << what;
                    EXPECT_TRUE(read_file(lists_ + "/DSKFREE.DSK") == new_free_) << what;
                    EXPECT_TRUE(read_file(lists_ + "/DSKMAST.BAK") == GetParam().master) << what;
                }
                EXPECT_TRUE(r.status == 0 || r.status == 1) << what;
            }
            expect_next_writer_makes_pair_whole(what);
            expect_next_run_normal(what);
        }
    }
    // The sweep ended runs before, between and after the two renames.
    EXPECT_GT(saw_old_, 0);
    EXPECT_GT(saw_new_, 0);
    EXPECT_GT(saw_mixed_, 0);
}

TEST_P(RewriteSweep, EveryCallCutShortBySignalIsMadeAgain) {
    // EINTR on any one call of the rewrite: the run goes on as if nothing
    // had happened, to the same lists and the same words.
    ASSERT_NO_FATAL_FAILURE(learn_the_normal_run());
    reset();
    const run_result normal = run("");
    const int calls = count_calls("");
    ASSERT_GE(calls, 16);
    for (int n = 1; n <= calls; ++n) {
        const std::string what = "call " + std::to_string(n) + " interrupted";
        reset();
        run_result r = run("rewrite:" + std::to_string(n) + ":4");
        EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
        EXPECT_EQ(r.err, normal.err) << what;
        EXPECT_EQ(r.out, normal.out) << what;
        EXPECT_TRUE(read_file(lists_ + "/DSKMAST.DSK") == new_master_) << what;
        EXPECT_TRUE(read_file(lists_ + "/DSKFREE.DSK") == new_free_) << what;
        EXPECT_TRUE(read_file(lists_ + "/DSKMAST.BAK") == GetParam().master) << what;
        EXPECT_EQ(read_file(lists_ + "/DSKLOCK.$$$"), "") << what;
    }
    // And on the calls around it: the lock, the console, the lists' reads.
    for (const char* rules : {"flock:1:4", "stdin:1:4", "stdout:1:4", "stderr:1:4", "read:1:4", "open:1:4",
                              "stat:1:4", "fstat:1:4", "pread:1:4", "pread:5:4"}) {
        reset();
        run_result r = run(rules);
        EXPECT_EQ(r.status, 0) << rules << "\n" << r.err;
        EXPECT_EQ(r.out, normal.out) << rules;
        EXPECT_TRUE(read_file(lists_ + "/DSKMAST.DSK") == new_master_) << rules;
    }
}

TEST_P(RewriteSweep, AWriterEndedWhileItFinishesACommitLeavesItToTheNext) {
    ASSERT_NO_FATAL_FAILURE(learn_the_normal_run());
    const int calls = count_calls("");
    // Every run ended between the renames, then every call of the writer
    // that finishes the commit ended in turn, then a writer left alone.
    int between = 0;
    for (int n = 1; n <= calls; ++n) {
        reset();
        run("rewrite:" + std::to_string(n) + ":exit");
        if ((read_file(lists_ + "/DSKMAST.DSK") == new_master_) == (read_file(lists_ + "/DSKFREE.DSK") == new_free_))
            continue;
        ++between;
        const std::string state = lists_ + "/../state";
        std::filesystem::remove_all(state);
        std::filesystem::copy(lists_, state);
        for (int m = 1;; ++m) {
            const std::string what = "call " + std::to_string(n) + ", then call " + std::to_string(m);
            for (const auto& e : std::filesystem::directory_iterator(lists_)) std::filesystem::remove(e.path());
            std::filesystem::copy(state, lists_);
            run_result r = run_with_faults(lists_, "dskdrop", "999\n", "rewrite:" + std::to_string(m) + ":exit");
            if (r.status != seam_exit_status) break;
            expect_next_writer_makes_pair_whole(what);
            ASSERT_LT(m, 100) << "the recovery never ends";
        }
    }
    EXPECT_GT(between, 0);
}

TEST_P(RewriteSweep, WithoutHardLinksTheBackupIsACopyAndTheListIsNeverAbsent) {
    ASSERT_NO_FATAL_FAILURE(learn_the_normal_run());
    const std::string no_links = "link:*:1,";  // EPERM, as on a FAT mount
    reset();
    run_result r = run(no_links);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_file(lists_ + "/DSKMAST.DSK") == new_master_);
    EXPECT_TRUE(read_file(lists_ + "/DSKMAST.BAK") == GetParam().master);
    EXPECT_TRUE(read_file(lists_ + "/DSKFREE.BAK") == GetParam().free);
    struct stat st {};
    ASSERT_EQ(stat((lists_ + "/DSKMAST.BAK").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);

    const int calls = count_calls(no_links);
    ASSERT_GE(calls, 16);
    for (int n = 1; n <= calls; ++n) {
        for (const char* action : {"exit", "5"}) {
            const std::string what = std::string("call ") + std::to_string(n) + " " + action;
            reset();
            run_result faulty = run(no_links + "rewrite:" + std::to_string(n) + ":" + action);
            ASSERT_NO_FATAL_FAILURE(expect_whole(faulty, what));
            expect_next_writer_makes_pair_whole(what, no_links);
            expect_next_run_normal(what);
        }
    }
}

const scenario scenarios[] = {
    {"dskdrop", "dskdrop", "3\n", master_text(), free_text(), false},
    {"dskscan", "dskscan", "7\n", master_text(), free_text(), true},
};

INSTANTIATE_TEST_SUITE_P(Lists, RewriteSweep, testing::ValuesIn(scenarios),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
