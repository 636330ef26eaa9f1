#include "index_lines.h"

#include <cstring>

namespace dsk {

namespace {
constexpr std::size_t key_size = 20;     // offsets 0-19: name and size
constexpr std::size_t number_at = 21;    // offsets 21-23: the disk number
constexpr std::size_t cut_size = 24;
constexpr int numbers_per_line = 14;
}  // namespace

void index_builder::finish_building() {
    index_line& line = lines_[building_];
    if (repeat_count_ > 0) line.text[line.size++] = '*';
    building_ = 1 - building_;
}

bool index_builder::add(std::string_view master_line) {
    // Only offsets 0-23 count; a shorter line is padded with blanks, so
    // nothing beyond its end is ever read.
    char padded[cut_size];
    const char* cut = master_line.data();
    if (master_line.size() < cut_size) {
        std::memcpy(padded, master_line.data(), master_line.size());
        std::memset(padded + master_line.size(), ' ', cut_size - master_line.size());
        cut = padded;
    }
    const char* number = cut + number_at;

    if (!have_group_ || std::memcmp(group_key_, cut, key_size) != 0) {
        finish_building();
        index_line& line = lines_[building_];
        std::memcpy(line.text, cut, cut_size);
        line.size = cut_size;
        std::memcpy(group_key_, cut, key_size);
        have_group_ = true;
        slots_left_ = numbers_per_line;
        repeat_count_ = 0;
        return true;
    }
    index_line& line = lines_[building_];
    if (std::memcmp(number, line.text + line.size - 3, 3) == 0) {
        ++repeat_count_;
        return false;
    }
    bool finished = false;
    if (--slots_left_ > 0) {
        line.text[line.size++] = repeat_count_ > 0 ? '*' : ' ';
    } else {
        slots_left_ = numbers_per_line;
        finish_building();
        index_line& continuation = lines_[building_];
        std::memset(continuation.text, ' ', number_at);
        continuation.size = number_at;
        finished = true;
    }
    index_line& building = lines_[building_];
    std::memcpy(building.text + building.size, number, 3);
    building.size += 3;
    repeat_count_ = 0;
    return finished;
}

void index_builder::finish() { finish_building(); }

}  // namespace dsk
