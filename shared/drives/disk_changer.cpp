#include "drives/disk_changer.h"

#include <array>

#include "drives/archive_disks.h"
#include "drives/volume.h"
#include "platform/host_files.h"
#include "platform/text.h"

namespace dsk {

namespace {

// Where each drive's changer stands: which list, and how many of its
// images have been taken out.
struct changer_position {
    std::string list;
    std::size_t taken_out = 0;
    // The archive of the list's current line, while its disks are taken
    // out, and the disk of it in the drive.
    std::shared_ptr<archive_entries> archive;
    std::size_t archive_line = 0;
    std::shared_ptr<volume> archive_disk;
    std::string archive_disk_name;
};
std::array<changer_position, 26> positions;

// A changer list names images, one a line: a few megabytes are more than
// any collection needs, and a larger file is read no further.
constexpr std::size_t changer_list_limit = 4 << 20;

changer_position& position_of(char letter, const std::string& list_path) {
    changer_position& p = positions[static_cast<std::size_t>(upper_char(letter) - 'A')];
    if (p.list != list_path) p = {list_path, 0, {}, 0, {}, {}};
    return p;
}

}  // namespace

std::vector<std::string> changer_images(const std::string& list_path) {
    // An archive drive is a changer of the one archive.
    if (holds_archive(list_path)) return {list_path};
    // Asked at every change of disk: the list is read again only when its
    // file has changed.
    struct known_list {
        std::string path;
        file_status status;
        std::vector<std::string> images;
    };
    static known_list last;
    auto status = status_of(list_path);
    if (status && last.path == list_path && last.status.unchanged_since(*status)) return last.images;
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
    if (status) last = {list_path, *status, images};
    return images;
}

std::string changer_current(char letter, const std::string& list_path) {
    if (!is_letter(letter)) return {};
    std::vector<std::string> images = changer_images(list_path);
    std::size_t taken = position_of(letter, list_path).taken_out;
    return taken < images.size() ? images[taken] : std::string();
}

changer_disk changer_current_disk(char letter, const std::string& list_path) {
    for (;;) {
        std::string path = changer_current(letter, list_path);
        if (path.empty() || !holds_archive(path)) return {path, nullptr, {}};
        changer_position& p = position_of(letter, list_path);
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

void changer_take_out(char letter, const std::string& list_path) {
    if (!is_letter(letter)) return;
    changer_position& p = position_of(letter, list_path);
    if (p.archive_disk) {
        p.archive_disk.reset();  // the archive's next disk goes in
        p.archive_disk_name.clear();
        return;
    }
    ++p.taken_out;
}

std::size_t changer_lines_done(char letter, const std::string& list_path) {
    if (!is_letter(letter)) return 0;
    return position_of(letter, list_path).taken_out;
}

namespace {
std::size_t skipped_images_so_far = 0;
}  // namespace

void count_skipped_image() { ++skipped_images_so_far; }
std::size_t skipped_image_count() { return skipped_images_so_far; }

}  // namespace dsk
