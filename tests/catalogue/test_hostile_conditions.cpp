// The list programs where the system is not kind: a lock that cannot be
// taken, lists that are no files, lists with odd line ends or without
// write permission, a backup that cannot be made, standard output that
// cannot be written, calls cut short by a signal, and disks that cannot be
// read.  Each case runs a program as a user does and looks at what it said,
// its status and the files it left.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "catalogue_dir.h"
#include "fault_seam.h"
#include "list_files.h"

using namespace dsktest;

namespace {

const std::string master_before = crlf(
    "ALPHA.TXT       1200 003/\n"
    "BETA.TXT          17 005/sub\n"
    "NOTES.TXT          5 007/sub\n");
const std::string free_before = crlf("   17K 005 \n  100K 007 \n  354K 003 WORK\n");
// The lists after DSKDROP of disk 5.
const std::string master_without_5 = crlf("ALPHA.TXT       1200 003/\nNOTES.TXT          5 007/sub\n");
const std::string free_without_5 = crlf("  100K 007 \n  354K 003 WORK\n");

// One run of a program, or two at once, and what it must leave.
struct hostile_case {
    const char* name;
    const char* program;
    std::string input;
    // Fault seam rules; the twin with the seam runs when there are any.
    std::string rules;
    // Sets the scene: files beside the lists, drives, arguments, streams.
    std::function<void(const catalogue_dir&, run_options&)> prepare;
    int status;
    // A line that the error stream must hold, whole.
    std::string said;
    // The lists afterwards; empty: as they were.
    std::string master_after{}, free_after{};
    bool twice_at_once = false;
    // What else the run must have left.
    std::function<void(const catalogue_dir&)> left{};
};

void PrintTo(const hostile_case& c, std::ostream* out) { *out << c.name; }

bool holds_line(const std::string& text, const std::string& line) {
    for (std::size_t at = 0; (at = text.find(line, at)) != std::string::npos; ++at) {
        const bool starts = at == 0 || text[at - 1] == '\n';
        const bool ends = at + line.size() == text.size() || text[at + line.size()] == '\n';
        if (starts && ends) return true;
    }
    return false;
}

class HostileConditions : public testing::TestWithParam<hostile_case> {
protected:
    run_result run_once(const catalogue_dir& cat, const hostile_case& c, run_options options) {
        if (c.rules.empty()) return cat.run(c.program, c.input, options);
        return run_with_faults(cat.lists(), c.program, c.input, c.rules, options);
    }
};

TEST_P(HostileConditions, SaysSoAndLeavesTheListsWhole) {
    const hostile_case& c = GetParam();
    catalogue_dir cat(master_before, free_before);
    run_options options;
    options.timeout_seconds = 10;
    if (c.prepare) c.prepare(cat, options);

    const auto start = std::chrono::steady_clock::now();
    std::vector<run_result> results;
    if (c.twice_at_once) {
        // Both started before either has taken the lock.
        run_options o = options;
        o.input = c.input;
        o.cwd = cat.lists();
        o.close_input = true;
        std::vector<std::string> argv{(c.rules.empty() ? program_path(c.program)
                                                        : std::string(DSK_SEAM_DIR) + "/" + c.program)};
        if (!c.rules.empty()) o.env.emplace_back("DSK_FAULT_SEAM", c.rules);
        interactive_program first(argv, o), second(argv, o);
        results.push_back(first.finish(10));
        results.push_back(second.finish(10));
    } else {
        results.push_back(run_once(cat, c, options));
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0 * static_cast<double>(results.size()));

    std::string said = c.said;
    for (std::size_t at; (at = said.find("{scratch}/")) != std::string::npos;) said.replace(at, 10, cat.scratch(""));
    for (const run_result& r : results) {
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(holds_line(r.err, said)) << "no line \"" << said << "\" in\n" << r.err;
    }
    // A list that is no file is left as it is, and never read here.
    if (std::filesystem::is_regular_file(cat.file("DSKMAST.DSK"))) {
        EXPECT_EQ(cat.master(), c.master_after.empty() ? master_before : c.master_after);
    }
    if (std::filesystem::is_regular_file(cat.file("DSKFREE.DSK"))) {
        EXPECT_EQ(cat.free(), c.free_after.empty() ? free_before : c.free_after);
    }
    if (c.left) c.left(cat);
}

// A list that is no file: a FIFO that no program writes, or a link to a
// device that never ends.  DSKSCAN's is made while drive A holds a disk.
std::function<void(const catalogue_dir&, run_options&)> no_file(const char* list, const char* device = nullptr) {
    return [list, device](const catalogue_dir& cat, run_options& options) {
        std::filesystem::remove(cat.file(list));
        if (device) std::filesystem::create_symlink(device, cat.file(list));
        else ASSERT_EQ(mkfifo(cat.file(list).c_str(), 0644), 0);
        (void)options;
    };
}
void expect_no_lock_file(const catalogue_dir& cat) { EXPECT_FALSE(exists(cat.file("DSKLOCK.$$$"))); }

// A disk for DSKSCAN as drive A, named on the command line: one file.
void host_disk(const catalogue_dir& cat, run_options& options) {
    std::string disk = cat.disk("a");
    put_file(disk + "/README.TXT", "hello");
    options.env.emplace_back("DSK_DRIVE_A", disk);
    options.args = {"a"};
}

void read_only(const catalogue_dir& cat, const char* name) { chmod(cat.file(name).c_str(), 0444); }

// Backups of an earlier rewrite, which a rewrite that fails must keep.
void older_backups(const catalogue_dir& cat, run_options&) {
    write_file(cat.file("DSKMAST.BAK"), "older master\r\n");
    write_file(cat.file("DSKFREE.BAK"), "older free\r\n");
}
void expect_older_backups(const catalogue_dir& cat) {
    dir_snapshot after = snapshot(cat.lists());
    EXPECT_EQ(after["DSKMAST.BAK"], "older master\r\n");
    EXPECT_EQ(after["DSKFREE.BAK"], "older free\r\n");
    EXPECT_FALSE(after.count("DSKMAST.BA$") || after.count("DSKFREE.BA$"));
}
void expect_no_backups(const catalogue_dir& cat) {
    for (const auto& [name, content] : snapshot(cat.lists()))
        EXPECT_FALSE(name.ends_with(".BAK") || name.ends_with(".BA$")) << name;
}

const hostile_case cases[] = {
    {"LockRefusedToTwoWritersAtOnce", "dskdrop", "5\n", "flock:*:37", nullptr, 1,
     "ERROR locking the catalogue.", "", "", true},
    {"LockRefusedToDskscan", "dskscan", "7\n", "flock:1:37", host_disk, 1, "ERROR locking the catalogue."},

    // A list that is no file cannot be opened: the program ends at once,
    // without having taken the lock.
    {"FifoFreeListThroughDskdrop", "dskdrop", "5\n", "", no_file("DSKFREE.DSK"), 1, "Can't open DSKFREE.DSK", "", "",
     false, expect_no_lock_file},
    {"FifoMasterListThroughDskscan", "dskscan", "7\n", "",
     [](const catalogue_dir& cat, run_options& o) {
         host_disk(cat, o);
         no_file("DSKMAST.DSK")(cat, o);
     },
     1, "Can't open DSKMAST.DSK", "", "", false, expect_no_lock_file},
    {"FifoMasterListThroughDsklist", "dsklist", "\n", "", no_file("DSKMAST.DSK"), 1, "Can't open DSKMAST.DSK"},
    {"FifoFreeListThroughDskhole", "dskhole", "\n", "", no_file("DSKFREE.DSK"), 1, "Can't open DSKFREE.DSK"},
    {"FifoFreeListThroughDskfind", "dskfind", "", "",
     [](const catalogue_dir& cat, run_options& o) {
         o.args = {"*.*"};
         no_file("DSKFREE.DSK")(cat, o);
     },
     2, "dskfind: Can't open DSKFREE.DSK"},
    {"FifoMasterListThroughDskcheck", "dskcheck", "", "", no_file("DSKMAST.DSK"), 2, "dskcheck: Can't open DSKMAST.DSK"},
    {"EndlessDeviceAsMasterListThroughDsklist", "dsklist", "\n", "", no_file("DSKMAST.DSK", "/dev/zero"), 1,
     "Can't open DSKMAST.DSK"},
    {"EndlessDeviceAsFreeListThroughDskdrop", "dskdrop", "5\n", "", no_file("DSKFREE.DSK", "/dev/zero"), 1,
     "Can't open DSKFREE.DSK"},
    // A changer whose list names a FIFO skips it, and the drive is empty.
    {"FifoInAChangerListThroughDskscan", "dskscan", "", "",
     [](const catalogue_dir& cat, run_options& o) {
         ASSERT_EQ(mkfifo(cat.scratch("pipe").c_str(), 0644), 0);
         write_file(cat.scratch("disks.m3u"), "pipe\n");
         o.env.emplace_back("DSK_DRIVE_A", cat.scratch("disks.m3u"));
         o.args = {"a"};
     },
     0, "\tSkipped {scratch}/pipe in {scratch}/disks.m3u: not a disk image"},

    // Lines that end in a carriage return alone are lines, and the
    // rewrite ends each with CR LF.
    {"BareCarriageReturnsThroughDskdrop", "dskdrop", "5\n", "",
     [](const catalogue_dir& cat, run_options&) {
         for (const char* list : {"DSKMAST.DSK", "DSKFREE.DSK"}) {
             std::string text = read_file(cat.file(list));
             for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at + 1, 1);
             write_file(cat.file(list), text);
         }
     },
     0, "\tDSKFREE.DSK purged. Now doing DSKMAST.DSK .", master_without_5, free_without_5},

