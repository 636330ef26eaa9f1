// Disk changers: a drive whose path is a .m3u list of images, or an archive
// of them, holds one of them at a time, the first to begin with, and the
// next each time a disk is taken out; after the last it is empty.  A line of
// a list that names an archive stands for the archive's disks, in order.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/host_files.h"

namespace dsk {

class archive_entries;
class medium_memory;
class volume;

// What a changer holds now: `path` is the image (empty when the changer is
// empty) or the archive it came out of; `disk` is the disk taken out of
// that archive, or nothing for an image of its own.
struct changer_disk {
    std::string path;
    std::shared_ptr<volume> disk;
    std::string name;  // for a disk of an archive, "ARCHIVE: ENTRY"
};

// Where the changers of a program's drives stand.
class disk_changers {
public:
    // Whether a file is an archive is asked of `memory`.
    explicit disk_changers(medium_memory& memory) : memory_(memory) {}

    // The images of a list in order: one path a line, blank lines and
    // lines that begin with "#" skipped, relative paths taken from the
    // list's folder.  An archive is a list of itself.
    std::vector<std::string> images(const std::string& list_path);

    // The image that drive `letter`'s changer holds now, or an empty string
    // when it is empty.  A drive given a different list starts again at its
    // first image.
    std::string current(char letter, const std::string& list_path);

    // What drive `letter`'s changer holds now, a disk of an archive taken
    // out of it.
    changer_disk current_disk(char letter, const std::string& list_path);

    // The disk in drive `letter`'s changer is taken out: the next one goes in.
    void take_out(char letter, const std::string& list_path);

    // How many lines of drive `letter`'s changer list are done with (the
    // line of an archive counts once all its disks are out).
    std::size_t lines_done(char letter, const std::string& list_path);

    // Counts an image of a changer that could not be read and was passed
    // over with a notice (an entry of an archive is counted here too).
    void count_skipped_image() { ++skipped_; }
    std::size_t skipped_images() const { return skipped_; }

private:
    // Where one drive's changer stands: which list, and how many of its
    // images have been taken out.
    struct position {
        std::string list;
        std::size_t taken_out = 0;
        // The archive of the list's current line, while its disks are taken
        // out, and the disk of it in the drive.
        std::shared_ptr<archive_entries> archive;
        std::size_t archive_line = 0;
        std::shared_ptr<volume> archive_disk;
        std::string archive_disk_name;
    };
    position& position_of(char letter, const std::string& list_path);

    // The list read last, read again only when its file has changed: it is
    // asked for at every change of disk.
    struct known_list {
        std::string path;
        file_status status;
        std::vector<std::string> images;
    };

    medium_memory& memory_;
    std::array<position, 26> positions_;
    known_list last_list_;
    std::size_t skipped_ = 0;
};

}  // namespace dsk
