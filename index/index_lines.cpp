#include "index_lines.h"

namespace dsk {

namespace {
constexpr std::size_t key_size = 20;     // offsets 0-19: name and size
constexpr std::size_t number_at = 21;    // offsets 21-23: the disk number
constexpr std::size_t cut_size = 24;
constexpr int numbers_per_line = 14;
}  // namespace

void index_builder::finish_building() {
    if (repeat_count_ > 0) building_ += '*';
    done_.swap(building_);
}

const std::string* index_builder::add(std::string_view master_line) {
    // Only offsets 0-23 count; a shorter line is padded with blanks, so
    // nothing beyond its end is ever read.
    cut_.assign(master_line.substr(0, cut_size));
    cut_.resize(cut_size, ' ');
    std::string_view number(cut_.data() + number_at, 3);

    if (!have_group_ || group_key_.compare(0, key_size, cut_, 0, key_size) != 0) {
        finish_building();
        building_ = cut_;
        group_key_.assign(cut_, 0, key_size);
        have_group_ = true;
        slots_left_ = numbers_per_line;
        repeat_count_ = 0;
        return &done_;
    }
    std::string_view last_shown(building_.data() + building_.size() - 3, 3);
    if (number == last_shown) {
        ++repeat_count_;
        return nullptr;
    }
    const std::string* finished = nullptr;
    if (--slots_left_ > 0) {
        building_ += repeat_count_ > 0 ? '*' : ' ';
        building_ += number;
    } else {
        slots_left_ = numbers_per_line;
        finish_building();
        building_.assign(number_at, ' ');
        building_ += number;
        finished = &done_;
    }
    repeat_count_ = 0;
    return finished;
}

const std::string& index_builder::finish() {
    finish_building();
    return done_;
}

}  // namespace dsk
