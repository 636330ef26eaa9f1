// The drive layer's front: finds what each drive holds now (a host
// directory, or a FAT volume in an image, possibly out of a disk changer),
// resolves MS-DOS paths on it, and runs the directory searches.
#include "drives/disk_services.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "drives/disk_changer.h"
#include "drives/dos_patterns.h"
#include "drives/drive_table.h"
#include "drives/fat_volume.h"
#include "platform/file_layer.h"
#include "drives/host_volume.h"
#include "platform/text.h"

namespace dsk {

// Which directory of the host a directory is.
struct host_identity {
    std::uint64_t device = 0, inode = 0;
    bool operator==(const host_identity&) const = default;
};

// One entry of a directory listing, whatever the kind of drive.
struct listed_entry {
    std::string name;  // the MS-DOS name
    std::string fcb;   // the name as a pattern sees it (11 characters)
    std::uint8_t attributes = 0;
    std::uint64_t size = 0;
    std::string host_name;  // host directory drives
    fat_entry stored;       // image drives
    host_identity identity;  // host directories
};
using listing = std::vector<listed_entry>;

// A search: the listing of its directory, shared with the searches that
// listed it too, and how far along it this search has got.
class search_state {
public:
    std::shared_ptr<const listing> entries;
    std::string pattern;  // 11 characters
    unsigned mask = 0;
    std::size_t next = 0;
};

search_area::search_area() = default;
search_area::~search_area() = default;
search_area::search_area(search_area&&) noexcept = default;
search_area& search_area::operator=(search_area&&) noexcept = default;

namespace {

// A directory on a drive: its host path and the identities of it and its
// ancestors, or its first cluster on a volume.
struct location {
    std::string host_path;
    std::vector<host_identity> lineage;
    std::uint32_t cluster = fat_volume::root;
};

// What a drive holds, as found when it was last looked at.
struct drive_state {
    std::string place;  // the drive's path then
    place_kind kind = place_kind::none;
    std::string medium;  // the directory or image in the drive (for a changer: its current image)
    struct stat identity {};
    std::shared_ptr<fat_volume> volume;
    // Subdirectories met in listings, by MS-DOS path in upper case, so that
    // a walk does not read every parent again for each directory it enters.
    std::unordered_map<std::string, location> directories;
    // The directory listed last: the scanner searches each directory twice
    // in a row (files, then subdirectories), and the second search takes
    // this listing while the directory is unchanged.
    std::string last_path;
    struct stat last_identity {};
    std::shared_ptr<const listing> last_listing;
};

std::array<drive_state, 26> drives;
constexpr std::size_t remembered_directories = 20000;

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The drive as it stands.  `fresh` reads it anew, as after a change of
// disk; otherwise what was read before is kept while the drive's path and
// the file it names are the same.
drive_state* look_at(char letter, bool fresh) {
    if (!is_letter(letter)) return nullptr;
    drive_state& d = drives[static_cast<std::size_t>(upper_char(letter) - 'A')];
    std::string place = drive_path(letter);
    place_kind kind = kind_of_place(place);

    std::string medium = place;
    place_kind medium_kind = kind;
    if (kind == place_kind::changer) {
        medium = (!fresh && d.place == place && d.kind == kind) ? d.medium : changer_current(letter, place);
        medium_kind = kind_of_place(medium);
        if (medium_kind == place_kind::changer) medium_kind = place_kind::none;  // no changer in a changer
    }
    struct stat identity {};
    if (medium_kind == place_kind::none || ::stat(medium.c_str(), &identity) != 0) {
        d = drive_state{};
        return nullptr;
    }
    bool same = !fresh && d.place == place && d.kind == kind && d.medium == medium && same_file(d.identity, identity);
    if (same) return &d;

    d = drive_state{};
    if (medium_kind == place_kind::image) {
        d.volume = fat_volume::open(medium);
        if (!d.volume) return nullptr;
    }
    d.place = place;
    d.kind = kind;
    d.medium = medium;
    d.identity = identity;
    return &d;
}

bool is_host(const drive_state& d) { return !d.volume; }

bool same_directory(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The entries of a directory of the drive; the subdirectories among them
// are remembered under `dos_path` (upper case, "" for the root).
std::shared_ptr<const listing> list_directory(drive_state& d, const location& where, const std::string& dos_path) {
    struct stat identity {};
    if (is_host(d) && ::stat(where.host_path.c_str(), &identity) != 0) return nullptr;
    if (d.last_listing && d.last_path == dos_path && (!is_host(d) || same_directory(identity, d.last_identity)))
        return d.last_listing;

    auto out = std::make_shared<listing>();
    if (is_host(d)) {
        std::vector<host_entry> entries;
        if (!list_host_directory(where.host_path, !dos_path.empty(), entries)) return nullptr;
        out->reserve(entries.size());
        for (host_entry& e : entries) {
            // A directory that is this one or one of its ancestors (through a
            // bind mount) would lead a walk round in a circle: it is left out.
            const host_identity id{e.device, e.inode};
            if ((e.attributes & attr_directory) && e.inode != 0 &&
                std::find(where.lineage.begin(), where.lineage.end(), id) != where.lineage.end())
                continue;
            std::string fcb = fcb_form(e.dos_name);
            out->push_back({std::move(e.dos_name), std::move(fcb), e.attributes, e.size, std::move(e.host_name), {},
                            id});
        }
    } else {
        std::vector<fat_entry> entries;
        if (!d.volume->list(where.cluster, entries)) return nullptr;
        out->reserve(entries.size());
        for (fat_entry& e : entries) out->push_back({e.name, fcb_form(e.name), e.attributes, e.size, {}, e, {}});
    }
    if (d.directories.size() > remembered_directories) d.directories.clear();
    for (const listed_entry& l : *out) {
        if (!(l.attributes & attr_directory) || (l.attributes & attr_volume_label) || l.name == "." || l.name == "..")
            continue;
        location child;
        if (is_host(d)) {
            child.host_path = where.host_path + "/" + l.host_name;
            child.lineage = where.lineage;
            child.lineage.push_back(l.identity);
        } else {
            child.cluster = l.stored.cluster;
        }
        d.directories[dos_path + "\\" + to_upper(l.name)] = std::move(child);
    }
    d.last_path = dos_path;
    d.last_identity = identity;
    d.last_listing = out;
    return out;
}

// The directory that a list of MS-DOS names leads to from the root, and
// its path in upper case; false when one of them names no directory.
bool resolve(drive_state& d, const std::vector<std::string>& names, location& where, std::string& dos_path) {
    where = location{};
    if (is_host(d)) {
        where.host_path = d.medium;
        where.lineage = {{static_cast<std::uint64_t>(d.identity.st_dev),
                          static_cast<std::uint64_t>(d.identity.st_ino)}};
    }
    dos_path.clear();
    for (const std::string& name : names) {
        std::string key = dos_path + "\\" + to_upper(name);
        auto it = d.directories.find(key);
        if (it == d.directories.end()) {
            if (!list_directory(d, where, dos_path)) return false;
            it = d.directories.find(key);
            if (it == d.directories.end()) return false;
        }
        where = it->second;
        dos_path = std::move(key);
    }
    return true;
}

// The directory that holds the last part of a path in MS-DOS form, on the
// drive as it stands, with its listing; nothing when the drive or one of
// the directories does not exist.
struct parent_listing {
    dos_path path;
    drive_state* drive = nullptr;
    location where;
    std::shared_ptr<const listing> entries;
};

std::optional<parent_listing> list_parent(std::string_view path_text) {
    parent_listing p;
    auto path = parse_dos_path(path_text);
    if (!path) return std::nullopt;
    p.path = std::move(*path);
    p.drive = look_at(p.path.drive, false);
    if (!p.drive) return std::nullopt;
    std::string dos_path;
    if (!resolve(*p.drive, p.path.directories, p.where, dos_path)) return std::nullopt;
    p.entries = list_directory(*p.drive, p.where, dos_path);
    if (!p.entries) return std::nullopt;
    return p;
}

// Whether a search with `mask` may return an entry with these attributes:
// ordinary files always; hidden, system, label and directory entries only
// when the mask has their bit; a mask of the label bit alone finds labels.
bool mask_admits(unsigned mask, std::uint8_t attributes) {
    if (mask == attr_volume_label) return attributes & attr_volume_label;
    const unsigned special = attr_hidden | attr_system | attr_volume_label | attr_directory;
    return (attributes & special & ~mask) == 0;
}

// Moves the search on to its next entry that the pattern and mask admit.
bool advance(search_area& area) {
    search_state& s = *area.state;
    while (s.next < s.entries->size()) {
        const listed_entry& e = (*s.entries)[s.next++];
        if (!mask_admits(s.mask, e.attributes) || !fcb_matches(s.pattern, e.fcb)) continue;
        area.name = e.name;
        area.attributes = e.attributes;
        area.size = e.size;
        return true;
    }
    return false;
}

class host_file : public drive_file {
public:
    explicit host_file(file_handle h) : h_(std::move(h)) {}
    long read(char* buf, std::size_t n) override { return h_.read(buf, n); }

private:
    file_handle h_;
};

}  // namespace

int find_first(std::string_view pattern, search_area& area, unsigned mask) {
    area.state.reset();
    auto parent = list_parent(pattern);
    if (!parent) return search_path_not_found;
    if (parent->path.last.empty()) return search_file_not_found;

    area.state = std::make_unique<search_state>();
    area.state->entries = std::move(parent->entries);
    area.state->pattern = fcb_form(parent->path.last);
    area.state->mask = mask;
    if (advance(area)) return search_found;
    area.state.reset();
    return search_file_not_found;
}

int find_next(search_area& area) {
    if (!area.state || !advance(area)) return search_no_more_files;
    return search_found;
}

std::int64_t disk_free_bytes(char drive) {
    drive_state* d = look_at(drive, true);
    if (!d) return -1;
    if (is_host(*d)) return host_free_bytes(d->medium);
    return static_cast<std::int64_t>(d->volume->free_bytes());
}

std::optional<std::string> volume_label(char drive) {
    drive_state* d = look_at(drive, false);
    if (!d) return std::nullopt;
    return is_host(*d) ? host_volume_label(d->medium) : d->volume->label();
}

std::unique_ptr<drive_file> open_drive_file(std::string_view path_text) {
    auto parent = list_parent(path_text);
    if (!parent || parent->path.last.empty() || has_wildcards(parent->path.last)) return nullptr;
    drive_state* d = parent->drive;
    const location& where = parent->where;
    for (const listed_entry& e : *parent->entries) {
        if ((e.attributes & (attr_directory | attr_volume_label)) || !equal_ignoring_case(e.name, parent->path.last))
            continue;
        if (!is_host(*d)) return d->volume->open_file(e.stored);
        std::string file = where.host_path + "/" + e.host_name;
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return nullptr;
        return std::make_unique<host_file>(file_handle(fd));
    }
    return nullptr;
}

void take_out_disk(char drive) {
    if (!is_letter(drive)) return;
    std::string place = drive_path(drive);
    if (kind_of_place(place) == place_kind::changer) changer_take_out(drive, place);
    drives[static_cast<std::size_t>(upper_char(drive) - 'A')] = drive_state{};
}

std::string describe_drives() {
    std::string line;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string place = drive_path(letter);
        if (place.empty()) continue;
        const char* what = "not found:";
        switch (kind_of_place(place)) {
            case place_kind::directory: what = "directory"; break;
            case place_kind::image: what = "image"; break;
            case place_kind::changer: what = "disk changer"; break;
            case place_kind::none: break;
        }
        line += (line.empty() ? "Drives: " : ", ") + std::string(1, letter) + ": " + what + " " + place;
    }
    return line.empty() ? "No drives defined: set DSK_DRIVE_A=/path/to/dir-or-image" : line;
}

}  // namespace dsk
