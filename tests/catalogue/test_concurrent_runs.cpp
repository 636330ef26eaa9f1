// Two programs that rewrite the lists of one directory, started together:
// the second waits for the first (and says so once), and afterwards both
// changes are in both lists, every line whole, and the backup a file of
// its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

#include "catalogue_dir.h"
#include "fat_images.h"
#include "list_files.h"
#include "scratch.h"

using namespace dsktest;

namespace {

const std::string waiting = "\tWaiting for another program to finish with the catalogue.\n";

// One run of a pair: the program, its replies, the image in drive A (none
// for DSKDROP).
struct run_spec {
    const char* program;
    const char* input;
    int image;  // -1: no drive
};

struct pair_case {
    const char* what;
    run_spec first, second;
};

void PrintTo(const pair_case& c, std::ostream* out) { *out << c.what; }

class ConcurrentRuns : public testing::TestWithParam<pair_case> {
protected:
    void SetUp() override {
        // A master list large enough that a rewrite takes a while.
        for (int i = 0; i < 100000; ++i) {
            char name[24], line[80];
            std::snprintf(name, sizeof name, "F%06d.txt", i);
            std::snprintf(line, sizeof line, "%-12s %7d %03d/dir\\sub\r\n", name, i, 1 + i % 9);
            master_ += line;
        }
        for (int d = 1; d <= 9; ++d) free_ += "  " + std::to_string(100 + d) + "K 00" + std::to_string(d) + " \r\n";
        // Two floppies, each with a file of its own, and different free
        // space, so that the free list's order does not hang on which
        // scan came first.
        for (int i = 0; i < 2; ++i) {
            images_[i] = scratch_ / ("disk" + std::to_string(i) + ".img");
            std::string file = scratch_ / ("DISK" + std::to_string(i) + ".TXT");
            write_file(file, std::string(1 + i * 20000, 'x'));
            ASSERT_TRUE(mtools("mkfs.fat -C " + images_[i] + " 360 >/dev/null && mcopy -i " + images_[i] + " " +
                               file + " ::"));
        }
        lists_ = scratch_ / "lists";
        ASSERT_TRUE(shell("mkdir -p " + lists_));
    }
    void reset() {
        ASSERT_TRUE(shell("rm -f " + lists_ + "/*"));
        write_file(lists_ + "/DSKMAST.DSK", master_);
        write_file(lists_ + "/DSKFREE.DSK", free_);
    }
    run_result run(const run_spec& s) const {
        run_options o;
        if (s.image >= 0) o = drive_options({{"DSK_DRIVE_A", images_[s.image]}}, {"a"});
        return run_in(lists_, s.program, s.input, o);
    }

    scratch_dir scratch_;
    std::string images_[2], lists_, master_, free_;
};

TEST_P(ConcurrentRuns, TheSecondWaitsAndBothChangesStay) {
    const pair_case& c = GetParam();
    // Both changes, one after the other.
    ASSERT_NO_FATAL_FAILURE(reset());
    ASSERT_EQ(run(c.first).status, 0);
    ASSERT_EQ(run(c.second).status, 0);
    const std::string both_master = read_file(lists_ + "/DSKMAST.DSK");
    const std::string both_free = read_file(lists_ + "/DSKFREE.DSK");

    int waited = 0, rounds = 0;
    for (; rounds < 40 && waited < 3; ++rounds) {
        ASSERT_NO_FATAL_FAILURE(reset());
        run_result a, b;
        std::thread one([&] { a = run(c.first); });
        std::thread two([&] { b = run(c.second); });
        one.join();
        two.join();
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        // Said once by the one that waited, never by both.
        const int said = (a.err.find(waiting) != std::string::npos) + (b.err.find(waiting) != std::string::npos);
        ASSERT_LE(said, 1);
        for (const run_result* r : {&a, &b})
            EXPECT_EQ(r->err.find(waiting), r->err.rfind(waiting));
        waited += said;

        ASSERT_TRUE(read_file(lists_ + "/DSKMAST.DSK") == both_master) << "round " << rounds;
        ASSERT_TRUE(read_file(lists_ + "/DSKFREE.DSK") == both_free) << "round " << rounds;
        struct stat list {}, backup {};
        ASSERT_EQ(stat((lists_ + "/DSKMAST.DSK").c_str(), &list), 0);
        ASSERT_EQ(stat((lists_ + "/DSKMAST.BAK").c_str(), &backup), 0);
        EXPECT_NE(list.st_ino, backup.st_ino);
        EXPECT_EQ(backup.st_nlink, 1u);
    }
    // The runs did overlap: one of them found the lock taken and waited.
    EXPECT_GT(waited, 0) << "in " << rounds << " rounds";
}

const pair_case pairs[] = {
    {"TwoDropsOfDifferentDisks", {"dskdrop", "3\n", -1}, {"dskdrop", "5\n", -1}},
    {"TwoScansOfDifferentDisks", {"dskscan", "7\n", 0}, {"dskscan", "8\n", 1}},
    {"AScanAndADrop", {"dskscan", "7\n", 0}, {"dskdrop", "3\n", -1}},
};

INSTANTIATE_TEST_SUITE_P(Catalogue, ConcurrentRuns, testing::ValuesIn(pairs),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