    // Standard output that cannot be written, with the numbers given on
    // the command line: the program ends before the change, which its
    // report would not have told.
    {"NumbersGivenToDskdropWithAFullStandardOutput", "dskdrop", "", "",
     [](const catalogue_dir&, run_options& o) {
         o.args = {"5"};
         o.stdout_path = "/dev/full";
     },
     1, "ERROR writing standard output."},

    // A reply that cannot be read is no end of input.
    {"ConsoleReadFailsInDskdrop", "dskdrop", "5\n", "stdin:1:5", nullptr, 1, "ERROR reading the console."},
    {"ConsoleReadFailsInDskscan", "dskscan", "7\n", "stdin:1:5", host_disk, 1, "ERROR reading the console."},
    {"ConsoleReadFailsInDsklist", "dsklist", "\n", "stdin:1:5", nullptr, 1, "ERROR reading the console.", "", "",
     false, [](const catalogue_dir& cat) { EXPECT_FALSE(exists(cat.file("DSKLIST.DSK"))); }},
    {"ConsoleReadFailsInDskhole", "dskhole", "\n", "stdin:1:5", nullptr, 1,
     "  or just <CR> for single column:ERROR reading the console."},

    // A read-only list keeps its content, and so does the other list.
    {"ReadOnlyMasterListThroughDskdrop", "dskdrop", "5\n", "",
     [](const catalogue_dir& cat, run_options&) { read_only(cat, "DSKMAST.DSK"); }, 1,
     "ERROR renaming DSKMAST.$$$ to .DSK", "", "", false, expect_no_backups},
    {"ReadOnlyFreeListThroughDskscan", "dskscan", "7\n", "",
     [](const catalogue_dir& cat, run_options& o) {
         host_disk(cat, o);
         read_only(cat, "DSKFREE.DSK");
     },
     1, "ERROR renaming DSKFREE.$$$ to .DSK", "", "", false, expect_no_backups},

