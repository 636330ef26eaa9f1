// Interrupting DSKSCAN: Ctrl-C at a prompt of the identification leaves
// both lists as they were; a kill at any moment of a merge leaves a whole
// master list, with the old content or the new.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <cstdio>
#include <thread>

#include "catalogue_dir.h"
#include "run_program.h"

using namespace dsktest;

namespace {

const std::string master_before = crlf("ALPHA.txt       1200 003/\n");
const std::string free_before = crlf("  354K 003 WORK\n");

}  // namespace

TEST(DskscanInterrupt, CtrlCAtTheIdentificationPromptsChangesNothing) {
    struct { const char* ident; const char* prompt; } cases[] = {
        {"xxDisk 042$\r\n", "VERIFY with <CR>, else any key."},
        {nullptr, "disk number of up to 3 digits: "},
    };
    for (const auto& c : cases) {
        catalogue_dir cat(master_before, free_before);
        std::string disk = cat.disk("a");
        put_file(disk + "/README.TXT", "hello");
        if (c.ident) put_file(disk + "/IDENT.SYS", c.ident);
        run_options options = drive_options({{"DSK_DRIVE_A", disk}}, {"a"});
        options.cwd = cat.lists();
        interactive_program scan("dskscan", options);
        ASSERT_TRUE(scan.wait_for(c.prompt)) << scan.out();
        scan.send_signal(SIGINT);
        run_result r = scan.finish();
        EXPECT_EQ(r.status, 128 + SIGINT);
        EXPECT_EQ(cat.master(), master_before);
        EXPECT_EQ(cat.free(), free_before);
        EXPECT_FALSE(exists(cat.file("DSKMAST.BAK")));
        EXPECT_FALSE(exists(cat.file("DSKFREE.BAK")));
    }
}

TEST(DskscanInterrupt, KillDuringAMergeLeavesAWholeMasterList) {
    // A master list of some megabytes, so that the merge takes a while.
    std::string old_master;
    for (int i = 0; i < 200000; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "F%07d.DAT %7d %03d/dir\\sub\r\n", i, i % 9999, i % 997);
        old_master += line;
    }
    catalogue_dir cat(old_master, free_before);
    std::string disk = cat.disk("a");
    for (int i = 0; i < 50; ++i) put_file(disk + "/G" + std::to_string(i) + ".DAT", "x");
    run_options options = drive_options({{"DSK_DRIVE_A", disk}}, {"a"});
    options.input = "500\n";
    options.cwd = cat.lists();

    // The new content and the time of a whole run.
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run_program("dskscan", options).status, 0);
    auto whole_run = std::chrono::steady_clock::now() - started;
    const std::string new_master = cat.master();
    ASSERT_NE(new_master, old_master);

    // Kill moments spread over twice the time of a whole run, at random
    // within each of the rounds' slices: the early ones fall inside the
    // merge, the late ones after it.
    std::mt19937 random(12345);
    const long long rounds = 40;
    const long long slice = std::chrono::duration_cast<std::chrono::microseconds>(whole_run).count() * 2 / rounds;
    int saw_old = 0, saw_new = 0;
    for (long long round = 0; round < rounds; ++round) {
        write_file(cat.file("DSKMAST.DSK"), old_master);
        write_file(cat.file("DSKFREE.DSK"), free_before);
        interactive_program scan("dskscan", options);
        std::this_thread::sleep_for(std::chrono::microseconds(round * slice + random() % (slice + 1)));
        scan.send_signal(SIGKILL);
        scan.finish();
        ASSERT_TRUE(exists(cat.file("DSKMAST.DSK"))) << "round " << round;
        std::string master = cat.master();
        ASSERT_TRUE(master == old_master || master == new_master) << "round " << round;
        (master == old_master ? saw_old : saw_new)++;
    }
    std::printf("kills: %d left the old list, %d the new one\n", saw_old, saw_new);
    // Both outcomes happened, so the kills fell before and after the merge.
    EXPECT_GT(saw_old, 0);
    EXPECT_GT(saw_new, 0);
}
