// The drive layer's front: finds what each drive holds now (a volume of
// some kind, possibly out of a disk changer), resolves MS-DOS paths on it,
// and runs the directory searches.  It knows volumes only through the one
// interface of volume.h.
#include "drives/disk_services.h"

#include <array>

#include "drives/disk_changer.h"
#include "drives/dos_patterns.h"
#include "drives/drive_table.h"
#include "drives/volume.h"
#include "platform/console.h"
#include "platform/host_files.h"
#include "platform/text.h"

namespace dsk {

// A search: the listing of its directory, shared with the searches that
// listed it too, and how far along it this search has got.
class search_state {
public:
    std::shared_ptr<const volume_listing> entries;
    std::string pattern;  // 11 characters
    unsigned mask = 0;
    std::size_t next = 0;
};

search_area::search_area() = default;
search_area::~search_area() = default;
search_area::search_area(search_area&&) noexcept = default;
search_area& search_area::operator=(search_area&&) noexcept = default;

namespace {

// What a drive holds, as found when it was last looked at.
struct drive_state {
    std::string place;  // the drive's path then
    place_kind kind = place_kind::none;
    std::string medium;  // the directory or image in the drive (for a changer: its current image)
    file_status identity;
    std::shared_ptr<volume> disk;
    std::shared_ptr<volume> unpacked;  // the disk, when a changer took it out of an archive
    std::string unpacked_name;         // and its name, "ARCHIVE: ENTRY"
    bool unreadable = false;  // the medium could not be opened for a failed read
};

}  // namespace

struct disk_drives::state {
    medium_memory memory;
    disk_changers changers{memory};
    std::array<drive_state, 26> drives;

