#include "entry_table.h"

#include <algorithm>
#include <cstdio>

#include "catalogue/catalogue_lines.h"
#include "drives/disk_services.h"
#include "platform/console.h"
#include "platform/text.h"

namespace dsk {

std::string catalogue_name(std::string_view name) {
    std::string out(name);
    std::size_t dot = out.find('.');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = i < dot ? upper_char(out[i]) : lower_char(out[i]);
    if (out.size() < 12) out.resize(12, ' ');
    return out;
}

file_entry make_entry(std::string_view name, std::uint64_t size, std::string_view path) {
    return file_entry{catalogue_name(name), size, size_field(size), std::string(path)};
}

int compare_entries(const file_entry& a, const file_entry& b) {
    if (int c = a.name.compare(b.name)) return c;
    if (int c = a.size_text.compare(b.size_text)) return c;
    return a.path.compare(b.path);
}

void sort_entries(entry_table& table) {
    std::sort(table.begin(), table.end(),
              [](const file_entry& a, const file_entry& b) { return compare_entries(a, b) < 0; });
}

void scan_directory(disk_drives& drives, const std::string& directory, entry_table& table, bool& too_deep) {
    // The path text of this level: without "A:\" and the final backslash.
    std::string path_text = directory.size() > 3 ? directory.substr(3, directory.size() - 4) : "";
    const std::string pattern = directory + "*.*";

    // First pass: the files of this directory.
    search_area area;
    if (drives.find_first(pattern, area, search_everything) != search_found) {
        std::string shown = directory.substr(0, directory.size() - 1);
        std::fflush(stdout);
        clear_status();
        std::fprintf(stderr, "Can't find a file or directory named \"%s\"\n", shown.c_str());
        return;
    }
    do {
        if (area.attributes & (attr_volume_label | attr_directory)) continue;
        if (!area.name.empty() && area.name[0] == '.') continue;
        table.push_back(make_entry(area.name, area.size, path_text));
    } while (find_next(area) == search_found);

    // Second pass: each subdirectory, with a search of its own; this
    // level's search goes on from its own area afterwards.
    search_area subdirs;
    if (drives.find_first(pattern, subdirs, search_everything) != search_found) return;
    do {
        if (!(subdirs.attributes & attr_directory)) continue;
        if (subdirs.name.empty() || subdirs.name[0] == '.') continue;
        // "A:\" before the path text and the final backslash are not part of it.
        if (directory.size() + subdirs.name.size() - 3 > path_text_limit) {
            too_deep = true;
            continue;
        }
        scan_directory(drives, directory + to_lower(subdirs.name) + "\\", table, too_deep);
    } while (find_next(subdirs) == search_found);
}

void tell_damaged_image(disk_drives& drives, char drive) {
    if (drives.disk_cut_short(drive))
        notice(std::string("The disk in drive ") + drive + ": is an image cut short: files past its end are missing.");
    if (drives.disk_unreadable_sectors(drive))
        notice(std::string("The disk in drive ") + drive +
               ": is an image with unreadable sectors: they read as the image stores them.");
}

bool read_disk_tree(disk_drives& drives, char drive, entry_table& table) {
    bool too_deep = false;
    scan_directory(drives, std::string(1, drive) + ":\\", table, too_deep);
    if (too_deep) {
        std::string text = "Directories nested too deep in drive ";
        notice(text + drive + ": not catalogued below 4096 characters of path.");
    }
    if (drives.disk_directory_cut(drive)) {
        std::string text = "Directory too large in drive ";
        notice(text + drive + ": not catalogued past 65,536 entries.");
    }
    if (drives.disk_read_failed(drive)) {
        notice(std::string("ERROR reading disk in drive ") + drive + ": no update of DSKMAST.DSK.");
        return false;
    }
    return true;
}

}  // namespace dsk
