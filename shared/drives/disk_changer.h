// Disk changers: a drive whose path is a .m3u list of images, or an archive
// of them, holds one of them at a time, the first to begin with, and the
// next each time a disk is taken out; after the last it is empty.  A line of
// a list that names an archive stands for the archive's disks, in order.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace dsk {

// The images of a list in order: one path a line, blank lines and lines
// that begin with "#" skipped, relative paths taken from the list's folder.
std::vector<std::string> changer_images(const std::string& list_path);

// The image that drive `letter`'s changer holds now, or an empty string
// when it is empty.  A drive given a different list starts again at its
// first image.
std::string changer_current(char letter, const std::string& list_path);

class volume;
// What drive `letter`'s changer holds now: `path` is the image (empty when
// the changer is empty) or the archive it came out of; `disk` is the disk
// taken out of that archive, or nothing for an image of its own.  A list's
// line that names an archive stands for the archive's disks, in order.
struct changer_disk {
    std::string path;
    std::shared_ptr<volume> disk;
    std::string name;  // for a disk of an archive, "ARCHIVE: ENTRY"
};
changer_disk changer_current_disk(char letter, const std::string& list_path);

// The disk in drive `letter`'s changer is taken out: the next one goes in.
void changer_take_out(char letter, const std::string& list_path);

// How many lines of drive `letter`'s changer list are done with (the line
// of an archive counts once all its disks are out).
std::size_t changer_lines_done(char letter, const std::string& list_path);

// Counts an image of a changer that could not be read and was passed over
// with a notice; skipped_images() (disk_services.h) tells how many.
void count_skipped_image();
std::size_t skipped_image_count();

}  // namespace dsk
