// DSKFIND as a user runs it: patterns on the command line, the lists in the
// current directory, the found lines on standard output, grep's statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "catalogue_dir.h"
#include "drives/dos_patterns.h"
#include "fault_seam.h"
#include "list_files.h"
#include "scratch.h"
#include "text_diff.h"

using namespace dsktest;

namespace {

// A master line as DSKSCAN writes it, without its line end.
std::string mline(const char* name, long size, int disk, const char* path = "") {
    char line[256];
    std::snprintf(line, sizeof line, "%-12s %7ld %03d/%s", name, size, disk, path);
    return line;
}

std::string sorted_list(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// Three disks: 001 labelled WORK, 002 without a label, 005 labelled TOOLS;
// nested directories, names with and without extension, COMMAND.com on
// two disks, and a disk (007) with no line in the free list.
const std::string master = sorted_list({
    mline("COMMAND.com", 25307, 1), mline("AUTOEXEC.bat", 128, 1), mline("README", 64, 1, "util"),
    mline("A1.com", 300, 1, "util"), mline("MASM.exe", 103175, 2, "util\\asm"), mline("AB.txt", 12, 2),
    mline("A.doc", 1, 2, "util"), mline("COMMAND.com", 25307, 5), mline("X.com", 9, 5, "util"),
    mline("LINK.exe", 43988, 5, "util\\asm"), mline("ABC.com", 7, 7, "games")});
const std::string free_list = "  100K 002 \r\n  200K 001 WORK\r\n  300K 005 TOOLS\r\n";

// How a found line shows: the list's first 24 columns, the label in 9.
std::string shown(const char* name, long size, int disk, const char* label, const char* path = "") {
    char line[256];
    std::snprintf(line, sizeof line, "%-12s %7ld %03d %-9s A:\\%s\n", name, size, disk, label, path);
    return line;
}

struct find_case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string out;
};

class DskfindCases : public testing::TestWithParam<find_case> {};

TEST_P(DskfindCases, ShowsTheMatchingLinesInListOrder) {
    const find_case& c = GetParam();
    catalogue_dir cat(master, free_list);
    dir_snapshot before = snapshot(cat.lists());
    run_result r = cat.run("dskfind", "", drive_options({}, c.args));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_SAME_TEXT(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(snapshot(cat.lists()), before) << "the lists changed";
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, DskfindCases,
    testing::Values(
        find_case{"com_files", {"*.COM"}, 0,
                  shown("A1.com", 300, 1, "WORK", "util") + shown("ABC.com", 7, 7, "", "games") +
                      shown("COMMAND.com", 25307, 1, "WORK") + shown("COMMAND.com", 25307, 5, "TOOLS") +
                      shown("X.com", 9, 5, "TOOLS", "util")},
        // "?" also matches the padding: A.doc is A?.* as well.
        find_case{"question_mark", {"a?.*"}, 0,
                  shown("A.doc", 1, 2, "", "util") + shown("A1.com", 300, 1, "WORK", "util") +
                      shown("AB.txt", 12, 2, "")},
        find_case{"directory_alone", {"UTIL\\*.*"}, 0,
                  shown("A.doc", 1, 2, "", "util") + shown("A1.com", 300, 1, "WORK", "util") +
                      shown("README", 64, 1, "WORK", "util") + shown("X.com", 9, 5, "TOOLS", "util")},
        find_case{"nested_directory_with_drive", {"a:\\util\\asm\\*.EXE"}, 0,
                  shown("LINK.exe", 43988, 5, "TOOLS", "util\\asm") + shown("MASM.exe", 103175, 2, "", "util\\asm")},
        find_case{"root_only", {"\\*.com"}, 0,
                  shown("COMMAND.com", 25307, 1, "WORK") + shown("COMMAND.com", 25307, 5, "TOOLS")},
        find_case{"star_is_no_extension", {"*"}, 0, shown("README", 64, 1, "WORK", "util")},
        find_case{"several_patterns_each_line_once", {"README", "*.BAT", "R*"}, 0,
                  shown("AUTOEXEC.bat", 128, 1, "WORK") + shown("README", 64, 1, "WORK", "util")},
        find_case{"one_disk", {"--disk=5", "*.COM"}, 0,
                  shown("COMMAND.com", 25307, 5, "TOOLS") + shown("X.com", 9, 5, "TOOLS", "util")},
        find_case{"one_disk_apart", {"--disk", "002", "*.*"}, 0,
                  shown("A.doc", 1, 2, "", "util") + shown("AB.txt", 12, 2, "") +
                      shown("MASM.exe", 103175, 2, "", "util\\asm")},
        find_case{"no_match", {"NOSUCH.*"}, 1, ""},
        find_case{"no_match_on_that_disk", {"--disk=2", "COMMAND.COM"}, 1, ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Dskfind, ErrorsEndWithStatus2) {
    struct {
        const char* what;
        bool master, free;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"missing master list", false, true, {"*.*"}, "dskfind: Can't open DSKMAST.DSK\n"},
        {"missing free list", true, false, {"*.*"}, "dskfind: Can't open DSKFREE.DSK\n"},
        {"no pattern", true, true, {"--disk=1"}, "dskfind: no pattern given\nTry 'dskfind --help' for more information.\n"},
        {"bad disk number", true, true, {"--disk=1000", "*.*"},
         "dskfind: not a disk number: '1000'\nTry 'dskfind --help' for more information.\n"},
        {"bad format", true, true, {"--format=xml", "*.*"},
         "dskfind: unknown format 'xml' (text or csv)\nTry 'dskfind --help' for more information.\n"},
        {"empty directory name", true, true, {"UTIL\\\\*.*"},
         "dskfind: not a pattern: 'UTIL\\\\*.*'\nTry 'dskfind --help' for more information.\n"},
    };
    for (const auto& c : cases) {
        catalogue_dir cat(master, free_list);
        if (!c.master) std::remove(cat.file("DSKMAST.DSK").c_str());
        if (!c.free) std::remove(cat.file("DSKFREE.DSK").c_str());
        run_result r = cat.run("dskfind", "", drive_options({}, c.args));
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

TEST(Dskfind, AListThatCannotBeReadToItsEndIsAnErrorNotANoMatch) {
    // The free list takes two reads (its bytes, then the end); the third
    // read is the master list's first.
    catalogue_dir cat(master, free_list);
    run_result r = run_with_faults(cat.lists(), "dskfind", "", "read:3:5", drive_options({}, {"NOSUCH.*"}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dskfind: ERROR reading DSKMAST.DSK\n");
    r = run_with_faults(cat.lists(), "dskfind", "", "read:1:5", drive_options({}, {"*.*"}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "dskfind: ERROR reading DSKFREE.DSK\n");
}

TEST(Dskfind, AFullStandardOutputIsAnError) {
    catalogue_dir cat(master, free_list);
    run_options o = drive_options({}, {"*.*"});
    o.stdout_path = "/dev/full";
    run_result r = cat.run("dskfind", "", o);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dskfind: ERROR writing standard output.\n");
}

// CSV as Python's csv module reads it back: a header and one row a line,
// fields with commas and quotes quoted.
TEST(Dskfind, CsvReadsBackWithPythonsCsvModule) {
    std::string odd = mline("QUOTE.txt", 5, 5, "say \"hi\", there");
    catalogue_dir cat(sorted_list({mline("COMMAND.com", 25307, 1), mline("COMMAND.com", 25307, 2, "dos"),
                                   odd, "BIG.dat        9765K 001/"}),
                      "  100K 002 \r\n  200K 001 WORK,HOME\r\n  300K 005 TOOLS\r\n");
    run_options o = drive_options({}, {"--format=csv", "*.*"});
    o.stdout_path = cat.scratch("found.csv");
    run_result r = cat.run("dskfind", "", o);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string csv = read_file(cat.scratch("found.csv"));
    EXPECT_TRUE(csv.ends_with("\r\n")) << "RFC 4180 ends records with CR LF";
    run_result parsed = run_command(
        {"python3", "-c",
         "import csv, sys\n"
         "for row in csv.reader(open(sys.argv[1], newline='')): print('|'.join(row))\n",
         cat.scratch("found.csv")});
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_SAME_TEXT(parsed.out,
                     "name|size|disk|label|directory\n"
                     "BIG.dat|9765K|001|WORK,HOME|A:\\\n"
                     "COMMAND.com|25307|001|WORK,HOME|A:\\\n"
                     "COMMAND.com|25307|002||A:\\dos\n"
                     "QUOTE.txt|5|005|TOOLS|A:\\say \"hi\", there\n");
}

// The quick looks that pass most lines over (the first byte of a line, the
// name's form in its field) must never pass over a line that the drive
// layer's matcher takes: names of every shape against every kind of
// pattern, through the program, against dsk::fcb_matches.  Lines with
// stray carriage returns are read as the list reader reads them.
TEST(Dskfind, FindsExactlyWhatTheDriveLayersMatcherMatches) {
    const std::vector<std::string> names = {
        "COMMAND.com", "command.com", "COMMAND.COM", "COMMANDX.com", "C.c",     "CO",        "COMMAND",
        "ABCDEFGH.ijk", "ABCDEFGHIJ",  "ABCDEFGHI.cc", "A.B.C",  "A.",      "A..",       ".HIDDEN",
        ".",           "..",          "A B.txt",     " LEAD.x", "AB   CD", "",        "STAR*.com", "*.*",
        "\xe9T\xc9.doc", "TAB\tX.com", "ZZ.ZZZ",      "Z.ZZZZ", "COM.com", "comm.and",  "X.COMMAND",
        "README",      "READ.me",     "r.e",         "1.2",    "_~1.TXT", "#.#",       "c"};
    const std::vector<std::string> patterns = {
        "*.COM", "COMMAND.COM", "C*.*", "c?.*", "*", "*.*", "A?.*", "?.?", "*.C", "A.B", "A.", "READ*",
        "r*.e", "ABCDEFGHXX.IJK", "?B*.*", "\xc9*.*", "\xe9*.*", "Z*.Z??", "#*", "C", "*.?",
        "COMMAND.COMMAND", "1*.*", "_*.TXT", "??????D*.*"};
    std::vector<std::string> lines;
    int disk = 0;
    for (const std::string& name : names) {
        char field[13];
        std::snprintf(field, sizeof field, "%-12.12s", name.c_str());
        std::string line = std::string(field) + "      42 " + (disk < 10 ? "00" : "0") + std::to_string(disk) + "/";
        lines.push_back(line);
        ++disk;
    }
    std::string list = sorted_list(lines);
    // The same names once more after a line with a stray carriage return,
    // from where the program reads line by line; one of them begins with it.
    std::string tail = "\rCOMMAND.com      42 099/\r\n";
    for (const std::string& line : lines) tail += line + "\n";
    catalogue_dir cat(list + tail, "");
    for (const std::string& pattern : patterns) {
        std::string expected;
        auto add = [&](const std::string& line) {
            std::string name = line.substr(0, 12);
            std::size_t last = name.find_last_not_of(' ');
            name.resize(last == std::string::npos ? 0 : last + 1);
            if (dsk::fcb_matches(dsk::fcb_form(pattern), dsk::fcb_form(name)))
                expected += line.substr(0, 24) + "           A:\\\n";
        };
        for (std::size_t at = 0; at < list.size(); at = list.find('\n', at) + 1)
            add(list.substr(at, list.find('\r', at) - at));
        add("COMMAND.com      42 099/");
        for (const std::string& line : lines) add(line);
        run_result r = cat.run("dskfind", "", drive_options({}, {"--", pattern}));
        EXPECT_EQ(r.status, expected.empty() ? 1 : 0) << pattern << ": " << r.err;
        EXPECT_SAME_TEXT(r.out, expected) << "pattern " << pattern;
    }
}

TEST(Dskfind, TheLabelIsTheFirstFreeLineOfTheDisk) {
    catalogue_dir cat(sorted_list({mline("A.com", 1, 3), mline("B.com", 1, 4)}),
                      "    1K 003 FIRST\r\n    2K 003 SECOND\r\nhello\r\n    3K 004\r\n");
    run_result r = cat.run("dskfind", "", drive_options({}, {"*.COM"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, shown("A.com", 1, 3, "FIRST") + shown("B.com", 1, 4, ""));
}

}  // namespace
