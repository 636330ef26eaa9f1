// DSKCHECK as a user runs it: the lists in the current directory, the
// report on standard output, status 0 for a sound catalogue, 1 for one
// with faults, 2 when it cannot be read.  The lists are never changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue_dir.h"
#include "list_files.h"
#include "scratch.h"
#include "sound_catalogue.h"
#include "text_diff.h"

using namespace dsktest;

namespace {

using namespace sound;

// A master line from its fields, as DSKSCAN writes them.
std::string mline(const char* name, const char* size, const char* disk, const std::string& path = "") {
    char line[64];
    std::snprintf(line, sizeof line, "%-12s %7s %s/", name, size, disk);
    return line + path;
}

run_result check(const std::string& master, const std::string& free) {
    catalogue_dir cat(master, free);
    dir_snapshot before = snapshot(cat.lists());
    run_result r = cat.run("dskcheck", "");
    EXPECT_EQ(snapshot(cat.lists()), before) << "the lists changed";
    return r;
}

TEST(Dskcheck, ASoundCatalogueGivesStatus0AndNoOutput) {
    struct {
        const char* what;
        std::string master, free;
    } cases[] = {
        {"lists of CR LF lines", list({m1, m2, m3, m4}), list({f1, f2})},
        {"both lists empty", "", ""},
        {"bare line feeds", list({m1, m2, m3, m4}, "\n"), list({f1, f2}, "\n")},
        {"last lines without line end", list({m1, m2, m3}) + m4, list({f1}) + f2},
        {"a Ctrl-Z as the old end-of-file mark", list({m1, m2, m3, m4}) + "\x1a\x1a", list({f1, f2}) + "\x1a\r\n"},
        // A disk catalogued without files has its free line alone.
        {"a disk in the free list only", list({m1, m2, m3, m4}), list({f1, f2, "  500K 009 EMPTY"})},
        {"sizes and free space in larger units, a long path, equal free space",
         list({mline("BIG.dat", "9765K", "003"), mline("HUGE.img", "2048M", "003", std::string(200, 'x')),
               mline("X.com", "1", "004"), mline("Y.com", "1", "005"), mline("ZERO", "0", "003", "a\\b_~1\\c")}),
         list({"  100K 003 ", "  100K 004 ", "  100M 005 X-1#"})},
    };
    for (const auto& c : cases) {
        run_result r = check(c.master, c.free);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, "") << c.what;
    }
}

struct damage {
    const char* what;
    std::string master, free, report;
};

class DskcheckDamage : public testing::TestWithParam<damage> {};

