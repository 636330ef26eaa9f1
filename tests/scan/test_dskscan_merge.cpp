// DSKSCAN's master list merge, through the program: a disk's old lines go
// wherever they stand, its new lines go in order among the others.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue_dir.h"
#include "list_files.h"

using namespace dsktest;

namespace {

// Lines of other disks, in list order, around which disk 005 is merged.
const std::string others =
    "ALPHA.txt       1200 003/\n"
    "BETA.doc         512 001/\n"
    "README.txt         5 001/docs\n"
    "ZULU             100 002/\n";

struct merge_fixture : testing::Test {
    catalogue_dir cat{crlf(others)};
    std::string disk = cat.disk("a");
    run_result scan(const std::string& number = "5") const {
        return cat.run("dskscan", number + "\n", drive_options({{"DSK_DRIVE_A", disk}}, {"a"}));
    }
    // The counts line, which follows the number prompt on its line.
    std::string counts(const run_result& r) const {
        const std::string prompt = "up to 3 digits: ";
        std::size_t start = r.out.rfind(prompt);
        if (start == std::string::npos) return "";
        start += prompt.size();
        return r.out.substr(start, r.out.find('\n', start) + 1 - start);
    }
};

}  // namespace

using DskscanMerge = merge_fixture;

TEST_F(DskscanMerge, NewDiskGoesInOrderAmongTheOthers) {
    put_file(disk + "/README.TXT", "hello");           // same key as disk 001's copy
    put_file(disk + "/BETA.DOC", std::string(512, 'b'));
    put_file(disk + "/ZZZ", "z");                      // after every old line
    put_file(disk + "/SUB/AAA.C", "1");                // before every old line
    run_result r = scan();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(counts(r), " 0 deletions, 4 additions: 4 net.\tDSKMAST.DSK now has 8 entries.\n");
    EXPECT_EQ(cat.master(), crlf("AAA.c              1 005/sub\n"
                                 "ALPHA.txt       1200 003/\n"
                                 "BETA.doc         512 001/\n"
                                 "BETA.doc         512 005/\n"
                                 "README.txt         5 001/docs\n"
                                 "README.txt         5 005/\n"
                                 "ZULU             100 002/\n"
                                 "ZZZ                1 005/\n"));
    EXPECT_EQ(read_file(cat.file("DSKMAST.BAK")), crlf(others));
}

TEST_F(DskscanMerge, SameDiskAgainGivesNetZeroAndTheSameList) {
    put_file(disk + "/README.TXT", "hello");
    put_file(disk + "/SUB/AAA.C", "1");
    scan();
    std::string first = cat.master();
    run_result r = scan();
    EXPECT_EQ(counts(r), " 2 deletions, 2 additions: 0 net.\tDSKMAST.DSK now has 6 entries.\n");
    EXPECT_EQ(cat.master(), first);
    EXPECT_EQ(read_file(cat.file("DSKMAST.BAK")), first);
}

TEST_F(DskscanMerge, DiskWithFewerFilesShowsNegativeNet) {
    put_file(disk + "/README.TXT", "hello");
    put_file(disk + "/OLD.DAT", "x");
    put_file(disk + "/SUB/OLD2.DAT", "x");
    scan();
    std::filesystem::remove(disk + "/OLD.DAT");
    std::filesystem::remove_all(disk + "/SUB");
    run_result r = scan();
    EXPECT_EQ(counts(r), " 3 deletions, 1 additions: -2 net.\tDSKMAST.DSK now has 5 entries.\n");
    EXPECT_EQ(cat.master(), crlf("ALPHA.txt       1200 003/\n"
                                 "BETA.doc         512 001/\n"
                                 "README.txt         5 001/docs\n"
                                 "README.txt         5 005/\n"
                                 "ZULU             100 002/\n"));
}

TEST_F(DskscanMerge, OldLinesOfTheDiskGoWhereverTheyStand) {
    // Two stray lines of disk 005, one out of order, and a short line that
    // belongs to no disk and is kept.
    write_file(cat.file("DSKMAST.DSK"), crlf("ZZTOP              1 005/\n"
                                             "ALPHA.txt       1200 003/\n"
                                             "short 005\n"
                                             "BETA.doc         512 005/x\n"
                                             "ZULU             100 002/\n"));
    put_file(disk + "/ALPHA.TXT", "a");
    run_result r = scan();
    EXPECT_EQ(counts(r), " 2 deletions, 1 additions: -1 net.\tDSKMAST.DSK now has 4 entries.\n");
    EXPECT_EQ(cat.master(), crlf("ALPHA.txt          1 005/\n"
                                 "ALPHA.txt       1200 003/\n"
                                 "short 005\n"
                                 "ZULU             100 002/\n"));
}

