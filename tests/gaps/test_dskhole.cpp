// DSKHOLE as the user runs it: the free list in the current directory, the
// column question answered on standard input, the report on standard output.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "list_files.h"
#include "run_program.h"
#include "scratch.h"

using namespace dsktest;

namespace {

const std::string banner =
    "\tDSKHOLE Ver 1.1 10/29/85\n"
    "\tPart of the disk catalogue: DSKSCAN, DSKLIST, DSKDROP, DSKHOLE.\n"
    "\tReads the free list only; no list is changed.\n"
    "\t Produces list of UNcataloged disks from DSKFREE.DSK.\n"
    "\t  Writes to stdout.  Use redirection for file output.\n"
    "\tCall this program from subdir containing DSKFREE.DSK.\n";
const std::string question = "\nEnter any char for multi column,\n  or just <CR> for single column:";

// A free list with a line for every number from 000 to 999 except `gaps`,
// in the order of free space as DSKSCAN writes it.
std::string free_list_without(const std::set<int>& gaps) {
    std::string list;
    for (int n = 0; n < 1000; ++n) {
        if (gaps.count(n)) continue;
        char line[32];
        std::snprintf(line, sizeof line, "%5dK %03d %s\r\n", 100 + n, n, n % 3 ? "" : "LABEL");
        list += line;
    }
    return list;
}

struct hole_run {
    run_result result;
    std::string body;  // the report after its header
    bool header_ok = false;
};

hole_run run_dskhole(const std::string& free_list, const std::string& reply, bool with_list = true,
                     std::vector<std::string> args = {}) {
    scratch_dir dir;
    if (with_list) write_file(dir / "DSKFREE.DSK", free_list);
    dir_snapshot before = snapshot(dir.path());
    std::time_t from = std::time(nullptr);
    hole_run run;
    run_options options;
    options.args = std::move(args);
    run.result = run_in(dir.path(), "dskhole", reply, options);
    std::time_t to = std::time(nullptr);
    EXPECT_EQ(snapshot(dir.path()), before) << "DSKHOLE changed the directory";
    const std::string& out = run.result.out;
    const std::string start = "\nGaps in DSKFREE.DSK, printed ";
    const std::string rest = "\nThe following disks have NOT been cataloged.\n\n";
    std::size_t at = start.size();
    if (out.compare(0, start.size(), start) == 0 && stamp_at(out, at, stamps_between(from, to)) &&
        out.compare(at, rest.size(), rest) == 0) {
        run.header_ok = true;
        run.body = out.substr(at + rest.size());
    }
    return run;
}

}  // namespace

TEST(Dskhole, WorkedExampleInBothModes) {
    std::string list = free_list_without({3, 5, 6, 7, 20, 998, 999});
    hole_run multi = run_dskhole(list, "x\n");
    EXPECT_EQ(multi.result.status, 0);
    EXPECT_TRUE(multi.header_ok) << multi.result.out;
    EXPECT_EQ(multi.body, "003 005-007 020 998-999 \n");
    EXPECT_EQ(multi.result.err, banner + question);

    hole_run single = run_dskhole(list, "\n");
    EXPECT_TRUE(single.header_ok) << single.result.out;
    EXPECT_EQ(single.body, "003 \n005-007 \n020 \n998-999 \n");
    EXPECT_EQ(single.result.err, banner + question);
}

