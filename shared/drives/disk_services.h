// The directory and disk services of a drive, as MS-DOS gave them to the
// disk entry program: a directory search that can be held open at every
// level of a walk, the free space of a drive, its volume label, and reading
// a file on it.  Drives are named by letter; DSK_DRIVE_A to DSK_DRIVE_Z say
// what each letter holds: a host directory, an image file or a device (of
// any kind that volume_kinds.cpp tells apart: FAT, CD and hard-disk images,
// floppy containers, flux images, compressed whole or not), or a disk
// changer (a .m3u list of such images, or an archive of them).  Nothing
// outside the drive layer knows how.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dsk {

// Attribute bits of a directory entry, and of a search mask.
inline constexpr std::uint8_t attr_read_only = 0x01;
inline constexpr std::uint8_t attr_hidden = 0x02;
inline constexpr std::uint8_t attr_system = 0x04;
inline constexpr std::uint8_t attr_volume_label = 0x08;
inline constexpr std::uint8_t attr_directory = 0x10;
inline constexpr std::uint8_t attr_archive = 0x20;
// The mask that finds every kind of entry.
inline constexpr unsigned search_everything = 0x1F;

// Results of a search.
inline constexpr int search_found = 0;
inline constexpr int search_file_not_found = 2;
inline constexpr int search_path_not_found = 3;
inline constexpr int search_no_more_files = 18;

class search_state;  // the drive layer's own

// The caller's search result area: the entry found last, and the state of
// the search, which belongs to this area alone.
struct search_area {
    std::uint8_t attributes = 0;
    std::uint64_t size = 0;
    std::string name;  // "NAME.EXT", no padding, the dot only with an extension

    search_area();
    ~search_area();
    search_area(search_area&&) noexcept;
    search_area& operator=(search_area&&) noexcept;
    std::unique_ptr<search_state> state;
};

// A file on a drive, open for reading.
class drive_file {
public:
    virtual ~drive_file() = default;
    // Reads up to n bytes; 0 at the end of the file, -1 on an error.
    virtual long read(char* buf, std::size_t n) = 0;
};

// How far a changer drive has got through its list: the lines done with,
// and the lines of the list (an archive is one line).  Zero for others.
struct changer_count {
    std::size_t lines_done = 0, lines = 0;
};

// The drives of a program: what each holds as it was last looked at, where
// each changer stands, and what was learnt of the files looked at.  The
// program owns one and hands it to whatever reads a disk.
class disk_drives {
public:
    disk_drives();
    ~disk_drives();
    disk_drives(const disk_drives&) = delete;
    disk_drives& operator=(const disk_drives&) = delete;

    // Starts a search for the entries that match the pattern (a path in
    // MS-DOS form that may end in wildcards, such as "A:\UTIL\*.*"; any
    // case, aliases included).  Ordinary files always match; hidden,
    // system, volume-label and directory entries only when the mask has
    // their bit.  Gives search_found with the first entry in the area, or
    // an error code.  find_next continues it.
    int find_first(std::string_view pattern, search_area& area, unsigned mask);

    // The free bytes of the disk in a drive (a-z or A-Z), or -1 when the
    // drive does not exist or cannot be read.  Each call looks at the drive
    // afresh, as the disk in it may have been changed.
    std::int64_t disk_free_bytes(char drive);

    // The volume label of the disk in a drive: its 11 bytes as stored, or
    // nothing when the disk has none.
    std::optional<std::string> volume_label(char drive);

    // True when a read of the disk in the drive failed (an I/O error)
    // since the drive was last looked at afresh by disk_free_bytes: a
    // search may then have missed entries, the free space or the label may
    // be wrong, or (when disk_free_bytes gave -1) the disk could not be
    // read at all.
    bool disk_read_failed(char drive) const;

    // True when a directory of the disk in the drive held more entries
    // than its file system allows (65,536 in FAT) and was read only as far
    // as that.
    bool disk_directory_cut(char drive) const;

    // Whether the disk in a drive is an image cut short: the files and
    // directories past its end are missing, and the clusters past it read
    // as empty.  False when the drive cannot be read.
    bool disk_cut_short(char drive);

    // Whether the disk in a drive is an image that records sectors as
    // unreadable (unavailable, or read with a data error when it was
    // made): they read as the image stores them.  False when the drive
    // cannot be read.
    bool disk_unreadable_sectors(char drive);

    // Opens a file on a drive by its path in MS-DOS form ("A:\IDENT.SYS").
    std::unique_ptr<drive_file> open_drive_file(std::string_view path);

    // Tells the drive that the disk just catalogued is taken out.  A disk
    // changer then holds the next image of its list (or, after the last,
    // none); other drives are not affected.
    void take_out_disk(char drive);

    // Whether the drive is a disk changer (a list of images, or an archive
    // of them).
    bool is_changer_drive(char drive);

    // The image that a changer drive holds now, as its list names it
    // ("BOX.ZIP: DISK1.IMD" for a disk taken out of an archive); empty for
    // a drive that is no changer, or an empty one.
    std::string disk_in_changer(char drive);

    // How far a changer drive has got through its list.
    changer_count changer_progress(char drive);

    // How many images of changers were passed over so far because they
    // could not be read (each with its notice).
    std::size_t skipped_images() const;

    // Why a drive holds no disk that can be read, in a few words for a
    // notice.
    std::string why_no_disk(char drive);

    // One line for the banner: the defined drives and what each holds, or,
    // when none is defined, how to define one.
    std::string describe_drives();

    // What the drive layer keeps; its own.
    struct state;

private:
    std::unique_ptr<state> state_;
};

// Continues the search of this area: search_found with the next entry, or
// search_no_more_files.
int find_next(search_area& area);

}  // namespace dsk
