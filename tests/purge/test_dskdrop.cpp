// DSKDROP as the user runs it: disk numbers typed at the prompt, every line
// of each disk gone from both lists, the old lists kept as backups.
#include <gtest/gtest.h>

#include <string>

#include "list_files.h"
#include "run_program.h"
#include "scratch.h"

using namespace dsktest;

namespace {

const std::string banner =
    "\tDSKDROP  Ver 1.1  11/3/85\n"
    "\tPart of the disk catalogue: DSKSCAN, DSKLIST, DSKDROP, DSKHOLE.\n"
    "\tEach list is rewritten whole; the previous one stays as .BAK.\n"
    "\t Allows deletion of entries from DSKMAST.DSK and\n"
    "\t  DSKFREE.DSK for disk numbers you select.\n";
const std::string prompt = "\nEnter disk number of up to 3 digits: ";
const std::string next_prompt = "\nNew disk number,\n  or <CRL>C to quit: ";
const std::string between = "\tDSKFREE.DSK purged. Now doing DSKMAST.DSK .\n";
const std::string invalid = "\tEntry not valid.\n";

// What standard output shows for one purge, up to the next number prompt.
std::string purge_shown(int dropped, int kept) {
    std::string shown = "\n";
    shown += std::to_string(dropped) + " deletions. \tDSKMAST.DSK now has ";
    shown += std::to_string(kept) + " entries.\n" + next_prompt;
    return shown;
}

const std::string master =
    "AUTOEXEC.bat     128 001/\n"
    "COMMAND.com    25307 001/\n"
    "COMMAND.com    25307 007/\n"
    "D007.txt         700 012/007\n"
    "README           640 007/docs\n"
    "README           640 007/util\n"
    "README           640 012/util\n";
const std::string free_list =
    "    0K 007 SYSTEM\n"
    "   12K 012 D007\n"
    "  101K 001 BOOT\n";

struct lists {
    scratch_dir dir;
    lists(const std::string& m, const std::string& f) {
        write_file(dir / "DSKMAST.DSK", m);
        write_file(dir / "DSKFREE.DSK", f);
    }
    run_result drop(const std::string& replies) { return run_in(dir.path(), "dskdrop", replies); }
    std::string file(const std::string& name) { return read_file(dir / name); }
};

}  // namespace

TEST(Dskdrop, PurgesDiskAfterDiskKeepingBackups) {
    lists l(crlf(master), crlf(free_list));
    run_result r = l.drop("7\n12\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, prompt + purge_shown(3, 4) + prompt + purge_shown(2, 2) + prompt);
    EXPECT_EQ(r.err, banner + between + between);
    EXPECT_EQ(snapshot(l.dir.path()),
              (dir_snapshot{
                  {"DSKMAST.DSK", crlf("AUTOEXEC.bat     128 001/\nCOMMAND.com    25307 001/\n")},
                  {"DSKMAST.BAK", crlf("AUTOEXEC.bat     128 001/\nCOMMAND.com    25307 001/\n"
                                       "D007.txt         700 012/007\nREADME           640 012/util\n")},
                  {"DSKFREE.DSK", crlf("  101K 001 BOOT\n")},
                  {"DSKFREE.BAK", crlf("   12K 012 D007\n  101K 001 BOOT\n")},
                  {"DSKLOCK.$$$", ""},  // the lock's file stays, empty
              }));
}

TEST(Dskdrop, ReplyChoosesTheDiskByTheValueOfItsLeadingDigits) {
    std::string m, f;
    for (const char* n : {"000", "005", "007", "012", "999"}) {
        m += std::string("FILE.txt           1 ") + n + "/\r\n";
        f += std::string("    1K ") + n + " \r\n";
    }
    struct { const char* reply; const char* disk; } cases[] = {
        {"7", "007"}, {"07", "007"}, {"007", "007"}, {"0007", "007"}, {"0", "000"},
        {"12abc", "012"}, {"12 34", "012"}, {"999", "999"}, {"5\r", "005"},
    };
    for (const auto& c : cases) {
        lists l(m, f);
        run_result r = l.drop(std::string(c.reply) + "\n");
        EXPECT_EQ(r.status, 0) << c.reply;
        EXPECT_EQ(r.out, prompt + purge_shown(1, 4) + prompt) << c.reply;
        EXPECT_EQ(l.file("DSKMAST.DSK").find(std::string(" ") + c.disk + "/"), std::string::npos) << c.reply;
        EXPECT_EQ(l.file("DSKFREE.DSK").find(std::string(" ") + c.disk + " "), std::string::npos) << c.reply;
    }
}

TEST(Dskdrop, InvalidRepliesChangeNothingAndAskAgain) {
    lists l(crlf(master), crlf(free_list));
    dir_snapshot before = snapshot(l.dir.path());
    const char* replies[] = {"1000", "12345", "", " 7", "+5", "-1", "x", "99999999999999999999"};
    std::string typed, shown = prompt, complaints;
    for (const char* reply : replies) {
        typed += std::string(reply) + "\n";
        shown += prompt;
        complaints += invalid;
    }
    run_result r = l.drop(typed);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, shown);
    EXPECT_EQ(r.err, banner + complaints);
    EXPECT_EQ(snapshot(l.dir.path()), before);
}

