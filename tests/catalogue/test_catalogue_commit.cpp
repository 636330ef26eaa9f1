// A disk's change reaches both lists or neither, run as a user would:
// Ctrl-C in the middle of a walk, a kill between the two renames, a
// directory that cannot be forced to storage, a commit record cut short.  (Every call of the rewrite failed or ended in turn is
// swept in test_rewrite_sweep.cpp; a full file system and missing lists in
// test_list_faults.cpp and scan/test_dskscan_faults.cpp.)
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "catalogue/catalogue_commit.h"
#include "catalogue_dir.h"
#include "fault_seam.h"
#include "list_files.h"

using namespace dsktest;

namespace {

const std::string master_before = crlf("ALPHA.txt       1200 003/\nF00001.DAT         1 007/\n");
const std::string free_before = crlf("  100K 007 \n  354K 003 WORK\n");
const std::string finished = "\tFinished a change of DSKFREE.DSK and DSKMAST.DSK that was cut short.\n";

// A catalogue and a host disk of 200 files in four directories, to be
// catalogued as disk 007 or dropped.
struct scene {
    catalogue_dir cat{master_before, free_before};
    std::string disk = cat.disk("a");
    scene() {
        for (int i = 0; i < 200; ++i)
            put_file(disk + "/D" + std::to_string(i % 4) + "/F" + std::to_string(i) + ".DAT", "x");
    }
    run_options options(const char* program) const {
        if (std::string(program) == "dskscan") return drive_options({{"DSK_DRIVE_A", disk}}, {"a"});
        return {};
    }
};

// Disk 007: catalogued by DSKSCAN, dropped by DSKDROP.
const char* reply_of(const std::string&) { return "7\n"; }

}  // namespace

TEST(CatalogueCommit, InterruptedRunsLeaveBothListsOldOrBothNew) {
    struct {
        const char* what;
        const char* program;
        const char* rules;
        int status;
        bool free_new, master_new;  // what the run leaves
        bool record;                // and whether a commit record stands then
    } cases[] = {
        {"dskscan, Ctrl-C in the middle of the walk", "dskscan", "fstatat:100:sigint", 128 + SIGINT, false, false,
         false},
        {"dskscan, killed between the renames", "dskscan", "rename:4:exit", seam_exit_status, true, false, true},
        {"dskdrop, killed between the renames", "dskdrop", "rename:4:exit", seam_exit_status, true, false, true},
        {"dskscan, killed after the record", "dskscan", "rename:3:exit", seam_exit_status, false, false, true},
        {"dskscan, killed before the record", "dskscan", "pwrite:1:exit", seam_exit_status, false, false, false},
        // Temporary files, the record, then the directory: the renames may
        // not have reached the disk, so the record stays for the next writer.
        {"dskdrop, the directory's fsync fails", "dskdrop", "fsync:4:5", 1, true, true, true},
    };
    for (const auto& t : cases) {
        // What the run makes of the lists when nothing goes wrong.
        scene clean;
        ASSERT_EQ(run_with_faults(clean.cat.lists(), t.program, reply_of(t.program), "", clean.options(t.program))
                      .status,
                  0);
        const std::string new_master = clean.cat.master(), new_free = clean.cat.free();
        ASSERT_NE(new_master, master_before);

        // The free space of a host drive moves a little from run to run.
        auto free_is_new = [&](const std::string& text) {
            return text != free_before && (text == new_free || std::string(t.program) == "dskscan");
        };

        scene s;
        run_result r = run_with_faults(s.cat.lists(), t.program, reply_of(t.program), t.rules, s.options(t.program));
        EXPECT_EQ(r.status, t.status) << t.what << "\n" << r.err;
        EXPECT_EQ(free_is_new(s.cat.free()), t.free_new) << t.what << "\n" << s.cat.free();
        EXPECT_EQ(s.cat.master(), t.master_new ? new_master : master_before) << t.what;
        EXPECT_EQ(read_file(s.cat.file("DSKLOCK.$$$")) != "", t.record) << t.what;
        if (t.record) {
            EXPECT_EQ(read_file(s.cat.file("DSKMAST.BAK")), master_before) << t.what;
        }

        // The next writer (a drop of a number no list holds) finishes a
        // commit that stands, with one notice, and leaves no record.
        run_result next = s.cat.run("dskdrop", "999\n");
        EXPECT_EQ(next.status, 0) << t.what << "\n" << next.err;
        EXPECT_EQ(next.err.find(finished) != std::string::npos, t.record) << t.what << "\n" << next.err;
        EXPECT_EQ(free_is_new(s.cat.free()), t.record) << t.what;
        EXPECT_EQ(s.cat.master(), t.record ? new_master : master_before) << t.what;
        EXPECT_EQ(read_file(s.cat.file("DSKLOCK.$$$")), "") << t.what;
    }
}

