// DSKLIST as the user runs it: the master list in the current directory,
// the output name typed at the prompt, the index in the file or device that
// name gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "index_model.h"
#include "list_files.h"
#include "run_program.h"
#include "scratch.h"
#include "text_diff.h"

using namespace dsktest;
namespace fs = std::filesystem;

namespace {

const std::string banner =
    "\tDSKLIST  Ver 1.2  11/2/85\n"
    "\tPart of the disk catalogue: DSKSCAN, DSKLIST, DSKDROP, DSKHOLE.\n"
    "\tReads the master list only; no list is changed.\n"
    "\t   Produces 1-column DSKLIST.DSK from DSKMAST.DSK.\n"
    "\tCall this program from subdir containing DSKMAST.DSK.\n";
const std::string prompt =
    "\nSPECIFY OUTPUT FILE:\n"
    "\t\tFull [path and] file name ( > 2-chars long),\n"
    "\tor\t Drive-letter[:] for DSKLIST.DSK,\n"
    "\tor\t  <CR> defaults to DSKLIST.DSK on current drive.\n";

std::string cant_open(const std::string& name) { return "Can't open " + name + ".  Try again.\n"; }

// A master line as DSKSCAN writes it, without its line end.
std::string mline(const char* name, long size, int disk, const char* path = "") {
    char line[256];
    std::snprintf(line, sizeof line, "%-12s %7ld %03d/%s", name, size, disk, path);
    return line;
}

std::string lines(std::initializer_list<std::string> each, const char* end = "\r\n") {
    std::string out;
    for (const auto& l : each) out += l + end;
    return out;
}

// One file on the disks from `first` to `last`, one master line each.
std::string on_disks(const char* name, int first, int last, int twice = -1) {
    std::string out;
    for (int d = first; d <= last; ++d) {
        out += mline(name, 4096, d) + "\r\n";
        if (d == twice) out += mline(name, 4096, d, "again") + "\r\n";
    }
    return out;
}

// Checks the three header lines of an index and gives back what follows.
std::string index_body(const std::string& index, std::time_t from, std::time_t to,
                       const char* end = "\r\n") {
    const std::string start = "Index of DSKMAST.DSK, printed ";
    const std::string rest = std::string(".") + end + " Trailing '*' shows multiple entries on same disk." +
                             end + " " + end;
    std::size_t at = start.size();
    if (index.compare(0, start.size(), start) != 0 || !stamp_at(index, at, stamps_between(from, to)) ||
        index.compare(at, rest.size(), rest) != 0) {
        ADD_FAILURE() << "not an index header:\n" << index.substr(0, 200);
        return {};
    }
    return index.substr(at + rest.size());
}

struct catalogue {
    scratch_dir dir;
    explicit catalogue(const std::string& master) { write_file(dir / "DSKMAST.DSK", master); }
    run_result list(const std::string& replies, run_options options = {}) {
        from = std::time(nullptr);
        run_result r = run_in(dir.path(), "dsklist", replies, options);
        to = std::time(nullptr);
        return r;
    }
    std::string body(const std::string& path) { return index_body(read_file(path), from, to); }
    std::time_t from = 0, to = 0;
};

}  // namespace