TEST_F(DskscanMerge, OrderIsByNameThenSizeThenPath) {
    put_file(disk + "/A1.TXT", "1");
    put_file(disk + "/A.TXT", "12");
    put_file(disk + "/AB", "1");
    put_file(disk + "/AB.C", "1");
    put_file(disk + "/UTIL/SAME", std::string(999, 's'));
    put_file(disk + "/SAME", std::string(1000, 's'));
    put_file(disk + "/UTIL/ASM/SAME", std::string(999, 's'));
    put_file(disk + "/TOOLS.OLD/TOOLS.OLD", "t");
    write_file(cat.file("DSKMAST.DSK"), "");
    scan();
    EXPECT_EQ(cat.master(), crlf("A.txt              2 005/\n"
                                 "A1.txt             1 005/\n"
                                 "AB                 1 005/\n"
                                 "AB.c               1 005/\n"
                                 "SAME             999 005/util\n"
                                 "SAME             999 005/util\\asm\n"
                                 "SAME            1000 005/\n"
                                 "TOOLS.old          1 005/tools.old\n"));
}

TEST_F(DskscanMerge, DiskWithoutFilesLeavesTheMasterListAlone) {
    std::filesystem::create_directories(disk + "/EMPTY/DEEPER");
    run_result r = scan("7");
    EXPECT_NE(r.err.find("\tNo files this disk: no update of DSKMAST.DSK.\n"), std::string::npos);
    EXPECT_EQ(cat.master(), crlf(others));
    EXPECT_FALSE(exists(cat.file("DSKMAST.BAK")));
    EXPECT_EQ(cat.free().substr(6), crlf(" 007 \n"));  // its free line is written all the same
}

TEST_F(DskscanMerge, MissingMasterListStopsBeforeAnyChange) {
    std::filesystem::remove(cat.file("DSKMAST.DSK"));
    const std::string free_before = cat.free();
    put_file(disk + "/README.TXT", "hello");
    run_result r = scan("7");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.ends_with("Can't open DSKMAST.DSK\n")) << r.err;
    EXPECT_FALSE(exists(cat.file("DSKMAST.DSK")));
    EXPECT_EQ(cat.free(), free_before);
    EXPECT_EQ(snapshot(cat.lists()), (dir_snapshot{{"DSKFREE.DSK", free_before}}));
}

TEST_F(DskscanMerge, MissingFreeListStopsBeforeAnyChange) {
    std::filesystem::remove(cat.file("DSKFREE.DSK"));
    put_file(disk + "/README.TXT", "hello");
    run_result r = scan("7");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Can't open DSKFREE.DSK\n"), std::string::npos);
    EXPECT_EQ(cat.master(), crlf(others));
}

TEST_F(DskscanMerge, LargeDiskDeepPathsAndLargeFilesKeepTheNumberInPlace) {
    write_file(cat.file("DSKMAST.DSK"), "");
    for (int i = 0; i < 1000; ++i) put_file(disk + "/D" + std::to_string(i / 100) + "/F" + std::to_string(i) + ".DAT", "x");
    std::string deep = disk + "/LEVEL1/LEVEL2/LEVEL3/LEVEL4/LEVEL5/LEVEL6/LEVEL7";
    put_file(deep + "/DEEP.TXT", "d");
    // Sparse files: no room on disk needed.
    for (auto [name, size] : {std::pair{"/BIG1", 10'000'000ull}, {"/BIG2", 9'999'999ull}, {"/HUGE", 5'000'000'000ull}}) {
        put_file(disk + name);
        std::filesystem::resize_file(disk + name, size);
    }
    run_result r = scan("5");
    ASSERT_EQ(r.status, 0);
    std::string master = cat.master();
    EXPECT_NE(master.find("BIG1           9765K 005/\r\n"), std::string::npos);
    EXPECT_NE(master.find("BIG2         9999999 005/\r\n"), std::string::npos);
    EXPECT_NE(master.find("HUGE           4768M 005/\r\n"), std::string::npos);
    EXPECT_NE(master.find("DEEP.txt           1 005/level1\\level2\\level3\\level4\\level5\\level6\\level7\r\n"),
              std::string::npos);
    // Every line holds the number at offsets 21-23, and the list is in order.
    std::size_t lines = 0;
    std::string previous;
    for (std::size_t at = 0; at < master.size();) {
        std::size_t end = master.find("\r\n", at);
        std::string line = master.substr(at, end - at);
        EXPECT_EQ(line.substr(21, 4), "005/") << line;
        EXPECT_LT(previous, line + "\n");
        previous = line + "\n";
        ++lines;
        at = end + 2;
    }
    EXPECT_EQ(lines, 1004u);
}
