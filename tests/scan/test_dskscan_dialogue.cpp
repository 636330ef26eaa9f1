// DSKSCAN's dialogue: choosing the drive, identifying the disk, and the end
// of input.  The disks are host directories named by DSK_DRIVE_x.
#include <gtest/gtest.h>

#include "catalogue_dir.h"

using namespace dsktest;

namespace {

const std::string next_drive_prompt = "\nNew drive letter,\n or <CR> for SAME drive,\n  or <CRL>C to quit: ";
const std::string number_prompt = "\nEnter [optional 1-word 'label'], + disk number of up to 3 digits: ";

// A catalogue with one small disk in drive A.
struct scan_fixture : testing::Test {
    catalogue_dir cat;
    std::string disk_a = cat.disk("a");
    run_options drives() const { return drive_options({{"DSK_DRIVE_A", disk_a}}); }
    run_result scan(const std::string& input, std::vector<std::string> args = {}) const {
        run_options o = drives();
        o.args = std::move(args);
        return cat.run("dskscan", input, o);
    }
    void SetUp() override { put_file(disk_a + "/README.TXT", "hello"); }
};

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

using DskscanDriveLoop = scan_fixture;

TEST_F(DskscanDriveLoop, ArgumentNamesTheFirstDrive) {
    for (const char* arg : {"a", "A", "a:"}) {
        run_result r = scan("5\n", {arg});
        EXPECT_EQ(r.status, 0) << arg;
        EXPECT_EQ(r.out.rfind("Enter drive letter: ", 0), std::string::npos) << arg;
        EXPECT_EQ(cat.master(), crlf("README.txt         5 005/\n")) << arg;
    }
}

TEST_F(DskscanDriveLoop, WithoutALetterItAsksAndAnInvalidDriveAsksAgain) {
    run_result r = scan("\nq\nabc\n7\n", {"1"});
    EXPECT_EQ(r.status, 0);
    // An empty reply and a letter without a drive are both invalid.
    EXPECT_EQ(count(r.err, "\tInvalid drive chosen.\n"), 2u);
    EXPECT_EQ(r.out.rfind("Enter drive letter: Enter drive letter: Enter drive letter: ", 0), 0u);
    EXPECT_EQ(cat.master(), crlf("README.txt         5 007/\n"));
}

TEST_F(DskscanDriveLoop, InvalidArgumentDriveAsksForALetter) {
    run_result r = scan("a\n1\n", {"q"});
    EXPECT_EQ(r.err.find("\tInvalid drive chosen.\n") != std::string::npos, true);
    EXPECT_EQ(r.out.rfind("Enter drive letter: ", 0), 0u);
    EXPECT_EQ(cat.master(), crlf("README.txt         5 001/\n"));
}

TEST_F(DskscanDriveLoop, NextDrivePromptChoosesSameOtherOrAsks) {
    std::string disk_b = cat.disk("b");
    put_file(disk_b + "/B.DAT", "bb");
    run_options o = drives();
    o.env.push_back({"DSK_DRIVE_B", disk_b});
    o.args = {"a"};
    // a: disk 1; same drive again: disk 2; b: disk 3; "5" asks, then b again.
    run_result r = cat.run("dskscan", "1\n\n2\nb\n3\n5\nb\n4\n", o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count(r.out, next_drive_prompt), 4u);
    EXPECT_EQ(count(r.out, "Enter drive letter: "), 1u);
    EXPECT_EQ(cat.master(), crlf("B.dat              2 003/\n"
                                 "B.dat              2 004/\n"
                                 "README.txt         5 001/\n"
                                 "README.txt         5 002/\n"));
}

TEST_F(DskscanDriveLoop, EndOfInputAtAnyPromptEndsWithStatusZero) {
    // At the drive prompt, the number prompt, and the next-drive prompt.
    for (const char* input : {"", "a\n", "a\n7\n"}) {
        run_result r = scan(input);
        EXPECT_EQ(r.status, 0) << input;
        EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << input;
    }
    EXPECT_EQ(cat.master(), crlf("README.txt         5 007/\n"));
}

TEST_F(DskscanDriveLoop, BannerNamesTheDrives) {
    run_result r = scan("");
    EXPECT_EQ(r.err.rfind("\tDSKSCAN  Ver 1.7  10/10/85\n", 0), 0u);
    EXPECT_NE(r.err.find("A:"), std::string::npos);
    run_result none = cat.run("dskscan", "");
    EXPECT_NE(none.err.find("DSK_DRIVE_A="), std::string::npos);
}

using DskscanIdentify = scan_fixture;

TEST_F(DskscanIdentify, TypedNumberNeedsNoConfirmationAndSetsTheLabel) {
    run_result r = scan("TOOLS 12\n", {"a"});
    EXPECT_NE(r.err.find("\t  No DOS-1 label (IDENT.SYS) found.\n"), std::string::npos);
    EXPECT_NE(r.out.find(number_prompt), std::string::npos);
    EXPECT_EQ(r.out.find("VERIFY"), std::string::npos);
    EXPECT_EQ(cat.free().substr(6), crlf(" 012 TOOLS\n"));
}

TEST_F(DskscanIdentify, RepliesWithoutANumberOrWithAPartNumberAreAskedAgain) {
    run_result r = scan("\ndisk\n85-2345-1\nX 9\n", {"a"});
    EXPECT_EQ(count(r.out, number_prompt), 4u);
    EXPECT_NE(r.out.find("85-2345-1  Looks like Heath P/N instead of disk No.\n"), std::string::npos);
    EXPECT_EQ(cat.free().substr(6), crlf(" 009 X\n"));
}

TEST_F(DskscanIdentify, IdentFileOffersItsNumberForConfirmation) {
    put_file(disk_a + "/IDENT.SYS", "xxDisk 042$y\r\nmore\r\n");
    run_result r = scan("\n", {"a"});
    EXPECT_NE(r.out.find("\tFirst line of IDENT.SYS = xxDisk 042$y\n\n"), std::string::npos);
    EXPECT_NE(r.out.find("NUMBER = 042 \tVERIFY with <CR>, else any key."), std::string::npos);
    EXPECT_EQ(r.out.find(number_prompt), std::string::npos);
    EXPECT_EQ(cat.free().substr(6), crlf(" 042 DISK\n"));
    // IDENT.SYS is a file of the disk like any other.
    EXPECT_EQ(cat.master(), crlf("IDENT.sys         20 042/\n"
                                 "README.txt         5 042/\n"));
}

TEST_F(DskscanIdentify, RejectedNumberIsAskedForAndTheReplyDecides) {
    put_file(disk_a + "/IDENT.SYS", "xxDisk 042$\r\n");
    run_result r = scan("n\nGAMES 7\n", {"a"});
    EXPECT_NE(r.out.find("NUMBER = 042 "), std::string::npos);
    EXPECT_NE(r.out.find(number_prompt), std::string::npos);
    EXPECT_EQ(cat.free().substr(6), crlf(" 007 GAMES\n"));
}

TEST_F(DskscanIdentify, IdentFileWithoutUsableNumberLeadsToTheQuestion) {
    struct { const char* content; const char* notice; } cases[] = {
        {"", "\tDud IDENT.SYS file\n"},
        {"\x1a" "xxDisk 1$\r\n", "\tDud IDENT.SYS file\n"},
        {"xxDisk 042\r\n", nullptr},   // no dollar sign
        {"x$Disk 042\r\n", nullptr},   // dollar sign too early
        {"xxDisk$\r\n", nullptr},      // no digit
    };
    for (const auto& c : cases) {
        put_file(disk_a + "/IDENT.SYS", c.content);
        run_result r = scan("5\n", {"a"});
        if (c.notice) {
            EXPECT_NE(r.err.find(c.notice), std::string::npos) << c.content;
        }
        EXPECT_EQ(r.out.find("VERIFY"), std::string::npos) << c.content;
        EXPECT_NE(r.out.find(number_prompt), std::string::npos) << c.content;
        EXPECT_EQ(cat.free().substr(6), crlf(" 005 \n")) << c.content;
    }
}
