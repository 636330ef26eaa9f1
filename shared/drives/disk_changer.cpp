#include "drives/disk_changer.h"

#include "drives/archive_disks.h"
#include "drives/volume.h"
#include "platform/host_files.h"
#include "platform/text.h"

namespace dsk {

namespace {

// A changer list names images, one a line: a few megabytes are more than
// any collection needs, and a larger file is read no further.
constexpr std::size_t changer_list_limit = 4 << 20;

}  // namespace

disk_changers::position& disk_changers::position_of(char letter, const std::string& list_path) {
    position& p = positions_[static_cast<std::size_t>(upper_char(letter) - 'A')];
    if (p.list != list_path) p = {list_path, 0, {}, 0, {}, {}};
    return p;
}

std::vector<std::string> disk_changers::images(const std::string& list_path) {
    // An archive drive is a changer of the one archive.
    if (memory_.holds_archive(list_path)) return {list_path};
    auto status = status_of(list_path);
    if (status && last_list_.path == list_path && last_list_.status.unchanged_since(*status))
        return last_list_.images;
    std::vector<std::string> images;
    std::size_t slash = list_path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : list_path.substr(0, slash + 1);
    std::string text = read_small_file(list_path, changer_list_limit).value_or("");
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        const bool first_line = at == 0;
        at = end + 1;
        // A byte order mark before the first line, a carriage return at a
        // line's end and blanks around a path are no part of it.
        if (first_line && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
        if (line[0] == '#') continue;
        images.push_back(line[0] == '/' ? line : folder + line);
    }
    if (status) last_list_ = {list_path, *status, images};
    return images;
}

std::string disk_changers::current(char letter, const std::string& list_path) {
    if (!is_letter(letter)) return {};
    std::vector<std::string> images = this->images(list_path);
    std::size_t taken = position_of(letter, list_path).taken_out;
    return taken < images.size() ? images[taken] : std::string();
}

changer_disk disk_changers::current_disk(char letter, const std::string& list_path) {
    for (;;) {
        std::string path = current(letter, list_path);
        if (path.empty() || !memory_.holds_archive(path)) return {path, nullptr, {}};
        position& p = position_of(letter, list_path);
        if (p.archive_line != p.taken_out || (!p.archive && !p.archive_disk)) {
            p.archive = archive_entries::open(path);
            p.archive_line = p.taken_out;
            p.archive_disk.reset();
            p.archive_disk_name.clear();
        }
        // The archive's next entry that reads as a disk; other entries are
        // passed over without a word.
        std::string name;
        while (!p.archive_disk && p.archive) {
            auto image = p.archive->next(name);
            skipped_ += p.archive->take_passed_over();
            if (!image) break;
            p.archive_disk = open_image_volume(std::move(image), path + ": " + name);
            if (p.archive_disk) p.archive_disk_name = path + ": " + name;
        }
        if (p.archive_disk) return {path, p.archive_disk, p.archive_disk_name};
        // Every disk of this archive has been taken out.
        p.archive.reset();
        ++p.taken_out;
    }
}

void disk_changers::take_out(char letter, const std::string& list_path) {
    if (!is_letter(letter)) return;
    position& p = position_of(letter, list_path);
    if (p.archive_disk) {
        p.archive_disk.reset();  // the archive's next disk goes in
        p.archive_disk_name.clear();
        return;
    }
    ++p.taken_out;
}

std::size_t disk_changers::lines_done(char letter, const std::string& list_path) {
    if (!is_letter(letter)) return 0;
    return position_of(letter, list_path).taken_out;
}

}  // namespace dsk
