#include "disk_labels.h"

#include "catalogue/catalogue_lines.h"
#include "platform/text.h"

namespace dsk {

namespace {

constexpr std::size_t label_at = 11;

// The disk number of three digits as an index; -1 when it is none.
int index_of(std::string_view number) {
    if (number.size() < 3 || !is_digit(number[0]) || !is_digit(number[1]) || !is_digit(number[2])) return -1;
    return (number[0] - '0') * 100 + (number[1] - '0') * 10 + (number[2] - '0');
}

}  // namespace

bool disk_labels::read(line_reader& free_list) {
    while (const list_line* line = free_list.next()) {
        std::string_view text = line->text;
        if (text.size() < free_number_offset + 3) continue;
        int disk = index_of(text.substr(free_number_offset, 3));
        if (disk < 0 || known_[static_cast<std::size_t>(disk)]) continue;
        known_[static_cast<std::size_t>(disk)] = true;
        if (text.size() > label_at) labels_[static_cast<std::size_t>(disk)] = text.substr(label_at);
    }
    return !free_list.read_failed();
}

std::string_view disk_labels::of(std::string_view number) const {
    int disk = index_of(number);
    return disk < 0 ? std::string_view() : std::string_view(labels_[static_cast<std::size_t>(disk)]);
}

}  // namespace dsk
