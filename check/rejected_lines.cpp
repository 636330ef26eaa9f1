#include "rejected_lines.h"

#include <algorithm>
#include <vector>

#include "platform/file_layer.h"

namespace dsk {

bool rejected_lines::add(std::string_view line) {
    if (!lines_.created() && !lines_.create()) return false;
    ++count_;
    return lines_.write(line) && lines_.write("\r\n");
}

bool rejected_lines::append_to(std::string_view name) {
    if (count_ == 0) return true;
    if (!lines_.flush()) return false;
    auto file = open_for_appending(name);
    if (!file) return false;
    std::vector<char> block(256 * 1024);
    for (std::uint64_t at = 0; at < lines_.size();) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), lines_.size() - at));
        if (!lines_.handle().read_at(at, block.data(), n) || !file->write_all(block.data(), n)) return false;
        at += n;
    }
    // The name too, where the file was made now.
    return file->sync() && file->close() && sync_directory(directory_part(name));
}

}  // namespace dsk
