#include "index_lines.h"

#include <cstring>

#include "catalogue/line_blocks.h"

namespace dsk {

namespace {
constexpr int numbers_per_line = 14;
}  // namespace

index_builder::index_builder(list_writer& out) : out_(out), crlf_(out.ends_with_crlf()) {
    line_ = out_.room(longest);
    if (line_) {
        line_[0] = ' ';
        size_ = 1;
    }
}

// Ends the line being built with its repeat mark and line end, and gives
// it to the writer.
void index_builder::end_line() {
    char* at = line_ + size_;
    if (repeat_count_ > 0) *at++ = '*';
    if (out_.ends_with_crlf()) *at++ = '\r';
    *at++ = '\n';
    out_.commit(at);
}

bool index_builder::next_line() {
    if (!line_) return false;
    end_line();
    line_ = out_.room(longest);
    size_ = 0;
    return line_ != nullptr;
}

bool index_builder::start_group(const char* cut) {
    if (!next_line()) return false;
    std::memcpy(line_, cut, cut_size);
    size_ = cut_size;
    std::memcpy(key_, cut, key_size);
    have_group_ = true;
    slots_left_ = numbers_per_line;
    repeat_count_ = 0;
    return true;
}

bool index_builder::add_slowly(std::string_view master_line) {
    // Only offsets 0-23 count; a shorter line is padded with blanks, so
    // nothing beyond its end is ever read.
    char padded[cut_size];
    const char* cut = master_line.data();
    if (master_line.size() < cut_size) {
        std::memcpy(padded, master_line.data(), master_line.size());
        std::memset(padded + master_line.size(), ' ', cut_size - master_line.size());
        cut = padded;
    }
    if (!have_group_ || !same_key(cut)) return start_group(cut);
    return add_number(cut);
}

bool index_builder::continue_line(const char* number) {
    // The line holds 14 numbers: a continuation line takes this one.
    slots_left_ = numbers_per_line;
    if (!next_line()) return false;
    std::memset(line_, ' ', number_at);
    std::memcpy(line_ + number_at, number, 3);
    size_ = number_at + 3;
    repeat_count_ = 0;
    return true;
}

bool index_builder::add_block(std::string_view block, std::size_t& taken) {
    bool written = true;
    taken = take_plain_lines(block, [&](std::string_view line) {
        if (line.size() >= cut_size && have_group_)
            written = same_key(line.data()) ? add_number(line.data()) : start_group_here(line.data());
        else
            written = add_slowly(line);
        return written;
    });
    return written;
}

bool index_builder::finish() {
    if (!line_) return false;
    end_line();
    line_ = nullptr;
    return !out_.failed();
}

}  // namespace dsk
