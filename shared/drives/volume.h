// One interface for every kind of volume a drive can hold: a host
// directory tree, a FAT or ISO 9660 file system in an image or device, and
// whatever kind comes next.  The drive layer's front (disk_services.cpp) knows only
// this interface; each kind is one file that implements it, and
// volume_kinds.cpp is the one place that tells which kind a medium holds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "drives/disk_services.h"
#include "platform/host_files.h"

namespace dsk {

// Where a directory, or a file's content, lies on its volume.  Each kind
// gives out places in its own terms and reads only the places it gave: a
// FAT volume the first cluster (0 for the root), an ISO 9660 volume the
// first byte and, for a directory, its length in bytes, a host volume the
// number it gave a directory when it listed it (0 for the root).
struct volume_place {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    bool operator==(const volume_place&) const = default;
};

// One entry of a directory, as a search reports it.
struct volume_entry {
    std::string name;  // the MS-DOS name
    std::string fcb;   // the name as a pattern sees it (11 characters)
    std::uint8_t attributes = 0;
    std::uint64_t size = 0;
    // Where the entry's content lies; for a subdirectory, the place to
    // list it by.
    volume_place place;
};
using volume_listing = std::vector<volume_entry>;

class volume {
public:
    virtual ~volume() = default;

    // The entries of the directory that the names lead to from the root
    // ("." and ".." included where the kind has them), and where it is;
    // nothing when one of the names is no directory or one cannot be read.
    struct found_directory {
        volume_place place;
        std::shared_ptr<const volume_listing> entries;
    };
    std::optional<found_directory> list(const std::vector<std::string>& names);

    // The free bytes of the volume, or -1 when they cannot be told.
    virtual std::int64_t free_bytes() = 0;
    // The volume label, its 11 bytes, or nothing.
    virtual std::optional<std::string> label() = 0;
    // Whether the medium ends before the volume does (an image cut short):
    // what lies past its end reads as missing or empty.
    virtual bool cut_short() { return false; }
    // Whether the medium records sectors as unreadable (a floppy archive
    // made from a damaged disk); they read as it stores them.
    virtual bool unreadable_sectors() const { return false; }
    // A file of the directory at `directory`, open for reading.
    virtual std::unique_ptr<drive_file> open_file(const volume_place& directory, const volume_entry& entry) = 0;
    // True when a read of the medium failed (an I/O error, not the end of
    // a short image) since the volume was opened.
    virtual bool read_failed() const { return false; }
    // True when a directory held more entries than its kind allows and was
    // read only as far as that.
    virtual bool directory_cut() const { return false; }

protected:
    // Where the root is.
    virtual volume_place root_place() = 0;
    // The entries of the directory at `place`, each subdirectory with the
    // place to list it by; nothing when it cannot be read.
    virtual std::shared_ptr<const volume_listing> read_directory(const volume_place& place, bool root) = 0;
    // Whether the directory may have changed since it was last read (a host
    // directory can; an image is read as it stood when it was opened).
    virtual bool may_have_changed(const volume_place& place) {
        (void)place;
        return false;
    }
    // The remembered places are about to be dropped.
    virtual void forget_places() {}

private:
    std::shared_ptr<const volume_listing> listing_of(const volume_place& place, const std::string& key);

    // Subdirectories met in listings, by MS-DOS path in upper case, so that
    // a walk does not read every parent again for each directory it enters.
    std::unordered_map<std::string, volume_place> places_;
    // The directory listed last: the scanner searches each directory twice
    // in a row (files, then subdirectories), and the second search takes
    // this listing while the directory is unchanged.
    std::string last_key_;
    volume_place last_place_;
    std::shared_ptr<const volume_listing> last_listing_;
};

// The volume on a medium (a drive's directory, image file or device), told
// from what the path names and what the file holds; nothing when it holds
// no volume that can be read, and then `read_error`, when given, tells
// whether a read of the medium failed (an I/O error) on the way.
std::shared_ptr<volume> open_volume(const std::string& medium, bool* read_error = nullptr);

// Why a medium gives no disk where it says more than that it holds none
// (a cue sheet refused, a disk file of changes only), in the banner's
// words; empty otherwise.
std::string refusal_of(const std::string& medium);

class image_source;
// The volume in an image's bytes, of whichever kind they hold (compressed
// whole, too); nothing when they hold none that can be read.  `name` names
// the image in a notice when its compressed bytes cannot be unpacked.
std::shared_ptr<volume> open_image_volume(std::shared_ptr<image_source> image, const std::string& name = {});

// Whether a medium holds a volume of a kind that can be read, told from
// its first bytes alone (a file compressed whole unpacked only as far as
// the telling needs), without reading the volume.  When it does not,
// `read_error`, when given, tells whether that was for a failed read.
bool holds_volume(const std::string& medium, bool* read_error = nullptr);

// What a program has learnt of the media it looked at, kept while each
// file stays as it was: the drive layer asks at every look at a drive
// whether its file is an archive, and a disk met while telling that is
// read once, not once to tell its kind and again to hold it.
class medium_memory {
public:
    // True when a regular file is an archive of disk images rather than an
    // image: a drive that names it is a disk changer over its images.
    // `read_error`, when given, tells of false that the file could not be
    // looked at for an I/O error.
    bool holds_archive(const std::string& path, bool* read_error = nullptr);
    // open_volume, taking the disk that holds_archive found in the same
    // file, unchanged, where it found one.
    std::shared_ptr<volume> open_volume(const std::string& medium, bool* read_error = nullptr);

private:
    struct known {
        file_status status;
        bool archive = false;
    };
    std::unordered_map<std::string, known> answers_;
    // The disk that holds_archive found in the file it looked at last.
    struct probed_disk {
        std::string path;
        file_status status;
        std::shared_ptr<volume> disk;
    };
    probed_disk last_probe_;
};

// What a drive's path names: a host directory, an image (a regular file or
// a block device), a disk changer (a file whose name ends in .m3u, or an
// archive of disk images), or nothing that exists.
// `read_error`, when given, tells of none that the path could not be looked
// at for an I/O error.
// Whether a file is an archive is asked of `memory`.
enum class place_kind { none, directory, image, changer };
place_kind kind_of_place(medium_memory& memory, const std::string& path, bool* read_error = nullptr);

}  // namespace dsk