TEST(Dsklist, WorkedExampleToTheDefaultFile) {
    catalogue c(lines({mline("ALPHA.txt", 1200, 3, "a"), mline("ALPHA.txt", 1200, 3, "b"),
                       mline("ALPHA.txt", 1200, 7), mline("ALPHA.txt", 2400, 7),
                       mline("BETA.doc", 512, 1, "x\\y")}));
    write_file(c.dir / "DSKLIST.DSK", "an old index, replaced without backup\r\n");
    dir_snapshot before = snapshot(c.dir.path());
    run_result r = c.list("\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, prompt);
    EXPECT_EQ(r.err, banner);
    EXPECT_EQ(c.body(c.dir / "DSKLIST.DSK"), lines({"ALPHA.txt       1200 003*007", "ALPHA.txt       2400 007",
                                                    "BETA.doc         512 001"}));
    dir_snapshot after = snapshot(c.dir.path());
    after.erase("DSKLIST.DSK");
    before.erase("DSKLIST.DSK");
    EXPECT_EQ(after, before);  // the master list is untouched, nothing else appears
}

TEST(Dsklist, GroupsAndContinuationLines) {
    const std::string n14 = " 001 002 003 004 005 006 007 008 009 010 011 012 013 014";
    const std::string gamma = "GAMMA.com       4096";
    const std::string cont = std::string(21, ' ');
    struct {
        const char* what;
        std::string master, body;
    } cases[] = {
        {"empty master list", "", ""},
        {"16 disks", on_disks("GAMMA.com", 1, 16), lines({gamma + n14, cont + "015 016"})},
        {"14 disks fit one line", on_disks("GAMMA.com", 1, 14), lines({gamma + n14})},
        {"15 disks", on_disks("GAMMA.com", 1, 15), lines({gamma + n14, cont + "015"})},
        {"28 disks", on_disks("GAMMA.com", 1, 28),
         lines({gamma + n14, cont + "015 016 017 018 019 020 021 022 023 024 025 026 027 028"})},
        {"29 disks", on_disks("GAMMA.com", 1, 29),
         lines({gamma + n14, cont + "015 016 017 018 019 020 021 022 023 024 025 026 027 028",
                cont + "029"})},
        {"the 14th number repeated", on_disks("GAMMA.com", 1, 16, 14),
         lines({gamma + n14 + "*", cont + "015 016"})},
        {"a repeat in the middle and at the end", on_disks("GAMMA.com", 1, 3, 2) + on_disks("GAMMA.com", 4, 4, 4),
         lines({gamma + " 001 002*003 004*"})},
        {"one disk only, three times",
         lines({mline("X.txt", 1, 9, "a"), mline("X.txt", 1, 9, "b"), mline("X.txt", 1, 9, "c")}),
         lines({"X.txt              1 009*"})},
        {"out of order: keys and numbers that come back are listed again",
         lines({mline("B.txt", 1, 1), mline("A.txt", 1, 2), mline("B.txt", 1, 3), mline("B.txt", 1, 1)}),
         lines({"B.txt              1 001", "A.txt              1 002", "B.txt              1 003 001"})},
        {"short lines are their own key, padded with blanks",
         lines({"SHORT", "SHORT", "A.txt       9 00"}),
         lines({"SHORT                   *", "A.txt       9 00        "})},
        {"long lines, bare line feeds, no end on the last line",
         mline("L.txt", 5, 1, std::string(400, 'p').c_str()) + "\n" + mline("L.txt", 5, 2, "q"),
         lines({"L.txt              5 001 002"})},
        {"a Ctrl-Z ends the list", lines({mline("A.txt", 1, 1)}) + "\x1a" + lines({mline("A.txt", 1, 2)}),
         lines({"A.txt              1 001"})},
    };
    for (const auto& t : cases) {
        catalogue c(t.master);
        run_result r = c.list("\n");
        EXPECT_EQ(r.status, 0) << t.what;
        EXPECT_EQ(c.body(c.dir / "DSKLIST.DSK"), t.body) << t.what;
    }
}

TEST(Dsklist, OutputNamesFromTheReply) {
    // Drive B: is a directory; C: holds an image, which cannot be written.
    scratch_dir drive;
    fs::create_directories(drive / "deep");
    catalogue c(lines({mline("A.txt", 1, 1)}));
    fs::create_directories(c.dir / "sub");
    write_file(c.dir / "disk.img", "not written to");
    write_file(c.dir / "locked.txt", "read-only");
    chmod((c.dir / "locked.txt").c_str(), 0444);
    run_options drives;
    drives.env = {{"DSK_DRIVE_B", drive.path()}, {"DSK_DRIVE_C", c.dir / "disk.img"}};
    struct {
        std::string reply, where;
    } good[] = {
        {"", c.dir / "DSKLIST.DSK"},          {"b", drive / "DSKLIST.DSK"},
        {"B:", drive / "DSKLIST.DSK"},         {"XY", c.dir / "XYDSKLIST.DSK"},
        {"out.txt", c.dir / "out.txt"},        {"sub\\idx.lst", c.dir / "sub/idx.lst"},
        {"b:\\deep\\i.lst", drive / "deep/i.lst"}, {"b:i2", drive / "i2"},
        {c.dir / "sub/abs.txt", c.dir / "sub/abs.txt"},
    };
    for (const auto& g : good) {
        run_result r = c.list(g.reply + "\n", drives);
        EXPECT_EQ(r.status, 0) << g.reply;
        EXPECT_EQ(r.out, prompt) << g.reply;
        EXPECT_EQ(c.body(g.where), lines({"A.txt              1 001"})) << g.reply;
    }

    // Names that cannot be created bring the message with the full name and
    // the whole dialogue again.
    struct {
        std::string reply, tried;
    } bad[] = {
        {"q", "q:DSKLIST.DSK"},        {"c:", "c:DSKLIST.DSK"},   {"C:\\X.TXT", "C:\\X.TXT"},
        {"1", "1:DSKLIST.DSK"},        {"#:", "#:DSKLIST.DSK"},
        {"nodir\\x.txt", "nodir\\x.txt"}, {"locked.txt", "locked.txt"}, {"sub", "sub"},
        {"b:nodir\\x", "b:nodir\\x"},
    };
    std::string typed, shown = prompt;
    for (const auto& b : bad) {
        typed += b.reply + "\n";
        shown += cant_open(b.tried) + prompt;
    }
    fs::remove(c.dir / "DSKLIST.DSK");
    run_result r = c.list(typed + "\n", drives);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, shown);
    EXPECT_EQ(r.err, banner);
    EXPECT_EQ(c.body(c.dir / "DSKLIST.DSK"), lines({"A.txt              1 001"}));
    EXPECT_EQ(read_file(c.dir / "disk.img"), "not written to");
    EXPECT_EQ(read_file(c.dir / "locked.txt"), "read-only");
    EXPECT_FALSE(exists(c.dir / "1:DSKLIST.DSK"));
    EXPECT_FALSE(exists(c.dir / "#:DSKLIST.DSK"));
}

