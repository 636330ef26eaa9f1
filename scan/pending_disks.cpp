#include "pending_disks.h"

#include <cstring>

#include "catalogue/catalogue_lines.h"

namespace dsk {

char* pending_disks::room(std::size_t n) {
    if (n > left_) {
        // A line longer than a block (a path of thousands of characters)
        // gets a block of its own size.
        std::size_t size = n > block_size ? n : block_size;
        blocks_.push_back(std::make_unique<char[]>(size));
        left_ = size;
    }
    char* at = blocks_.back().get() + (n > block_size ? 0 : block_size - left_);
    left_ -= n;
    return at;
}

void pending_disks::add(std::string_view number, std::string_view label, std::uint64_t free_bytes,
                        const entry_table& table) {
    read_disk disk{std::string(number), std::string(label), free_bytes, lines_.size(), table.size()};
    for (const file_entry& e : table) {
        std::string text = master_line(e.name, e.size, number, e.path);
        char* at = room(text.size());
        std::memcpy(at, text.data(), text.size());
        lines_.emplace_back(at, text.size());
    }
    disks_.push_back(std::move(disk));
}

void pending_disks::clear() {
    disks_.clear();
    lines_.clear();
    lines_.shrink_to_fit();
    blocks_.clear();
    left_ = 0;
}

}  // namespace dsk