    // Once the free list has its new content the commit stands: a rename of
    // the master list that fails once is made again, and the run ends whole.
    {"MasterListRenameFailsOnceAfterTheFreeLists", "dskdrop", "5\n", "rename:4:5", nullptr, 0,
     "\tDSKFREE.DSK purged. Now doing DSKMAST.DSK .", master_without_5, free_without_5, false,
     [](const catalogue_dir& cat) { EXPECT_EQ(read_file(cat.file("DSKLOCK.$$$")), ""); }},

    // A commit record that cannot be forced to storage calls the commit
    // off: the next writer must not make the change.
    {"CommitRecordNotForcedToStorage", "dskdrop", "5\n", "fsync:3:5", nullptr, 1, "ERROR writing DSKLOCK.$$$", "", "",
     false,
     [](const catalogue_dir& cat) {
         EXPECT_EQ(cat.run("dskdrop", "999\n").status, 0);
         EXPECT_EQ(cat.master(), master_before);
         EXPECT_EQ(cat.free(), free_before);
     }},

    // A backup that cannot be made keeps the backups before, both of them.
    {"FreeListBackupFails", "dskdrop", "5\n", "link:1:5", older_backups, 1, "ERROR renaming DSKFREE.DSK to .BAK",
     "", "", false, expect_older_backups},
    {"MasterListBackupFailsAfterTheFreeLists", "dskdrop", "5\n", "link:2:5", older_backups, 1,
     "ERROR renaming DSKMAST.DSK to .BAK", "", "", false, expect_older_backups},
};

INSTANTIATE_TEST_SUITE_P(Programs, HostileConditions, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