TEST(Dsklist, NamesThatReachAListAreRefused) {
    // Every spelling, path and link that reaches a list, its temporary file
    // or its backup, existing or not yet, in the current directory.
    catalogue c(lines({mline("A.txt", 1, 1)}));
    write_file(c.dir / "DSKFREE.DSK", "    1K 001 \r\n");
    write_file(c.dir / "DSKFREE.BAK", "    2K 001 \r\n");
    write_file(c.dir / "dskmast.bak", "old\r\n");
    fs::create_directories(c.dir / "sub");
    fs::create_symlink(c.dir / "DSKMAST.DSK", c.dir / "to-master");
    fs::create_symlink("DSKFREE.$$$", c.dir / "to-free-temp");         // dangling
    fs::create_symlink("../to-free-temp", c.dir / "sub/chain");        // to a dangling link
    fs::create_symlink("../DSKMAST.$$$", c.dir / "sub/up-to-temp");    // dangling, via ..
    fs::create_hard_link(c.dir / "DSKFREE.DSK", c.dir / "sub/hard");
    fs::create_directory_symlink(c.dir.path(), c.dir / "sub/here");
    dir_snapshot before = snapshot(c.dir.path());
    run_options drives;
    drives.env = {{"DSK_DRIVE_B", c.dir.path()}, {"DSK_DRIVE_D", c.dir / "sub/here"}};
    const std::string refused[] = {
        "DSKMAST.DSK", "dskmast.dsk", "DskFree.Dsk", "./DSKFREE.BAK", "DSKMAST.BAK", "DSKMAST.$$$",
        "dskfree.$$$", "sub/../DskMast.$$$", "sub\\..\\DSKFREE.DSK", c.dir / "DSKMAST.DSK",
        "to-master", "to-free-temp", "sub\\chain", "sub/up-to-temp", "sub/hard", "sub/here/dskfree.bak",
        "b:dskmast.dsk", "B:\\DSKFREE.$$$", "d:DSKMAST.BAK",
        // The lock file of the rewriting programs, missing or there.
        "DSKLOCK.$$$", "dsklock.$$$",
    };
    std::string typed, shown = prompt;
    for (const auto& name : refused) {
        typed += name + "\n";
        shown += cant_open(name) + prompt;
    }
    run_result r = c.list(typed, drives);
    EXPECT_EQ(r.out, shown);
    EXPECT_EQ(r.err, banner + "No output file given: no index written.\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(snapshot(c.dir.path()), before);
    EXPECT_FALSE(exists(c.dir / "DSKFREE.$$$"));
    EXPECT_FALSE(exists(c.dir / "DSKMAST.$$$"));
    EXPECT_FALSE(exists(c.dir / "DSKLOCK.$$$"));
}

TEST(Dsklist, ConsoleGetsTheIndexWithBareLineFeeds) {
    catalogue c(lines({mline("ALPHA.txt", 1200, 3), mline("ALPHA.txt", 1200, 7)}));
    for (const char* name : {"CON:", "con:", "Con:"}) {
        run_result r = c.list(std::string(name) + "\n");
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.err, banner) << name;
        ASSERT_EQ(r.out.compare(0, prompt.size(), prompt), 0) << name;
        EXPECT_EQ(index_body(r.out.substr(prompt.size()), c.from, c.to, "\n"), "ALPHA.txt       1200 003 007\n");
    }
    EXPECT_FALSE(exists(c.dir / "DSKLIST.DSK"));
    EXPECT_FALSE(exists(c.dir / "CON:"));
}

