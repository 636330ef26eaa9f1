// The line formats of both lists and their order.
#include <gtest/gtest.h>

#include "catalogue/catalogue_lines.h"

using namespace dsk;

TEST(MasterLine, LaysOutNameSizeDiskAndPath) {
    EXPECT_EQ(master_line("COMMAND.com ", 512, "005", ""), "COMMAND.com      512 005/");
    EXPECT_EQ(master_line("README      ", 64, "012", "util\\dos"), "README            64 012/util\\dos");
}

TEST(MasterLine, SizeFieldKeepsSevenColumnsForLargeFiles) {
    struct { std::uint64_t bytes; const char* field; } cases[] = {
        {0, "      0"},
        {9'999'999, "9999999"},
        {10'000'000, "  9765K"},
        {1'023'999'999, "999999K"},           // 999,999 K still fits
        {1'024'000'000, "   976M"},           // past 999,999 K
        {4'294'967'295ull, "  4095M"},
        {1'048'576ull * 1'000'000, "   976G"}, // past 999,999 M
    };
    for (const auto& c : cases) {
        EXPECT_EQ(size_field(c.bytes), c.field) << c.bytes;
        EXPECT_EQ(master_line("BIG         ", c.bytes, "123", "").substr(21, 3), "123") << c.bytes;
    }
}

TEST(FreeLine, LaysOutFreeSpaceDiskAndLabel) {
    EXPECT_EQ(free_line(362'496, "005", "WORK"), "  354K 005 WORK");
    EXPECT_EQ(free_line(1023, "001", ""), "    0K 001 ");
    EXPECT_EQ(free_line(1024, "001", ""), "    1K 001 ");
}

TEST(FreeLine, LargeFreeSpaceMovesToLargerUnitsAndKeepsTheNumberInPlace) {
    struct { std::uint64_t bytes; const char* field; } cases[] = {
        {99'999ull * 1024, "99999K"},
        {100'000ull * 1024, "   97M"},
        {99'999ull << 20, "99999M"},
        {100'000ull << 20, "   97G"},
        {100'000ull << 30, "   97T"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(free_field(c.bytes), c.field) << c.bytes;
        EXPECT_EQ(free_line(c.bytes, "042", "X").substr(7, 3), "042");
    }
}

TEST(BelongsToDisk, TestsTheNumberAtItsOffsetsOnly) {
    std::string line = "README            64 012/util\\012";
    EXPECT_TRUE(belongs_to_disk(line, master_number_offset, "012"));
    EXPECT_FALSE(belongs_to_disk(line, master_number_offset, "064"));
    EXPECT_FALSE(belongs_to_disk("README            64 01", master_number_offset, "01"));
    EXPECT_TRUE(belongs_to_disk("  354K 005 ", free_number_offset, "005"));
    EXPECT_FALSE(belongs_to_disk("  354K 00", free_number_offset, "00"));
}

TEST(CompareLines, LineFeedEndsEachLineAndSortsBeforePrintables) {
    EXPECT_LT(compare_lines("AB", "AB.c"), 0);
    EXPECT_LT(compare_lines("A.txt", "A1.txt"), 0);
    EXPECT_EQ(compare_lines("same", "same"), 0);
    // A tab (9) sorts before the line feed that ends the shorter line.
    EXPECT_GT(compare_lines("AB", std::string("AB\t")), 0);
    EXPECT_LT(compare_lines("x", std::string("x\x80")), 0);  // unsigned bytes
    EXPECT_LT(compare_lines(master_line("A           ", 999, "001", ""),
                            master_line("A           ", 1000, "001", "")), 0);
}

TEST(CompareFreeSpace, KUnitsCompareAsTextLargerUnitsByAmount) {
    EXPECT_LT(compare_free_space("  354K 005 ", "  400K 001 "), 0);
    EXPECT_EQ(compare_free_space("  354K 005 A", "  354K 001 B"), 0);
    // Stated amounts: 97M is 99,328K, 98M is 100,352K.
    EXPECT_GT(compare_free_space("99999K 001 ", "   97M 002 "), 0);
    EXPECT_LT(compare_free_space("99999K 001 ", "   98M 002 "), 0);
    EXPECT_LT(compare_free_space("99999M 001 ", "   98G 002 "), 0);
    EXPECT_EQ(compare_free_space("    1M 001 ", " 1024K 002 "), 0);
}