TEST(Dskdrop, EndOfInputEndsTheProgramAtOnce) {
    lists l(crlf(master), crlf(free_list));
    dir_snapshot before = snapshot(l.dir.path());
    run_result r = l.drop("");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, prompt);
    EXPECT_EQ(r.err, banner);
    EXPECT_EQ(snapshot(l.dir.path()), before);
}

TEST(Dskdrop, ALongReplyIsCutAndTheRestOfItsLineDiscarded) {
    // 150 characters: cut to 149, the "9" after them must not become the
    // next reply.
    lists l(crlf(master), crlf(free_list));
    std::string reply = "7";
    reply.append(148, 'x');
    run_result r = l.drop(reply + "9\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, prompt + purge_shown(3, 4) + prompt);
    EXPECT_EQ(r.err, banner + between);
}

TEST(Dskdrop, ADiskWithoutLinesStillRewritesBothLists) {
    lists l(crlf(master), crlf(free_list));
    write_file(l.dir / "DSKMAST.BAK", "an older backup\r\n");
    run_result r = l.drop("500\n500\n");
    EXPECT_EQ(r.out, prompt + purge_shown(0, 7) + prompt + purge_shown(0, 7) + prompt);
    EXPECT_EQ(r.err, banner + between + between);
    EXPECT_EQ(snapshot(l.dir.path()), (dir_snapshot{{"DSKMAST.DSK", crlf(master)},
                                                     {"DSKMAST.BAK", crlf(master)},
                                                     {"DSKFREE.DSK", crlf(free_list)},
                                                     {"DSKFREE.BAK", crlf(free_list)},
                                                     {"DSKLOCK.$$$", ""}}));
}

TEST(Dskdrop, OnlyTheDiskNumberFieldDecidesAndKeptLinesStayExact) {
    struct {
        const char* what;
        std::string master, free, master_after, free_after;
    } cases[] = {
        {"digits elsewhere in a line, several free lines of the disk",
         crlf("D007.txt         700 012/007\nX.com            007 007/\n"),
         crlf("    7K 007 A\n  700K 012 D007\n    9K 007 \n"),
         crlf("D007.txt         700 012/007\n"), crlf("  700K 012 D007\n")},
        {"lines too short to hold a disk number stay",
         crlf("SHORT.txt          1 00\nX.com              1 007/\n"), crlf("    1K 00\n    1K 007 \n"),
         crlf("SHORT.txt          1 00\n"), crlf("    1K 00\n")},
        {"bare line feeds and a last line without end come back with CR LF",
         "A.txt              1 001/\nB.txt              1 007/\nC.txt              1 002/",
         "    1K 001 \n    1K 007 ", crlf("A.txt              1 001/\nC.txt              1 002/\n"),
         crlf("    1K 001 \n")},
        {"a Ctrl-Z at the start of a line ends the list; what follows is left out",
         crlf("A.txt              1 001/\n") + "\x1a" + crlf("B.txt              1 002/\n"),
         crlf("    1K 001 \n") + "\x1a" + "junk", crlf("A.txt              1 001/\n"),
         crlf("    1K 001 \n")},
        {"long lines, NUL bytes, a carriage return inside a line ends it",
         crlf("A.txt              1 001/" + std::string(5000, 'p') + "\n") +
             std::string("B.txt              1 002/a\0b\r\n", 30) + "C.txt  \r            1 003/\r\n",
         crlf("    1K 001 " + std::string(300, 'L') + "\n"),
         crlf("A.txt              1 001/" + std::string(5000, 'p') + "\n") +
             std::string("B.txt              1 002/a\0b\r\n", 30) + "C.txt  \r\n            1 003/\r\n",
         crlf("    1K 001 " + std::string(300, 'L') + "\n")},
    };
    for (const auto& c : cases) {
        lists l(c.master, c.free);
        run_result r = l.drop("7\n");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(l.file("DSKMAST.DSK"), c.master_after) << c.what;
        EXPECT_EQ(l.file("DSKFREE.DSK"), c.free_after) << c.what;
        EXPECT_EQ(l.file("DSKMAST.BAK"), c.master) << c.what;
        EXPECT_EQ(l.file("DSKFREE.BAK"), c.free) << c.what;
    }
}

TEST(Dskdrop, ListsAreFoundInAnyCaseAndKeepTheirNames) {
    scratch_dir dir;
    write_file(dir / "dskmast.dsk", crlf(master));
    write_file(dir / "DskFree.Dsk", crlf(free_list));
    write_file(dir / "dskfree.$$$", "left over from an interrupted run\r\n");
    write_file(dir / "dskmast.bak", "an older backup\r\n");
    run_result r = run_in(dir.path(), "dskdrop", "1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, banner + between);
    EXPECT_EQ(snapshot(dir.path()),
              (dir_snapshot{
                  {"dskmast.dsk", crlf(master.substr(master.find("COMMAND.com    25307 007")))},
                  {"dskmast.bak", crlf(master)},  // the old backup replaced under its own name
                  {"DskFree.Dsk", crlf("    0K 007 SYSTEM\n   12K 012 D007\n")},
                  {"DSKFREE.BAK", crlf(free_list)},
                  {"DSKLOCK.$$$", ""},
              }));
}

// Numbers on the command line: the same purges as typing them, without
// the prompts, and then the end.
TEST(DskdropArguments, NumbersDropAsIfTypedAndEndWithoutAPrompt) {
    lists typed(crlf(master), crlf(free_list)), given(crlf(master), crlf(free_list));
    run_result t = typed.drop("7\n12\n");
    run_options o;
    o.args = {"7", "12"};
    run_result g = run_in(given.dir.path(), "dskdrop", "", o);
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.err, t.err);
    EXPECT_EQ(g.out, purge_shown(3, 4).substr(0, purge_shown(3, 4).size() - next_prompt.size()) +
                         purge_shown(2, 2).substr(0, purge_shown(2, 2).size() - next_prompt.size()));
    EXPECT_EQ(snapshot(given.dir.path()), snapshot(typed.dir.path()));
}

TEST(DskdropArguments, AnInvalidNumberIsReportedAndTheOthersAreDropped) {
    lists l(crlf(master), crlf(free_list));
    run_options o;
    o.args = {"x", "12", "1000", "--", "-1"};
    run_result r = run_in(l.dir.path(), "dskdrop", "7\n", o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, banner + invalid + between + invalid + invalid);
    EXPECT_EQ(r.out.find(prompt), std::string::npos) << "no prompt: " << r.out;
    EXPECT_EQ(l.file("DSKFREE.DSK"), crlf("    0K 007 SYSTEM\n  101K 001 BOOT\n"));
    EXPECT_EQ(l.file("DSKMAST.DSK").find(" 012/"), std::string::npos);
    EXPECT_NE(l.file("DSKMAST.DSK").find(" 007/"), std::string::npos) << "the typed 7 is not read";
}