TEST(Dsklist, PrinterNamesGoToTheSpooler) {
    // A stand-in for the print spooler, first on PATH: it keeps what it gets.
    scratch_dir bin;
    write_file(bin / "lp", "#!/bin/sh\ncat > \"$LP_OUT\"\nexit \"${LP_STATUS:-0}\"\n");
    chmod((bin / "lp").c_str(), 0755);
    catalogue c(lines({mline("A.txt", 1, 1), mline("A.txt", 1, 2)}));
    for (const char* name : {"PRN:", "lst:", "Lst:"}) {
        run_options o;
        o.env = {{"PATH", bin.path() + ":" + std::getenv("PATH")}, {"LP_OUT", bin / "printed"}};
        run_result r = c.list(std::string(name) + "\n", o);
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_EQ(r.out, prompt) << name;
        EXPECT_EQ(c.body(bin / "printed"), lines({"A.txt              1 001 002"})) << name;
    }
    EXPECT_FALSE(exists(c.dir / "DSKLIST.DSK"));

    run_options failing;
    failing.env = {{"PATH", bin.path() + ":" + std::getenv("PATH")}, {"LP_OUT", bin / "printed"},
                   {"LP_STATUS", "1"}};
    run_result r = c.list("PRN:\n", failing);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, banner + "ERROR closing output file.\n");

    // No spooler at all: the name cannot be opened.
    run_options none;
    none.env = {{"PATH", bin / "nothing-here"}};
    r = c.list("PRN:\n", none);
    EXPECT_EQ(r.out, prompt + cant_open("PRN:") + prompt);
    EXPECT_EQ(r.status, 1);
}

TEST(Dsklist, NoReplyOrNoMasterListCreatesNothing) {
    catalogue c(lines({mline("A.txt", 1, 1)}));
    dir_snapshot before = snapshot(c.dir.path());
    run_result r = c.list("");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, prompt);
    EXPECT_EQ(r.err, banner + "No output file given: no index written.\n");
    EXPECT_EQ(snapshot(c.dir.path()), before);

    scratch_dir empty;
    r = run_in(empty.path(), "dsklist", "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, banner + "Can't open DSKMAST.DSK\n");
    EXPECT_TRUE(snapshot(empty.path()).empty());
}

TEST(Dsklist, FindsTheMasterListInAnyCase) {
    scratch_dir dir;
    write_file(dir / "DskMast.dsk", lines({mline("A.txt", 1, 1)}));
    std::time_t from = std::time(nullptr);
    run_result r = run_in(dir.path(), "dsklist", "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(index_body(read_file(dir / "DSKLIST.DSK"), from, std::time(nullptr)),
              lines({"A.txt              1 001"}));
}

// --output (-o) takes the name as the reply to the prompt would, without
// the prompt.
TEST(DsklistArguments, OutputOptionIsTheReplyWithoutThePrompt) {
    scratch_dir drive;
    catalogue c(lines({mline("ALPHA.txt", 1200, 3), mline("ALPHA.txt", 1200, 7)}));
    run_options o;
    o.args = {"-o", "CON:"};
    run_result shown = c.list("", o);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.err, banner);
    EXPECT_EQ(index_body(shown.out, c.from, c.to, "\n"), "ALPHA.txt       1200 003 007\n");

    struct {
        std::vector<std::string> args;
        std::string where;
    } cases[] = {
        {{"--output=out.txt"}, c.dir / "out.txt"}, {{"--output", "o2.txt"}, c.dir / "o2.txt"},
        {{"-oo3.txt"}, c.dir / "o3.txt"},          {{"-o", ""}, c.dir / "DSKLIST.DSK"},
        {{"-o", "b"}, drive / "DSKLIST.DSK"},      {{"ignored", "-o", "XY"}, c.dir / "XYDSKLIST.DSK"},
    };
    for (const auto& k : cases) {
        run_options with = o;
        with.args = k.args;
        with.env = {{"DSK_DRIVE_B", drive.path()}};
        run_result r = c.list("", with);
        EXPECT_EQ(r.status, 0) << k.args[0];
        EXPECT_EQ(r.out, "") << k.args[0];
        EXPECT_EQ(c.body(k.where), lines({"ALPHA.txt       1200 003 007"})) << k.args[0];
    }
}

