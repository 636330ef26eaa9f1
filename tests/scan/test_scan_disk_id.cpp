// Reading a disk number and label out of a text: a volume label, the number
// text of IDENT.SYS, or a reply typed at the number prompt.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "disk_identity.h"

using namespace dsk;

namespace {

struct parsed {
    std::optional<std::string> number;
    std::string label;
    std::string said;  // what went to standard output
};

parsed parse(const std::string& text, const std::string& label_before = "OLD") {
    scan_session session;
    session.disk_label = label_before;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    auto number = parse_disk_id(session, text);
    std::fflush(stdout);
    return {number, session.disk_label, testing::internal::GetCapturedStdout()};
}

}  // namespace

TEST(ParseDiskId, TakesTheLastThreeDigitsAndTheWordBeforeThem) {
    struct { const char* text; const char* number; const char* label; } cases[] = {
        {"UTILS   042", "042", "UTILS"},   // a volume label padded to 11
        {"DISK 7     ", "007", "DISK"},
        {"TOOLS 12", "012", "TOOLS"},
        {"tools12", "012", "TOOLS"},
        {"12", "012", ""},
        {"12 tools", "012", ""},            // a word after the number is ignored
        {"1234", "234", "1"},
        {"1.23", "123", ""},                // a dot after a digit is passed over
        {"ab.cd 5", "005", "AB"},           // the label ends at its first dot
        {"DISK-12-3", "003", "DISK-12-"},
        {"12-34-56", "056", "12-34-"},      // six digits, two dashes: a number
        {"85-2345", "345", "85-2"},
        {"1234567-8", "008", "1234567-"},   // eight digits, one dash: a number
        {"ABCDEFGHIJ1", "001", "ABCDEFGHI"}, // a label word is cut to 9 characters
        {"Disk 042", "042", "DISK"},
        {"isk 042", "042", "ISK"},
        {"a\tb 9", "009", "A"},
    };
    for (const auto& c : cases) {
        parsed p = parse(c.text);
        ASSERT_TRUE(p.number) << c.text;
        EXPECT_EQ(*p.number, c.number) << c.text;
        EXPECT_EQ(p.label, c.label) << c.text;
        EXPECT_EQ(p.said, "") << c.text;
    }
}

TEST(ParseDiskId, TextWithoutDigitGivesNoNumberAndEmptiesTheLabel) {
    for (const char* text : {"", "disk", "GAMES      ", "-.-"}) {
        parsed p = parse(text);
        EXPECT_FALSE(p.number) << text;
        EXPECT_EQ(p.label, "") << text;
        EXPECT_EQ(p.said, "") << text;
    }
}

TEST(ParseDiskId, PartNumbersAreRefusedAndLeaveTheLabel) {
    for (const char* text : {"85-2345-1", "123-45-678"}) {
        parsed p = parse(text, "KEPT");
        EXPECT_FALSE(p.number) << text;
        EXPECT_EQ(p.label, "KEPT") << text;
        EXPECT_EQ(p.said, std::string(text) + "  Looks like Heath P/N instead of disk No.\n");
    }
}