    drive_state& of(char letter) { return drives[static_cast<std::size_t>(upper_char(letter) - 'A')]; }
};

namespace {

using drives_state = disk_drives::state;

constexpr std::string_view input_output_error = "cannot be read: input/output error";

// Why a medium holds no disk that can be read.
std::string why_unreadable(const std::string& medium) {
    auto status = status_of(medium);
    if (!status) return "not found";
    if (status->kind == file_kind::directory) return "cannot be read";
    // A FIFO or a character device is never opened: it could hang the
    // program, or never end.
    if (status->kind == file_kind::other) return "not a disk image";
    auto file = open_read_only(medium);
    if (!file) return "cannot be read: permission denied";
    if (!file->length()) return "cannot be read";
    if (std::string refusal = refusal_of(medium); !refusal.empty()) return refusal;
    return "no disk in it: not a FAT file system, CD image, archive or changer list";
}

// Drive `d` holding `medium` (its path, or its changer's current image or
// disk taken out of an archive), opened anew unless it holds that medium
// unchanged; nothing when the medium cannot be read.
drive_state* hold(drives_state& all, drive_state& d, const std::string& place, place_kind kind,
                  const changer_disk& medium, bool fresh) {
    bool read_error = false;
    place_kind medium_kind = medium.disk ? place_kind::image : kind_of_place(all.memory, medium.path, &read_error);
    if (medium_kind == place_kind::changer && kind == place_kind::changer) medium_kind = place_kind::none;  // no changer in a changer
    auto identity = medium_kind == place_kind::none ? std::nullopt : status_of(medium.path, read_error);
    if (!identity) {
        d = drive_state{};
        d.unreadable = read_error;
        return nullptr;
    }
    bool same = !fresh && d.disk && d.place == place && d.kind == kind && d.medium == medium.path &&
                d.unpacked == medium.disk && d.identity.unchanged_since(*identity);
    if (same) return &d;

    d = drive_state{};
    d.disk = medium.disk ? medium.disk : all.memory.open_volume(medium.path, &d.unreadable);
    d.unpacked = medium.disk;
    d.unpacked_name = medium.name;
    if (!d.disk) return nullptr;
    d.place = place;
    d.kind = kind;
    d.medium = medium.path;
    d.identity = *identity;
    return &d;
}

drive_state* look_at_place(drives_state& all, drive_state& d, char letter, bool fresh) {
    std::string place = drive_path(letter);
    bool read_error = false;
    place_kind kind = kind_of_place(all.memory, place, &read_error);
    if (read_error) {
        d = drive_state{};
        d.unreadable = true;
        return nullptr;
    }

    if (kind == place_kind::changer) {
        // An image of the list that cannot be read is taken out at once,
        // with a word, so that one bad entry never blocks the list; but not
        // the disk that is being read (its walk has a read error then).
        bool kept = !fresh && d.place == place && d.kind == kind;
        while (true) {
            changer_disk current =
                kept ? changer_disk{d.medium, d.unpacked, d.unpacked_name} : all.changers.current_disk(letter, place);
            if (current.path.empty()) break;
            if (drive_state* held = hold(all, d, place, kind, current, fresh)) return held;
            if (kept) return nullptr;
            all.changers.count_skipped_image();
            const std::string why = d.unreadable ? std::string(input_output_error) : why_unreadable(current.path);
            notice("Skipped " + current.path + " in " + place + ": " + why);
            all.changers.take_out(letter, place);
            kept = false;
        }
        d = drive_state{};
        return nullptr;
    }
    return hold(all, d, place, kind, changer_disk{place, nullptr, {}}, fresh);
}

// The drive as it stands.  `fresh` reads it anew, as after a change of
// disk; otherwise what was read before is kept while the drive's path and
// the file it names are the same.  A disk that was being read and can no
// longer be looked at has been read in part only: that is a read error,
// and it stays one until the drive is looked at afresh.
drive_state* look_at(drives_state& all, char letter, bool fresh) {
    if (!is_letter(letter)) return nullptr;
    drive_state& d = all.of(letter);
    const bool held_before = !fresh && d.disk, failed_before = !fresh && d.unreadable;
    drive_state* held = look_at_place(all, d, letter, fresh);
    if ((!held && held_before) || failed_before) d.unreadable = true;
    return held;
}

// The directory that holds the last part of a path in MS-DOS form, on the
// drive as it stands, with its listing; nothing when the drive or one of
// the directories does not exist.
struct parent_listing {
    dos_path path;
    drive_state* drive = nullptr;
    volume::found_directory directory;
};

std::optional<parent_listing> list_parent(drives_state& all, std::string_view path_text) {
    auto path = parse_dos_path(path_text);
    if (!path) return std::nullopt;
    drive_state* drive = look_at(all, path->drive, false);
    if (!drive) return std::nullopt;
    auto directory = drive->disk->list(path->directories);
    if (!directory) return std::nullopt;
    return parent_listing{std::move(*path), drive, std::move(*directory)};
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
        const volume_entry& e = (*s.entries)[s.next++];
        if (!mask_admits(s.mask, e.attributes) || !fcb_matches(s.pattern, e.fcb)) continue;
        area.name = e.name;
        area.attributes = e.attributes;
        area.size = e.size;
        return true;
    }
    return false;
}

}  // namespace

