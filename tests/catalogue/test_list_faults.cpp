// Faults while the list programs run: a full or read-only file system, a
// read-only backup, a missing list, standard output that cannot be written.
// Each gives its message, and afterwards every list holds exactly what it
// held before or exactly its new content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "fault_seam.h"
#include "list_files.h"
#include "run_program.h"
#include "scratch.h"
#include "small_fs_test.h"
#include "text_diff.h"

using namespace dsktest;

namespace {

// A master list of `lines` lines spread over disks 001-009, and the free
// list of those disks; `without(n)` gives the content after disk n went.
struct catalogue_text {
    std::string master, free;
    explicit catalogue_text(int lines) {
        for (int i = 0; i < lines; ++i) {
            char line[128];
            std::snprintf(line, sizeof line, "F%07d.txt %7d %03d/some\\dir\\path\r\n", i, i * 7, 1 + i % 9);
            master += line;
        }
        for (int d = 1; d <= 9; ++d) free += "  " + std::to_string(100 + d) + "K 00" + std::to_string(d) + " \r\n";
    }
    static std::string without(const std::string& list, int disk, std::size_t offset) {
        std::string kept, number = "00" + std::to_string(disk);
        for (std::size_t at = 0; at < list.size();) {
            std::size_t end = list.find('\n', at) + 1;
            std::string line = list.substr(at, end - at);
            if (line.compare(offset, 3, number) != 0) kept += line;
            at = end;
        }
        return kept;
    }
    std::string master_without(int disk) const { return without(master, disk, 21); }
    std::string free_without(int disk) const { return without(free, disk, 7); }
};

const std::string between = "\tDSKFREE.DSK purged. Now doing DSKMAST.DSK .\n";

// The last line of what a program wrote, without its line end.
std::string last_line(std::string text) {
    if (text.ends_with('\n')) text.pop_back();
    std::size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// Lists on a small tmpfs of their own, mounted for one test.
class OnSmallFs : public small_fs_test {
protected:
    void put(const catalogue_text& c) {
        write_file(dir() + "/DSKMAST.DSK", c.master);
        write_file(dir() + "/DSKFREE.DSK", c.free);
    }
    void expect_lists(const std::string& master, const std::string& free, const char* what) {
        EXPECT_SAME_TEXT(read_file(dir() + "/DSKMAST.DSK"), master) << what << ": master list";
        EXPECT_SAME_TEXT(read_file(dir() + "/DSKFREE.DSK"), free) << what << ": free list";
    }
};

}  // namespace

TEST_F(OnSmallFs, FullWhileATemporaryListIsWritten) {
    // The free list is large here, so its copy fails while it is written;
    // nothing has been replaced yet.
    ASSERT_NO_FATAL_FAILURE(mount("4m"));
    catalogue_text c(200);
    for (int i = 0; i < 5000; ++i) c.free += "  999K 100 LABEL" + std::to_string(i) + "\r\n";
    put(c);
    fs_->fill_leaving(64 * 1024);
    run_result r = run_in(dir(), "dskdrop", "3\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(last_line(r.err), "ERROR writing DSKFREE.$$$");
    expect_lists(c.master, c.free, "free pass");
    EXPECT_FALSE(exists(dir() + "/DSKFREE.BAK"));
}

TEST_F(OnSmallFs, FullWhileTheTemporaryMasterListIsWritten) {
    // Room for the new free list, not for the new master list: neither
    // list changes, as the disk would otherwise be dropped from one only.
    ASSERT_NO_FATAL_FAILURE(mount("8m"));
    catalogue_text c(60000);
    put(c);
    fs_->fill_leaving(300 * 1024);
    run_result r = run_in(dir(), "dskdrop", "3\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(last_line(r.err), "ERROR copying line to output file.");
    expect_lists(c.master, c.free, "master pass");
    EXPECT_FALSE(exists(dir() + "/DSKFREE.BAK"));
}

TEST_F(OnSmallFs, FullWhenTheTemporaryListIsClosed) {
    // Small lists stay in the writer's buffer until the close, which fails:
    // the replacement is skipped, the program goes on, the lists stay.
    ASSERT_NO_FATAL_FAILURE(mount("1m"));
    catalogue_text c(50);
    put(c);
    fs_->fill_leaving(0);
    run_result r = run_in(dir(), "dskdrop", "3\n");
    EXPECT_EQ(r.status, 1);  // the program went on, and says at its end that a list kept its old content
    EXPECT_EQ(r.out, "\nEnter disk number of up to 3 digits: \n6 deletions. \tDSKMAST.DSK now has 44 entries.\n"
                     "\nNew disk number,\n  or <CRL>C to quit: \nEnter disk number of up to 3 digits: ");
    EXPECT_TRUE(r.err.ends_with(between + "ERROR closing DSKFREE.$$$\n\tDSKMAST.DSK left as it was.\n")) << r.err;
    expect_lists(c.master, c.free, "close");
    EXPECT_FALSE(exists(dir() + "/DSKFREE.BAK"));
    EXPECT_FALSE(exists(dir() + "/DSKMAST.BAK"));
}

TEST_F(OnSmallFs, FullWhileTheIndexIsWritten) {
    // The master list elsewhere, the index on the full file system: a large
    // index fails on a write, a small one when it is closed.
    ASSERT_NO_FATAL_FAILURE(mount("1m"));
    fs_->fill_leaving(0);
    struct { int lines; const char* message; } cases[] = {
        {20000, "ERROR writing output file."},
        {10, "ERROR closing output file."},
    };
    for (const auto& t : cases) {
        scratch_dir lists;
        catalogue_text c(t.lines);
        write_file(lists / "DSKMAST.DSK", c.master);
        run_result r = run_in(lists.path(), "dsklist", dir() + "/INDEX.TXT\n");
        EXPECT_EQ(r.status, 1) << t.lines;
        EXPECT_EQ(last_line(r.err), t.message) << t.lines;
        EXPECT_SAME_TEXT(read_file(lists / "DSKMAST.DSK"), c.master);
    }
}

TEST_F(OnSmallFs, ReadOnlyDirectory) {
    ASSERT_NO_FATAL_FAILURE(mount("1m"));
    catalogue_text c(30);
    put(c);
    ASSERT_TRUE(fs_->remount_read_only());
    run_result drop = run_in(dir(), "dskdrop", "3\n");
    EXPECT_EQ(drop.status, 1);
    EXPECT_EQ(last_line(drop.err), "Can't open DSKFREE.$$$");

    run_result list = run_in(dir(), "dsklist", "\n");
    EXPECT_EQ(list.status, 1);
    EXPECT_TRUE(list.out.ends_with("Can't open DSKLIST.DSK.  Try again.\n\nSPECIFY OUTPUT FILE:\n"
                                   "\t\tFull [path and] file name ( > 2-chars long),\n"
                                   "\tor\t Drive-letter[:] for DSKLIST.DSK,\n"
                                   "\tor\t  <CR> defaults to DSKLIST.DSK on current drive.\n"))
        << list.out;

    run_result hole = run_in(dir(), "dskhole", "\n");  // reads only: works as ever
    EXPECT_EQ(hole.status, 0);
    EXPECT_TRUE(hole.out.ends_with("cataloged.\n\n000 \n010-999 \n")) << hole.out;
    EXPECT_EQ(snapshot(dir()), (dir_snapshot{{"DSKMAST.DSK", c.master}, {"DSKFREE.DSK", c.free}}));
}

TEST(ListFaults, AReadOnlyBackupKeepsBothListsAndTheProgramGoesOn) {
    scratch_dir dir;
    catalogue_text c(40);
    write_file(dir / "DSKMAST.DSK", c.master);
    write_file(dir / "DSKFREE.DSK", c.free);
    for (const char* bak : {"DSKMAST.BAK", "DSKFREE.BAK"}) {
        write_file(dir / bak, "kept\r\n");
        chmod((dir / bak).c_str(), 0444);
    }
    run_result r = run_in(dir.path(), "dskdrop", "3\n");
    EXPECT_EQ(r.status, 1);
    // The free list's backup fails first: the master list is not replaced.
    EXPECT_TRUE(r.err.ends_with(between + "ERROR renaming DSKFREE.DSK to .BAK\nERROR renaming DSKFREE.$$$ to .DSK\n"
                                          "\tDSKMAST.DSK left as it was.\n"))
        << r.err;
    EXPECT_TRUE(r.out.ends_with("\nEnter disk number of up to 3 digits: "));
    EXPECT_EQ(snapshot(dir.path()), (dir_snapshot{{"DSKMAST.DSK", c.master},
                                                  {"DSKFREE.DSK", c.free},
                                                  {"DSKMAST.BAK", "kept\r\n"},
                                                  {"DSKFREE.BAK", "kept\r\n"},
                                                  {"DSKMAST.$$$", c.master_without(3)},
                                                  {"DSKFREE.$$$", c.free_without(3)},
                                                  {"DSKLOCK.$$$", ""}}));
}

TEST(ListFaults, MissingListOrTemporaryFileThatCannotBeMade) {
    // Neither list changes; a directory without its lists gets no lock file.
    catalogue_text c(40);
    struct {
        const char* what;
        bool master, free, locked_master_temp;
        const char* message;
        bool free_purged;  // the free pass ran, into its temporary file
    } cases[] = {
        {"no free list", true, false, false, "Can't open DSKFREE.DSK", false},
        {"no master list", false, true, false, "Can't open DSKMAST.DSK", false},
        {"no lists", false, false, false, "Can't open DSKFREE.DSK", false},
        {"read-only DSKMAST.$$$", true, true, true, "Can't create DSKMAST.$$$ for output", true},
    };
    for (const auto& t : cases) {
        scratch_dir dir;
        if (t.master) write_file(dir / "DSKMAST.DSK", c.master);
        if (t.free) write_file(dir / "DSKFREE.DSK", c.free);
        if (t.locked_master_temp) {
            write_file(dir / "DSKMAST.$$$", "locked\r\n");
            chmod((dir / "DSKMAST.$$$").c_str(), 0444);
        }
        dir_snapshot before = snapshot(dir.path());
        run_result r = run_in(dir.path(), "dskdrop", "3\n4\n");
        EXPECT_EQ(r.status, 1) << t.what;
        EXPECT_EQ(last_line(r.err), t.message) << t.what;
        EXPECT_EQ(r.err.find("Now doing") != std::string::npos, t.free_purged) << t.what;
        dir_snapshot after = snapshot(dir.path());
        if (t.free_purged) {
            EXPECT_EQ(after["DSKLOCK.$$$"], "") << t.what;
            EXPECT_TRUE(after.count("DSKFREE.$$$")) << t.what;  // as far as it was written
            after.erase("DSKLOCK.$$$");
            after.erase("DSKFREE.$$$");
        }
        EXPECT_EQ(after, before) << t.what;
    }

    // Once the master list is back, the same number purges the disk.
    scratch_dir dir;
    write_file(dir / "DSKFREE.DSK", c.free);
    EXPECT_EQ(run_in(dir.path(), "dskdrop", "3\n").status, 1);
    EXPECT_EQ(read_file(dir / "DSKFREE.DSK"), c.free);
    write_file(dir / "DSKMAST.DSK", c.master);
    run_result again = run_in(dir.path(), "dskdrop", "3\n");
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("\n5 deletions. \tDSKMAST.DSK now has 35 entries.\n"), std::string::npos);
    EXPECT_EQ(read_file(dir / "DSKMAST.DSK"), c.master_without(3));
    EXPECT_EQ(read_file(dir / "DSKFREE.DSK"), c.free_without(3));
}

TEST(ListFaults, StandardOutputThatCannotBeWritten) {
    scratch_dir dir;
    catalogue_text c(20000);  // an index larger than the writer's buffer
    write_file(dir / "DSKMAST.DSK", c.master);
    write_file(dir / "DSKFREE.DSK", c.free);
    struct {
        const char* program;
        const char* reply;
        const char* message;
    } cases[] = {
        {"dskhole", "\n", "  or just <CR> for single column:ERROR writing standard output."},
        {"dskhole", "x\n", "  or just <CR> for single column:ERROR writing standard output."},
        // The prompt cannot be written: nothing is read, no list changes.
        {"dsklist", "CON:\n", "ERROR writing standard output."},
        {"dskdrop", "5\n", "ERROR writing standard output."},
        {"dskscan", "a\n", "ERROR writing standard output."},
    };
    // A full device, and a pipe whose reader has gone.
    for (bool pipe : {false, true}) {
        for (const auto& t : cases) {
            run_options o;
            o.stdout_path = "/dev/full";
            o.stdout_unread = pipe;
            run_result r = run_in(dir.path(), t.program, t.reply, o);
            EXPECT_EQ(r.status, 1) << t.program << (pipe ? " to a pipe" : " to /dev/full");
            EXPECT_EQ(last_line(r.err), t.message) << t.program;
        }
    }
    // The prompt written, the index on "CON:" not.
    run_options o;
    o.stdout_path = dir / "OUT.TXT";
    run_result r = run_with_faults(dir.path(), "dsklist", "CON:\n", "stdout:2:28", o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(last_line(r.err), "ERROR writing output file.");
    std::filesystem::remove(dir / "OUT.TXT");
    EXPECT_EQ(snapshot(dir.path()), (dir_snapshot{{"DSKMAST.DSK", c.master}, {"DSKFREE.DSK", c.free}}));
}

TEST(ListFaults, ClosedStandardStreamsReachNoFileOfTheCatalogue) {
    // Started with a standard stream closed, a program must not open a
    // list or the lock file on its descriptor: what it says would be
    // written into that file.  A read-only backup makes it say something
    // while it holds the lock; the lists stay as they were.
    catalogue_text c(40);
    for (const char* closed : {">&-", "2>&-"}) {
        scratch_dir dir;
        write_file(dir / "DSKMAST.DSK", c.master);
        write_file(dir / "DSKFREE.DSK", c.free);
        write_file(dir / "DSKFREE.BAK", "kept\r\n");
        chmod((dir / "DSKFREE.BAK").c_str(), 0444);
        run_options options;
        options.cwd = dir.path();
        options.input = "3\n";
        run_result r = run_command({"sh", "-c", std::string("exec \"$0\" ") + closed, program_path("dskdrop")}, options);
        EXPECT_EQ(r.status, 1) << closed << "\n" << r.err;
        dir_snapshot after = snapshot(dir.path());
        EXPECT_EQ(after["DSKLOCK.$$$"], "") << closed;
        EXPECT_EQ(after["DSKMAST.DSK"], c.master) << closed;
        EXPECT_EQ(after["DSKFREE.DSK"], c.free) << closed;
    }
}
