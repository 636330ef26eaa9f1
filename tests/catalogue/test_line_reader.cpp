// The line reader and writer on their own: what a line is, and that copying
// a list through them gives back every kept line exactly, at any length and
// across the reader's blocks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "catalogue/line_reader.h"
#include "catalogue/list_writer.h"
#include "scratch.h"
#include "text_diff.h"

using namespace dsk;
using dsktest::read_file;
using dsktest::scratch_dir;
using dsktest::write_file;

namespace {

constexpr std::size_t block = 256 * 1024;  // the reader's first buffer

dsk::file_handle open_file(const std::string& path, int flags = O_RDONLY) {
    return dsk::file_handle(::open(path.c_str(), flags | O_CLOEXEC, 0644));
}

std::vector<std::string> lines_of(const std::string& content) {
    scratch_dir dir;
    write_file(dir / "LIST", content);
    line_reader reader(open_file(dir / "LIST"), "LIST");
    std::vector<std::string> lines;
    while (const list_line* line = reader.next()) lines.emplace_back(line->text);
    return lines;
}

// Copies a list through reader and writer, keeping the lines `keep` accepts,
// as the programs that rewrite a list do.
template <class Keep>
std::string copy_list(const std::string& content, Keep keep) {
    scratch_dir dir;
    write_file(dir / "OLD", content);
    line_reader reader(open_file(dir / "OLD"), "OLD");
    list_writer writer(open_file(dir / "NEW", O_WRONLY | O_CREAT | O_TRUNC));
    reader.feed(&writer);
    while (const list_line* line = reader.next()) {
        if (keep(line->text)) {
            EXPECT_TRUE(writer.copy_line(*line));
        }
    }
    EXPECT_TRUE(writer.close(false));
    return read_file(dir / "NEW");
}

std::string with_crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace

TEST(LineReader, WhatALineIs) {
    using v = std::vector<std::string>;
    struct {
        const char* what;
        std::string content;
        v lines;
    } cases[] = {
        {"empty file", "", {}},
        {"CR LF and bare LF", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"carriage returns before a line feed dropped", "a\r\r\nb\r\n", {"a", "b"}},
        {"a carriage return alone ends a line", "a\rb\r\rc\nd\r", {"a", "b", "", "c", "d"}},
        {"so does one before other carriage returns", "a\r\r\rb\r\n", {"a", "", "", "b"}},
        {"empty line is a line", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"last line without line end", "a\r\nlast", {"a", "last"}},
        {"last piece of carriage returns only", "a\r\n\r\r", {"a"}},
        {"Ctrl-Z first byte: empty list", "\x1a" "a\r\n", {}},
        {"Ctrl-Z at start of a line ends the list", "a\r\n\x1a" "b\r\nc\r\n", {"a"}},
        {"Ctrl-Z inside a line ends the list there", "a\r\nbc\x1a" "d\r\ne\r\n", {"a", "bc"}},
        {"NUL bytes are bytes", std::string("a\0b\r\n\0\n", 7), {std::string("a\0b", 3), std::string(1, '\0')}},
        {"bytes above 127", "\xe9t\xe9\r\n\xff\n", {"\xe9t\xe9", "\xff"}},
    };
    for (const auto& c : cases) EXPECT_EQ(lines_of(c.content), c.lines) << c.what;
}

TEST(LineReader, LongLinesAreReadWholeAcrossBlocks) {
    // Lines that end just before, on and just after the first block's end,
    // one that fills a block exactly, and ones that need the buffer to grow
    // twice; a carriage return inside one ends it there.
    std::vector<std::string> lines;
    lines.push_back(std::string(block - 3, 'a'));           // with CR LF ends at block - 1
    lines.push_back("b");                                    // straddles the boundary
    lines.push_back(std::string(block, 'c'));               // a whole block
    lines.push_back(std::string(3 * block + 17, 'd'));      // buffer grows twice
    lines.push_back("e");
    std::string content = with_crlf(lines);
    std::string middle_cr = std::string(block + 5, 'f') + "\r" + std::string(100, 'g');
    content += middle_cr + "\n" + std::string(2 * block, 'h');  // and a long last line without end
    lines.push_back(std::string(block + 5, 'f'));
    lines.push_back(std::string(100, 'g'));
    lines.push_back(std::string(2 * block, 'h'));
    EXPECT_EQ(lines_of(content), lines);
}

TEST(LineReader, CarriageReturnOnTheLastByteOfABlock) {
    // The first read ends between the CR and the LF of the first line, and
    // then between a lone CR and what follows it; a lone CR follows in the
    // next block.
    std::string first(block - 1, 'a');
    std::string content = first + "\r\n" + "b\r\n" + "c\rd\r\n" + "e\r\n";
    std::vector<std::string> expect = {first, "b", "c", "d", "e"};
    EXPECT_EQ(lines_of(content), expect);
    EXPECT_SAME_TEXT(copy_list(content, [](std::string_view) { return true; }), with_crlf(expect));
    content = first + "\r" + "b\r\r\n" + "c\r";
    expect = {first, "b", "c"};
    EXPECT_EQ(lines_of(content), expect);
    EXPECT_SAME_TEXT(copy_list(content, [](std::string_view) { return true; }), with_crlf(expect));
}

TEST(LineReader, CtrlZBeyondTheFirstBlockEndsTheList) {
    std::string content = std::string(block + 10, 'x') + "\r\n" + "tail\x1a" "gone\r\n";
    std::vector<std::string> expect = {std::string(block + 10, 'x'), "tail"};
    EXPECT_EQ(lines_of(content), expect);
}

TEST(LineReader, AReadErrorIsToldApartFromTheEndOfTheList) {
    scratch_dir dir;
    // Reading a directory fails: the list must not pass for an empty one.
    line_reader reader(open_file(dir.path(), O_RDONLY | O_DIRECTORY), "DSKMAST.DSK");
    while (reader.next()) {
    }
    EXPECT_TRUE(reader.read_failed());
    write_file(dir / "L", "a\r\n");
    line_reader fine(open_file(dir / "L", O_RDONLY), "DSKMAST.DSK");
    while (fine.next()) {
    }
    EXPECT_FALSE(fine.read_failed());
}

TEST(ListCopy, KeptLinesComeBackExactlyWithCrLf) {
    // Mixed line ends, NULs, long lines and a last line without end, with
    // and without carriage returns inside lines, dropping every seventh
    // line: the copy holds each kept line's text and CR LF, in order,
    // nothing else.
    for (bool inner_cr : {false, true}) {
        std::mt19937 random(42);
        std::string content;
        std::vector<std::string> kept;
        for (int i = 0; i < 40000; ++i) {
            std::size_t length = random() % 100 == 0 ? random() % (block / 2) : random() % 80;
            std::string text(length, ' ');
            for (char& ch : text) ch = static_cast<char>('A' + random() % 26);
            if (i % 11 == 0) text += std::string("\0z", 2);
            std::string stored = text;
            bool drop = i % 7 == 0;
            const std::string mark = drop ? "D" : "K";
            // A carriage return inside a line ends it: two lines.
            if (inner_cr && i % 13 == 0 && !stored.empty()) {
                std::string front = mark + stored.substr(0, stored.size() / 2);
                content += front + '\r';
                if (!drop) kept.push_back(front);
                stored = stored.substr(stored.size() / 2);
                text = stored;
            }
            text = mark + text;
            stored = mark + stored;
            content += stored + (i % 5 == 0 ? "\n" : "\r\n");
            if (!drop) kept.push_back(text);
        }
        content += "Klast without end";
        kept.push_back("Klast without end");
        std::string copied = copy_list(content, [](std::string_view t) { return t[0] != 'D'; });
        EXPECT_EQ(copied.size(), with_crlf(kept).size()) << inner_cr;
        EXPECT_SAME_TEXT(copied, with_crlf(kept)) << inner_cr;
    }
}

TEST(ListCopy, ACanonicalListIsCopiedByteForByte) {
    std::string content;
    for (int i = 0; i < 30000; ++i)
        content += "FILE" + std::to_string(i) + ".txt       1234 " + std::to_string(100 + i % 900) + "/dir\r\n";
    EXPECT_SAME_TEXT(copy_list(content, [](std::string_view) { return true; }), content);
}

TEST(ListWriter, FailedWritesAreReported) {
    list_writer writer(open_file("/dev/full", O_WRONLY));
    EXPECT_TRUE(writer.write_line("a small line stays in the buffer"));
    EXPECT_FALSE(writer.close(false));
    EXPECT_TRUE(writer.failed());
}
