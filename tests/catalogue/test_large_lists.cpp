// Lists of many blocks, as the passes read them: the purge and the index
// look through whole blocks of plain CR LF lines and fall back to one line
// at a time where a line is not plain.  Their results must be those of the
// line-by-line rules whatever the lines look like and wherever a block ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_files.h"
#include "run_program.h"
#include "scratch.h"

using namespace dsktest;

namespace {

// About 1.2 MB of master lines (several reader blocks), the disks 000-049,
// with lines that try the block search: short lines whose next line's
// digits stand where a disk number would, a line that ends just before its
// number would, and the number elsewhere in the line.
std::vector<std::string> master_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 40000; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "F%07d.DAT  %7d %03d/DIR%03d", i / 3, i % 9000, i % 50, i % 50);
        lines.push_back(line);
        if (i % 997 == 0) {
            // Its offsets 21-23 in the file are the next line's first bytes.
            lines.push_back("SHORTLINE0123456789");
            lines.push_back("007.DAT           1 012/");
        }
        if (i % 1511 == 0) lines.push_back("F0000000.DAT      12 00");  // ends before a whole number
    }
    return lines;
}

// `shape` picks a line end for the lines from `from` on.
std::string list_of(const std::vector<std::string>& lines, std::size_t from, const std::string& odd) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i >= from && i % 7 == 0 ? odd : "\r\n");
    return text;
}

// The line-by-line rule: a line goes when its text holds the number at 21.
std::string purged(const std::vector<std::string>& lines, std::size_t from, const std::string& odd,
                   const std::string& number, int& dropped) {
    std::string text;
    dropped = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        std::string seen = l;
        if (i >= from && i % 7 == 0 && odd == "x\r\r\n") seen += "x";  // stray carriage returns dropped
        if (seen.size() >= 24 && seen.compare(21, 3, number) == 0) {
            ++dropped;
            continue;
        }
        text += seen + "\r\n";
    }
    return text;
}

struct shape {
    const char* name;
    std::size_t from;  // the first line that may be odd
    const char* odd;   // its line end
};

const shape shapes[] = {
    {"all plain", 0, "\r\n"},
    {"bare line feeds from the third block on", 20000, "\n"},
    {"stray carriage returns from the second block on", 9000, "x\r\r\n"},
};

}  // namespace

TEST(LargeLists, PurgeDropsExactlyTheDisksLinesInEveryShapeOfList) {
    const auto lines = master_lines();
    for (const shape& s : shapes) {
        SCOPED_TRACE(s.name);
        scratch_dir dir;
        write_file(dir / "DSKMAST.DSK", list_of(lines, s.from, s.odd));
        write_file(dir / "DSKFREE.DSK", "    1K 007 \r\n");
        run_result r = run_in(dir.path(), "dskdrop", "7\n");
        ASSERT_EQ(r.status, 0) << r.err;
        int dropped = 0;
        std::string expected = purged(lines, s.from, s.odd, "007", dropped);
        EXPECT_EQ(read_file(dir / "DSKMAST.DSK"), expected);
        int kept = 0;
        for (char c : expected) kept += c == '\n';
        EXPECT_NE(r.out.find(std::to_string(dropped) + " deletions. \tDSKMAST.DSK now has " +
                             std::to_string(kept) + " entries."),
                  std::string::npos)
            << r.out;
    }
}

TEST(LargeLists, IndexIsTheSameWhateverTheLineEnds) {
    const auto lines = master_lines();
    auto index_of = [](const std::string& list) {
        scratch_dir dir;
        write_file(dir / "DSKMAST.DSK", list);
        run_result r = run_in(dir.path(), "dsklist", "OUT.TXT\n");
        EXPECT_EQ(r.status, 0) << r.err;
        std::string index = read_file(dir / "OUT.TXT");
        return index.substr(index.find('\n'));  // without the dated header line
    };
    std::string plain = index_of(list_of(lines, 0, "\r\n"));
    EXPECT_GT(plain.size(), 300000u);  // more than one block
    EXPECT_EQ(index_of(list_of(lines, 20000, "\n")), plain);
    // Lines that end in a carriage return alone are lines like the others;
    // the lines from the first of them on are taken one at a time.
    std::string bare_cr;
    for (std::size_t i = 0; i < lines.size(); ++i) bare_cr += lines[i] + (i >= 9000 && i % 5 == 0 ? "\r" : "\r\n");
    EXPECT_EQ(index_of(bare_cr), plain);
}