TEST(DsklistArguments, AnOutputThatCannotBeCreatedEndsTheProgram) {
    catalogue c(lines({mline("A.txt", 1, 1)}));
    dir_snapshot before = snapshot(c.dir.path());
    struct {
        const char* name;
        const char* tried;
    } cases[] = {{"DSKMAST.DSK", "DSKMAST.DSK"}, {"q", "q:DSKLIST.DSK"}, {"nodir\\x.txt", "nodir\\x.txt"}};
    for (const auto& k : cases) {
        run_options o;
        o.args = {std::string("--output=") + k.name};
        run_result r = c.list("\n", o);
        EXPECT_EQ(r.status, 1) << k.name;
        EXPECT_EQ(r.out, "") << k.name;
        EXPECT_EQ(r.err, banner + "Can't open " + k.tried + ".\n") << k.name;
        EXPECT_EQ(snapshot(c.dir.path()), before) << k.name;
    }
    run_options o;
    o.args = {"-o"};
    EXPECT_EQ(c.list("", o).status, 2);
}

namespace {

// The index of master lines, one after the other as written, without the
// header's blank line.
std::string index_of(const std::vector<std::string>& texts) { return plain_index(texts).substr(3); }

// Master lines in runs of one file, with keys that differ from a neighbour's
// in one byte only (the first, the 17th, the 20th), bytes below 14 and above
// 127 in the first 24, a byte 20 that is no blank, numbers that repeat, and
// lines of every length around 24 and 40 bytes: many blocks of the reader.
std::vector<std::string> odd_master_lines() {
    std::mt19937 random(20);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    const std::string base = "PROGRAM.EXE  123456";
    const std::vector<std::string> keys = {
        base + "7", base + "8", "Q" + base.substr(1) + "8", base.substr(0, 16) + "X" + base.substr(17) + "8",
        "TAB\tNAME.TXT     42", std::string("NUL\0NAME.TXT     42", 20), "\xe9T\xe9.TXT          9",
    };
    std::vector<std::string> texts;
    while (texts.size() < 24000) {
        const std::string& key = keys[pick(static_cast<unsigned>(keys.size()))];
        int disk = static_cast<int>(pick(900));
        for (unsigned run = 1 + pick(40); run > 0; --run) {
            if (pick(4) != 0) disk += 1 + static_cast<int>(pick(3));
            char number[8];
            std::snprintf(number, sizeof number, "%03d", disk % 1000);
            std::string t = key + (pick(10) == 0 ? "x" : " ") + number;
            const std::size_t lengths[] = {24, 25, 38, 39, 40, 41, 42, 60, 300};
            std::size_t length = lengths[pick(9)];
            if (pick(12) == 0) length = pick(24);  // a short line, its own key
            while (t.size() < length) t += static_cast<char>('a' + pick(26));
            t.resize(length);
            texts.push_back(t);
        }
    }
    return texts;
}

}  // namespace

TEST(Dsklist, IndexOfOddLinesAcrossBlocks) {
    const std::vector<std::string> texts = odd_master_lines();
    const std::string expected = index_of(texts);
    // A line of a plain file name at the end of a group, followed by a
    // short line: its carriage return alone and the short line's line feed
    // stand among the 16 bytes after its first 24.
    std::size_t lone = 9000;
    while (!texts[lone].starts_with("PROGRAM") || texts[lone].size() < 24 || texts[lone].size() > 28 ||
           texts[lone + 1].empty() ||
           texts[lone + 1].size() > 8 || texts[lone - 1].substr(0, 20) != texts[lone].substr(0, 20))
        ++lone;
    std::mt19937 random(7);
    struct {
        const char* what;
        std::function<std::string(std::size_t)> end;  // the line end after a line
    } cases[] = {
        {"carriage return and line feed", [](std::size_t) { return "\r\n"; }},
        {"now and then a bare line feed", [&](std::size_t) { return random() % 5 == 0 ? "\n" : "\r\n"; }},
        // From that line on, the lines are taken one by one.
        {"one line ends in a carriage return alone", [&](std::size_t i) { return i == lone ? "\r" : "\r\n"; }},
    };
    for (const auto& k : cases) {
        std::string master;
        for (std::size_t i = 0; i < texts.size(); ++i) master += texts[i] + k.end(i);
        catalogue c(master);
        run_result r = c.list("\n");
        EXPECT_EQ(r.status, 0) << k.what << r.err;
        EXPECT_SAME_TEXT(c.body(c.dir / "DSKLIST.DSK"), expected) << k.what;
    }
}
