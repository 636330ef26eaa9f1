// Turns the master list, line by line, into the lines of the index: one line
// per file key (name and size, offsets 0-19), followed by the disk numbers
// that hold it, at most 14 numbers a line.  Each line of the index is built
// in place in the writer's buffer, where it is written from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "catalogue/list_writer.h"

namespace dsk {

class index_builder {
public:
    // The line being built starts as the header's blank line.
    explicit index_builder(list_writer& out);

    // Takes the next master line (without its line end).  False when
    // writing the index failed.
    bool add(std::string_view master_line) {
        // The usual case inline: a line long enough to hold a disk number,
        // of a file other than the line before.
        if (master_line.size() >= cut_size && have_group_ && !same_key(master_line.data()))
            return start_group(master_line.data());
        return add_slowly(master_line);
    }
    // Takes the whole lines of `block` (line_reader::whole_lines) as the
    // next master lines.  When one of them holds a carriage return other
    // than before its line feed, stops at its start and leaves it and the
    // rest for add(); `taken` tells how much of the block was taken.
    // False when writing the index failed.
    bool add_block(std::string_view block, std::size_t& taken);
    // Finishes and writes out the last line of the index.  False when
    // writing failed.
    bool finish();

private:
    static constexpr std::size_t key_size = 20;   // offsets 0-19: name and size
    static constexpr std::size_t number_at = 21;  // offsets 21-23: the disk number
    static constexpr std::size_t cut_size = 24;
    // The longest line: 24 characters, 13 entries of 4, a final "*", CR LF.
    static constexpr std::size_t longest = 24 + 13 * 4 + 1 + 2;

    bool same_key(const char* line) const {
        std::uint64_t a, b, c, d;
        std::uint32_t e, f;
        std::memcpy(&a, line, 8);
        std::memcpy(&b, key_, 8);
        std::memcpy(&c, line + 8, 8);
        std::memcpy(&d, key_ + 8, 8);
        std::memcpy(&e, line + 16, 4);
        std::memcpy(&f, key_ + 16, 4);
        return ((a ^ b) | (c ^ d) | (e ^ f)) == 0;
    }
    bool start_group(const char* cut);
    // start_group, inline, for the lines of a block.
    bool start_group_here(const char* cut) {
        if (!line_) return false;
        char* at = line_ + size_;
        if (repeat_count_ > 0) *at++ = '*';
        if (crlf_) *at++ = '\r';
        *at++ = '\n';
        out_.commit(at);
        line_ = out_.room(longest);
        if (!line_) return false;
        std::memcpy(line_, cut, cut_size);
        size_ = cut_size;
        std::memcpy(key_, cut, key_size);
        slots_left_ = 14;
        repeat_count_ = 0;
        return true;
    }
    // The disk number of a line of the group being built: a repeat of the
    // number shown last marks it with "*", another number follows it on
    // the line, or on a continuation line once the line holds 14.
    bool add_number(const char* cut) {
        if (!line_) return false;
        const char* number = cut + number_at;
        if (std::memcmp(number, line_ + size_ - 3, 3) == 0) {
            ++repeat_count_;
            return true;
        }
        if (--slots_left_ == 0) return continue_line(number);
        char* at = line_ + size_;
        at[0] = repeat_count_ > 0 ? '*' : ' ';
        std::memcpy(at + 1, number, 3);
        size_ += 4;
        repeat_count_ = 0;
        return true;
    }
    bool continue_line(const char* number);
    bool add_slowly(std::string_view master_line);
    // Ends the line being built and starts the next one in the writer's
    // buffer; false when there is no room because writing failed.
    void end_line();
    bool next_line();

    list_writer& out_;
    bool crlf_;
    char* line_ = nullptr;     // the line being built, in the writer's buffer
    std::size_t size_ = 0;
    char key_[key_size] = {};  // offsets 0-19 of the group's first line
    bool have_group_ = false;
    int repeat_count_ = 0;     // further lines with the last shown number
    int slots_left_ = 14;
};

}  // namespace dsk