int disk_drives::find_first(std::string_view pattern, search_area& area, unsigned mask) {
    area.state.reset();
    auto parent = list_parent(*state_, pattern);
    if (!parent) return search_path_not_found;
    if (parent->path.last.empty()) return search_file_not_found;

    area.state = std::make_unique<search_state>();
    area.state->entries = std::move(parent->directory.entries);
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

disk_drives::disk_drives() : state_(std::make_unique<state>()) {}
disk_drives::~disk_drives() = default;

std::int64_t disk_drives::disk_free_bytes(char drive) {
    drive_state* d = look_at(*state_, drive, true);
    return d ? d->disk->free_bytes() : -1;
}

bool disk_drives::disk_read_failed(char drive) const {
    if (!is_letter(drive)) return false;
    const drive_state& d = state_->of(drive);
    return d.unreadable || (d.disk && d.disk->read_failed());
}

bool disk_drives::disk_directory_cut(char drive) const {
    if (!is_letter(drive)) return false;
    const drive_state& d = state_->of(drive);
    return d.disk && d.disk->directory_cut();
}

std::optional<std::string> disk_drives::volume_label(char drive) {
    drive_state* d = look_at(*state_, drive, false);
    if (!d) return std::nullopt;
    return d->disk->label();
}

bool disk_drives::disk_cut_short(char drive) {
    drive_state* d = look_at(*state_, drive, false);
    return d && d->disk->cut_short();
}

bool disk_drives::disk_unreadable_sectors(char drive) {
    drive_state* d = look_at(*state_, drive, false);
    return d && d->disk->unreadable_sectors();
}

std::unique_ptr<drive_file> disk_drives::open_drive_file(std::string_view path_text) {
    auto parent = list_parent(*state_, path_text);
    if (!parent || parent->path.last.empty() || has_wildcards(parent->path.last)) return nullptr;
    for (const volume_entry& e : *parent->directory.entries) {
        if ((e.attributes & (attr_directory | attr_volume_label)) || !equal_ignoring_case(e.name, parent->path.last))
            continue;
        return parent->drive->disk->open_file(parent->directory.place, e);
    }
    return nullptr;
}

void disk_drives::take_out_disk(char drive) {
    if (!is_letter(drive)) return;
    std::string place = drive_path(drive);
    if (kind_of_place(state_->memory, place) == place_kind::changer) state_->changers.take_out(drive, place);
    state_->of(drive) = drive_state{};
}

bool disk_drives::is_changer_drive(char drive) {
    return is_letter(drive) && kind_of_place(state_->memory, drive_path(drive)) == place_kind::changer;
}

std::string disk_drives::disk_in_changer(char drive) {
    if (!is_changer_drive(drive)) return {};
    const drive_state* d = look_at(*state_, drive, false);
    if (!d) return {};
    return d->unpacked ? d->unpacked_name : d->medium;
}

changer_count disk_drives::changer_progress(char drive) {
    if (!is_changer_drive(drive)) return {};
    std::string place = drive_path(drive);
    return {state_->changers.lines_done(drive, place), state_->changers.images(place).size()};
}

std::size_t disk_drives::skipped_images() const { return state_->changers.skipped_images(); }

std::string disk_drives::why_no_disk(char drive) {
    std::string place = is_letter(drive) ? drive_path(drive) : std::string();
    if (place.empty()) return "no such drive";
    if (state_->of(drive).unreadable) return place + ": " + std::string(input_output_error);
    switch (kind_of_place(state_->memory, place)) {
        case place_kind::changer:
            return (state_->memory.holds_archive(place) ? "the archive " : "the list ") + place +
                   " holds no disk that can be read";
        case place_kind::image: return place + ": " + why_unreadable(place);
        case place_kind::directory: return place + " cannot be read";
        case place_kind::none: break;
    }
    return place + ": " + why_unreadable(place);
}

std::string disk_drives::describe_drives() {
    std::string line;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string place = drive_path(letter);
        if (place.empty()) continue;
        std::string what;
        switch (kind_of_place(state_->memory, place)) {
            case place_kind::directory: what = "directory"; break;
            case place_kind::image: {
                bool read_error = false;
                if (holds_volume(place, &read_error)) what = "image";
                else what = (read_error ? std::string(input_output_error) : why_unreadable(place)) + ":";
                break;
            }
            case place_kind::changer: what = "disk changer"; break;
            case place_kind::none: what = why_unreadable(place) + ":"; break;
        }
        line += (line.empty() ? "Drives: " : ", ") + std::string(1, letter) + ": " + what + " " + place;
    }
    return line.empty() ? "No drives defined: set DSK_DRIVE_A=/path/to/dir-or-image" : line;
}

}  // namespace dsk