TEST(Dskhole, RowsAndRuns) {
    std::set<int> even_100_to_122, ten_lone, nine_lone_and_run;
    for (int n = 100; n <= 122; n += 2) even_100_to_122.insert(n);
    for (int n = 0; n < 20; n += 2) ten_lone.insert(n);
    for (int n = 0; n < 18; n += 2) nine_lone_and_run.insert(n);
    nine_lone_and_run.insert({500, 501, 502, 700});
    struct {
        const char* what;
        std::set<int> gaps;
        std::string reply, body;
    } cases[] = {
        {"every number catalogued, single", {}, "\n", ""},
        {"every number catalogued, multi", {}, "x\n", "\n"},
        {"twelve even numbers", even_100_to_122, "x\n",
         "100 102 104 106 108 110 112 114 116 118 \n\n120 122 \n"},
        {"ten lone gaps fill one row", ten_lone, "x\n",
         "000 002 004 006 008 010 012 014 016 018 \n\n\n"},
        {"a run on the last unit makes a row of 11", nine_lone_and_run, "x\n",
         "000 002 004 006 008 010 012 014 016 500-502 \n\n700 \n"},
        {"000 and 999 alone", {0, 999}, "\n", "000 \n999 \n"},
        {"a run up to 999", {997, 998, 999}, "\n", "997-999 \n"},
        {"a blank reply asks for rows", {1, 2}, " \n", "001-002 \n"},
        {"no reply at all: one column", {1, 5}, "", "001 \n005 \n"},
        {"a long reply still means rows", {1, 5}, std::string(400, 'y') + "\n", "001 005 \n"},
    };
    for (const auto& c : cases) {
        hole_run run = run_dskhole(free_list_without(c.gaps), c.reply);
        EXPECT_EQ(run.result.status, 0) << c.what;
        EXPECT_TRUE(run.header_ok) << c.what << "\n" << run.result.out;
        EXPECT_EQ(run.body, c.body) << c.what;
    }
}

TEST(Dskhole, HowFreeLinesAreRead) {
    struct {
        const char* what;
        std::string list, body;  // single-column body
    } cases[] = {
        {"empty list", "", "000-999 \n"},
        {"Ctrl-Z first", "\x1a" "  100K 005 \r\n", "000-999 \n"},
        {"lines after a Ctrl-Z are not read",
         "  100K 005 \r\n\x1a  200K 006 \r\n", "000-004 \n006-999 \n"},
        {"bare line feeds, no end on the last line, any order, repeats",
         "  300K 007 \n  100K 003 \n  200K 007 X\n  150K 001", "000 \n002 \n004-006 \n008-999 \n"},
        {"blanks, tabs and a plus sign before the number",
         "  100K   4\r\n  100K \t+6 \r\n", "000-003 \n005 \n007-999 \n"},
        {"no digits at offset 7 counts as disk 000", "  100K ABC\r\n", "001-999 \n"},
        {"numbers outside 0-999 and short lines change nothing",
         "  100K 1000\r\n  100K -5\r\n  100K 99999999999999999999\r\n  100K \r\n12\r\n",
         "000-999 \n"},
        {"the number ends at the first non-digit", "  100K 12x34\r\n", "000-011 \n013-999 \n"},
        {"free-space digits before offset 7 do not count", "  998K 500 \r\n", "000-499 \n501-999 \n"},
    };
    for (const auto& c : cases) {
        hole_run run = run_dskhole(c.list, "\n");
        EXPECT_EQ(run.result.status, 0) << c.what;
        EXPECT_TRUE(run.header_ok) << c.what;
        EXPECT_EQ(run.body, c.body) << c.what;
    }
}

TEST(Dskhole, MissingFreeListStopsBeforeTheQuestion) {
    hole_run run = run_dskhole("", "x\n", false);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, banner + "Can't open DSKFREE.DSK\n");
}

TEST(Dskhole, FindsTheFreeListInAnyCase) {
    scratch_dir dir;
    write_file(dir / "dskfree.dsk", free_list_without({42}));
    run_result r = run_in(dir.path(), "dskhole", "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("cataloged.\n\n042 \n"), std::string::npos) << r.out;
}

// The column options answer the question without asking it.
TEST(DskholeArguments, ColumnOptionsAnswerTheQuestion) {
    std::string list = free_list_without({3, 5, 6, 7, 20, 998, 999});
    struct {
        std::vector<std::string> args;
        const char* reply;  // the typed answer the options stand for
    } cases[] = {
        {{"-m"}, "x\n"}, {{"--multi-column"}, "x\n"}, {{"-1"}, "\n"},
        {{"--single-column"}, "\n"}, {{"-1", "-m"}, "x\n"}, {{"-m", "-1"}, "\n"},
    };
    for (const auto& c : cases) {
        hole_run asked = run_dskhole(list, c.reply);
        hole_run given = run_dskhole(list, "x\n", true, c.args);
        EXPECT_EQ(given.result.status, 0) << c.args[0];
        EXPECT_TRUE(given.header_ok) << given.result.out;
        EXPECT_EQ(given.body, asked.body) << c.args[0];
        EXPECT_EQ(given.result.err, banner) << "no question: " << c.args[0];
    }
}
