// DSKSCAN when its lists cannot be rewritten: a full file system during the
// merge, and a read-only directory.  Each list holds exactly its old or
// exactly its new content afterwards.
#include <gtest/gtest.h>

#include <memory>

#include "catalogue_dir.h"
#include "list_files.h"
#include "small_fs_test.h"
#include "text_diff.h"

using namespace dsktest;

namespace {

// The lists on a small file system, the disk beside it.
class DskscanFaults : public small_fs_test {
protected:
    void SetUp() override {
        small_fs_test::SetUp();
        if (IsSkipped()) return;
        put_file(disk_ + "/README.TXT", "hello");
    }
    run_result scan() const {
        return run_in(dir(), "dskscan", "7\n", drive_options({{"DSK_DRIVE_A", disk_}}, {"a"}));
    }

    std::string disk_ = scratch_ / "disk";
};

std::string big_master() {
    std::string master;
    for (int i = 0; i < 40000; ++i) {
        master += 'F';
        master += std::to_string(100000 + i);
        master += ".DAT       12 001/\r\n";
    }
    return master;
}

}  // namespace

TEST_F(DskscanFaults, FullFileSystemDuringTheMergeKeepsBothLists) {
    ASSERT_NO_FATAL_FAILURE(mount("4m"));
    const std::string master = big_master(), free = "  100K 001 \r\n";
    write_file(dir() + "/DSKMAST.DSK", master);
    write_file(dir() + "/DSKFREE.DSK", free);
    fs_->fill_leaving(200 * 1024);
    run_result r = scan();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.ends_with("ERROR copying line to output file.\n")) << r.err;
    EXPECT_SAME_TEXT(read_file(dir() + "/DSKMAST.DSK"), master);
    // The free list's new line was written, but never took the list's place.
    EXPECT_EQ(read_file(dir() + "/DSKFREE.DSK"), free);
    EXPECT_FALSE(exists(dir() + "/DSKFREE.BAK"));
}

TEST_F(DskscanFaults, ReadOnlyDirectoryStopsBeforeAnyChange) {
    ASSERT_NO_FATAL_FAILURE(mount("1m"));
    const std::string master = "ALPHA.txt       1200 003/\r\n", free = "  100K 003 \r\n";
    write_file(dir() + "/DSKMAST.DSK", master);
    write_file(dir() + "/DSKFREE.DSK", free);
    ASSERT_TRUE(fs_->remount_read_only());
    run_result r = scan();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.ends_with("Can't open DSKFREE.$$$\n")) << r.err;
    EXPECT_EQ(read_file(dir() + "/DSKMAST.DSK"), master);
    EXPECT_EQ(read_file(dir() + "/DSKFREE.DSK"), free);
}
