// Interrupting DSKSCAN: Ctrl-C at a prompt of the identification leaves
// both lists as they were.  (An end at every call of a rewrite is swept in
// catalogue/test_rewrite_sweep.cpp.)
#include <gtest/gtest.h>

#include <csignal>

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