TEST_P(DskcheckDamage, EachFaultIsReportedByListAndLine) {
    const damage& d = GetParam();
    run_result r = check(d.master, d.free);
    EXPECT_EQ(r.status, 1);
    EXPECT_SAME_TEXT(r.out, d.report);
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DskcheckDamage,
    testing::Values(
        damage{"garbage_line", list({m1, "garbage", m2, m3, m4}), list({f1, f2}),
               "DSKMAST.DSK line 2: not a master line: shorter than 25 characters\n"},
        damage{"short_line", list({m1, m2.substr(0, 24), m3, m4}), list({f1, f2}),
               "DSKMAST.DSK line 2: not a master line: shorter than 25 characters\n"},
        damage{"hello_in_the_free_list", list({m1, m2, m3, m4}), list({f1, "hello", f2}),
               "DSKFREE.DSK line 2: not a free line: shorter than 11 characters\n"},
        damage{"byte_order_mark", "\xEF\xBB\xBF" + list({m1, m2, m3, m4}), "\xEF\xBB\xBF" + list({f1, f2}),
               "DSKMAST.DSK line 1: byte order mark before the first line\n"
               "DSKFREE.DSK line 1: byte order mark before the first line\n"},
        // The lines after the Ctrl-Z are still looked at: the last one is
        // out of place.
        damage{"ctrl_z_in_the_middle", list({m1, m2}) + "\x1a" + list({m3, m4, m1}), list({f1, f2}),
               "DSKMAST.DSK line 3: Ctrl-Z before the end of the list: no program reads past it\n"
               "DSKMAST.DSK line 5: out of order: sorts before line 4\n"},
        // What follows a Ctrl-Z inside a line is a line of its own.
        damage{"ctrl_z_inside_a_line", list({m1, m2 + "\x1a" + "tail", m3, m4}), list({f1, f2}),
               "DSKMAST.DSK line 2: Ctrl-Z before the end of the list: no program reads past it\n"
               "DSKMAST.DSK line 2: not a master line: shorter than 25 characters\n"},
        damage{"out_of_order", list({m1, m3, m2, m4}), list({f1, f2}),
               "DSKMAST.DSK line 3: out of order: sorts before line 2\n"},
        damage{"repeated_line", list({m1, m2, m2, m2, m3, m4}), list({f1, f2}),
               "DSKMAST.DSK line 3: repeats line 2\nDSKMAST.DSK line 4: repeats line 2\n"},
        damage{"free_list_out_of_order", list({m1, m2, m3, m4}), list({f2, f1}),
               "DSKFREE.DSK line 2: out of order: less free space than line 1\n"},
        damage{"disk_twice_in_the_free_list", list({m1, m2, m3, m4}), list({f1, f2, "  300K 002 SPARE"}),
               "DSKFREE.DSK line 3: disk 002 again, first on line 1\n"},
        damage{"disk_in_the_master_list_only", list({m1, m2, m3, m4, mline("ZAP.com", "1", "003")}),
               list({f1, f2, "  500K 009 "}), "DSKMAST.DSK line 5: disk 003 has no line in DSKFREE.DSK\n"},
        damage{"fields", list({"autoexec.bat     128 001/", "AUTOEXEC.BAT     128 001/", "COMMAND.com    025307 01/",
                               "COMMAND.com   025307 001/", "COMMAND.com    25307 00x/", "COMMAND.com    25307 001-",
                               "COMMAND.com    25307 001/DOS", "COMMAND.com    25307 001/dos\\", "COMMANDXY.com  25307 001/",
                               "COMMAND.com    25307 001/a\\\\b", "COMMAND.com\t   25307 001/"}),
               list({"  10xK 001 ", "  100K 001 work", "  100K0001 ", "  100K 0a1 ", " 0100K 001 ",
                     "  100K 001 TOOLONGLABEL"}),
               "DSKMAST.DSK line 1: not a master line: name field (offsets 0-11) holds no 8.3 name in catalogue case\n"
               "DSKMAST.DSK line 2: not a master line: name field (offsets 0-11) holds no 8.3 name in catalogue case\n"
               "DSKMAST.DSK line 3: not a master line: no blank at offset 12 or 20\n"
               "DSKMAST.DSK line 4: not a master line: size field (offsets 13-19) holds no size\n"
               "DSKMAST.DSK line 5: not a master line: no disk number at offsets 21-23\n"
               "DSKMAST.DSK line 6: not a master line: no \"/\" at offset 24\n"
               "DSKMAST.DSK line 7: not a master line: path field (from offset 25) holds no directory path in lower case\n"
               "DSKMAST.DSK line 8: not a master line: path field (from offset 25) holds no directory path in lower case\n"
               "DSKMAST.DSK line 9: not a master line: name field (offsets 0-11) holds no 8.3 name in catalogue case\n"
               "DSKMAST.DSK line 10: not a master line: path field (from offset 25) holds no directory path in lower case\n"
               "DSKMAST.DSK line 11: not a master line: name field (offsets 0-11) holds no 8.3 name in catalogue case\n"
               "DSKFREE.DSK line 1: not a free line: free-space field (offsets 0-5) holds no amount and unit\n"
               "DSKFREE.DSK line 2: not a free line: label (from offset 11) is no upper-case word of at most 9 characters\n"
               "DSKFREE.DSK line 3: not a free line: no blank at offset 6 or 10\n"
               "DSKFREE.DSK line 4: not a free line: no disk number at offsets 7-9\n"
               "DSKFREE.DSK line 5: not a free line: free-space field (offsets 0-5) holds no amount and unit\n"
               "DSKFREE.DSK line 6: not a free line: label (from offset 11) is no upper-case word of at most 9 characters\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// Line n of a long sound run of disk 001, its path past sixteen bytes.
std::string usual(int n, const char* disk = "001", const std::string& path = "src\\lib\\deep\\deeper") {
    char name[16], size[16];
    std::snprintf(name, sizeof name, "FILE%04d.com", n);
    std::snprintf(size, sizeof size, "%d", 7 * n + 1);
    return mline(name, size, disk, path);
}

// Most lines of a list are taken by a quicker look than the one at each
// field; every line that look cannot vouch for must still be found, on
// its line, and the run of lines around it taken as before.
TEST(Dskcheck, AFaultInALongRunOfSoundLinesIsFoundOnItsLine) {
    const std::string path_fault =
        "DSKMAST.DSK line 150: not a master line: path field (from offset 25) holds no directory path in lower case\n";
    struct {
        const char* what;
        std::vector<std::pair<int, std::string>> lines;  // line number, text with its line end
        std::string report;
    } cases[] = {
        {"upper case past the first sixteen bytes of the path",
         {{150, usual(150, "001", "src\\lib\\deep\\deepeR") + "\r\n"}}, path_fault},
        {"two backslashes together", {{150, usual(150, "001", "src\\\\lib\\deep") + "\r\n"}}, path_fault},
        {"a backslash at the end", {{150, usual(150, "001", "src\\lib\\") + "\r\n"}}, path_fault},
        {"a backslash first", {{150, usual(150, "001", "\\src\\lib") + "\r\n"}}, path_fault},
        {"a tab in the path", {{150, usual(150, "001", "src\\l\tib") + "\r\n"}}, path_fault},
        {"DEL in the path", {{150, usual(150, "001", "src\\lib\x7f") + "\r\n"}}, path_fault},
        {"lower case before the dot", {{150, mline("FILe0150.com", "1051", "001") + "\r\n"}},
         "DSKMAST.DSK line 150: not a master line: name field (offsets 0-11) holds no 8.3 name in catalogue case\n"},
        {"a leading zero in the size", {{150, mline("FILE0150.com", "01051", "001") + "\r\n"}},
         "DSKMAST.DSK line 150: not a master line: size field (offsets 13-19) holds no size\n"},
        {"two lines swapped", {{150, usual(151) + "\r\n"}, {151, usual(150) + "\r\n"}},
         "DSKMAST.DSK line 151: out of order: sorts before line 150\n"},
        {"a line repeated", {{150, usual(149) + "\r\n"}}, "DSKMAST.DSK line 150: repeats line 149\n"},
        {"the same first 24 bytes, a path that sorts before",
         {{150, usual(149, "001", "src\\lib\\deep\\deepea") + "\r\n"}},
         "DSKMAST.DSK line 150: out of order: sorts before line 149\n"},
        {"a disk that the free list does not hold", {{150, usual(150, "003") + "\r\n"}, {200, usual(200, "003") + "\r\n"}},
         "DSKMAST.DSK line 150: disk 003 has no line in DSKFREE.DSK\n"},
        // Sound lines, where the look at a path crosses sixteen bytes.
        {"a bare line feed, the root, paths of 15, 16 and 17 bytes",
         {{150, usual(150) + "\n"}, {151, usual(151, "001", "") + "\r\n"},
          {152, usual(152, "001", std::string(15, 'p')) + "\r\n"},
          {153, usual(153, "001", std::string(16, 'p')) + "\r\n"},
          {154, usual(154, "001", std::string(17, 'p')) + "\r\n"}},
         ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        for (int n = 1; n <= 300; ++n) lines.push_back(usual(n) + "\r\n");
        for (const auto& [n, text] : c.lines) lines[static_cast<std::size_t>(n - 1)] = text;
        std::string master;
        for (const auto& l : lines) master += l;
        run_result r = check(master, list({"  100K 001 WORK"}));
        EXPECT_EQ(r.status, c.report.empty() ? 0 : 1) << c.what;
        EXPECT_SAME_TEXT(r.out, c.report) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
    }
}

TEST(Dskcheck, AListThatCannotBeOpenedEndsWithStatus2) {
    for (const char* gone : {"DSKMAST.DSK", "DSKFREE.DSK"}) {
        catalogue_dir cat(list({m1}), list({f2}));
        std::remove(cat.file(gone).c_str());
        run_result r = cat.run("dskcheck", "");
        EXPECT_EQ(r.status, 2) << gone;
        EXPECT_EQ(r.out, "") << gone;
        EXPECT_EQ(r.err, std::string("dskcheck: Can't open ") + gone + "\n");
    }
}

}  // namespace