TEST(CatalogueCommit, ARecordThatDoesNotMatchItsFilesIsDropped) {
    struct {
        const char* what;
        std::string record;
        const char* notice;
    } cases[] = {
        {"cut short", "commit 1\nDSKFREE. 12 0123456789abcdef\n",
         "\tDropped a change of the catalogue that was cut short: its record in DSKLOCK.$$$ is not whole.\n"},
        {"names no list", dsk::format_commit_record({{{"DSKLIST.", {1, 2}}}}),
         "\tDropped a change of the catalogue that was cut short: its record in DSKLOCK.$$$ is not whole.\n"},
        {"its temporary files differ",
         dsk::format_commit_record({{{"DSKFREE.", {13, 1}}, {"DSKMAST.", {26, 2}}}}),
         "\tDropped a change of DSKFREE.DSK and DSKMAST.DSK that was cut short: its temporary files do not "
         "match its record.\n"},
    };
    for (const auto& t : cases) {
        catalogue_dir cat(master_before, free_before);
        write_file(cat.file("DSKLOCK.$$$"), t.record);
        write_file(cat.file("DSKMAST.$$$"), "not the new list\r\n");
        write_file(cat.file("DSKFREE.$$$"), "nor this\r\n");
        run_result r = cat.run("dskdrop", "999\n");
        EXPECT_EQ(r.status, 0) << t.what;
        EXPECT_NE(r.err.find(t.notice), std::string::npos) << t.what << "\n" << r.err;
        EXPECT_EQ(cat.master(), master_before) << t.what;
        EXPECT_EQ(cat.free(), free_before) << t.what;
        EXPECT_EQ(read_file(cat.file("DSKLOCK.$$$")), "") << t.what;
    }
}

TEST(CatalogueCommit, TheRecordReadsBackAndRefusesDamage) {
    dsk::commit_record record{{{"DSKFREE.", {13, 0xfeedface}}, {"DSKMAST.", {1ull << 40, 42}}}};
    const std::string text = dsk::format_commit_record(record);
    auto back = dsk::parse_commit_record(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->lists.size(), 2u);
    EXPECT_EQ(back->lists[1].base, "DSKMAST.");
    EXPECT_EQ(back->lists[1].content, (dsk::file_checksum{1ull << 40, 42}));
    // Any one byte changed, or the text cut anywhere, is no record.
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string damaged = text;
        damaged[i] = static_cast<char>(damaged[i] ^ 1);
        EXPECT_FALSE(dsk::parse_commit_record(damaged)) << "byte " << i;
        EXPECT_FALSE(dsk::parse_commit_record(text.substr(0, i))) << "cut at " << i;
    }
    EXPECT_FALSE(dsk::parse_commit_record(dsk::format_commit_record({{{"DSKFREE.", {1, 1}}, {"DSKFREE.", {1, 1}}}})));
    EXPECT_FALSE(dsk::parse_commit_record(dsk::format_commit_record({})));
}
