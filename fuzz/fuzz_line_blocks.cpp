// The block passes of the purge and the merge (line_blocks.h) against plain
// readings of the same bytes: whether a block is plain lines, and for every
// line start of a plain block, the next line that belongs to a disk or
// whose first four bytes are at least a key's.
//
// Input: one byte of settings (bit 0: make the rest plain lines; bit 1: a
// key is given; the rest: the number's offset), three bytes for the disk
// number, four for the key, then the block.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/line_blocks.h"

namespace {

// Whole lines each ending in carriage return and line feed, no other
// carriage return, at least one line.
bool plain_by_bytes(std::string_view b, std::size_t& lines) {
    if (b.size() < 2 || b.substr(b.size() - 2) != "\r\n") return false;
    lines = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (b[i] == '\r' && (i + 1 >= b.size() || b[i + 1] != '\n')) return false;
        if (b[i] == '\n' && (i == 0 || b[i - 1] != '\r')) return false;
        if (b[i] == '\n') ++lines;
    }
    return true;
}

bool marked_by_bytes(std::string_view b, std::size_t s, std::size_t offset, std::string_view number,
                     std::string_view key) {
    if (!key.empty()) {
        bool at_least = true;
        for (std::size_t j = 0; j < 4 && s + j < b.size(); ++j) {
            auto c = static_cast<unsigned char>(b[s + j]), k = static_cast<unsigned char>(key[j]);
            if (c != k) {
                at_least = c > k;
                break;
            }
        }
        if (at_least) return true;
    }
    const std::size_t end = b.find('\n', s);
    return end - s >= offset + 3 && b.substr(s + offset, 3) == number;
}

// Each line feed ends a line, carriage returns go, and every line gets
// carriage return and line feed back.
std::string plain_form(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\r') continue;
        if (c == '\n') out += '\r';
        out += c;
    }
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const bool make_plain = data[0] & 1, keyed = data[0] & 2;
    const std::size_t offset = static_cast<std::size_t>(data[0] >> 2) % 40;
    std::string number(3, '0');
    for (std::size_t j = 0; j < 3; ++j) number[j] = static_cast<char>('0' + data[1 + j] % 10);
    const std::string key = keyed ? std::string(reinterpret_cast<const char*>(data + 4), 4) : std::string();
    std::string block(reinterpret_cast<const char*>(data + 8), size - 8);
    if (make_plain) block = plain_form(block);

    std::size_t lines = 0, expected_lines = 0;
    const bool plain = dsk::plain_lines(block, lines);
    if (plain != plain_by_bytes(block, expected_lines)) std::abort();
    if (!plain) return 0;
    if (lines != expected_lines) std::abort();

    for (std::size_t from = 0; from < block.size(); from = block.find('\n', from) + 1) {
        std::size_t expected = from;
        while (expected < block.size() && !marked_by_bytes(block, expected, offset, number, key))
            expected = block.find('\n', expected) + 1;
        if (dsk::next_marked_line(block, from, offset, number, key) != expected) std::abort();
    }
    return 0;
}
