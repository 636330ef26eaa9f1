// Where the bytes of a disk image come from: a raw image file or device
// read as it stands, or (for the formats that pack a disk) the reader that
// unpacks it.  File system readers read an image only through this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_layer.h"

namespace dsk {

class image_source {
public:
    virtual ~image_source() = default;
    // The bytes of the image.
    virtual std::uint64_t size() const = 0;
    // Reads the n bytes at `offset`; false when any lies outside the image
    // or cannot be read.
    virtual bool read(std::uint64_t offset, void* buf, std::size_t n) = 0;
    // True when a read inside the image failed (an I/O error).
    virtual bool failed() const { return false; }
    // True when a sector of the disk could not be read (a decoder found its
    // data damaged in every copy, or did not find it): it reads as what was
    // found of it, or as zeros.
    virtual bool unreadable_sectors() const { return false; }
};

// A raw image file or block device, its bytes as they stand.
std::shared_ptr<image_source> raw_image(file_handle file);

// An image unpacked from an archive or a compressed file, its bytes handed
// over in order as they come out: held in memory up to `memory_limit`
// bytes, beyond that in a temporary file without a name (so nothing is
// ever left behind, nor written next to the archive).
class unpacked_image {
public:
    static constexpr std::uint64_t memory_limit = 64u << 20;

    // `expected` is the size the archive tells, or 0 when it tells none.
    explicit unpacked_image(std::uint64_t expected);
    ~unpacked_image();
    unpacked_image(const unpacked_image&) = delete;
    unpacked_image& operator=(const unpacked_image&) = delete;

    // Adds the next n bytes; false when they cannot be kept.
    bool append(const void* data, std::size_t n);
    // The image of all the bytes added; nothing after a failed append.
    std::shared_ptr<image_source> finish();

private:
    struct parts;
    std::unique_ptr<parts> parts_;
};

// An image unpacked into memory: its sectors in order, as a raw image of
// the same disk holds them.
std::shared_ptr<image_source> memory_image(std::vector<std::uint8_t> bytes);

// The floppy archive formats, unpacked whole when the file is opened;
// nothing when the file is not of that format or is damaged.  No archive
// of a floppy unpacks to more than unpacked_limit bytes; one that claims
// more is refused.
inline constexpr std::size_t unpacked_limit = 64u << 20;
// An ImageDisk file (it begins "IMD ").
std::shared_ptr<image_source> imagedisk_image(file_handle& file);
// A TeleDisk file (it begins "TD", or "td" for advanced compression).
std::shared_ptr<image_source> teledisk_image(file_handle& file);

// The raw image that the bytes of such a file unpack to; nothing when they
// are no such file, are damaged, or unpack to more than `limit` bytes.
std::optional<std::vector<std::uint8_t>> unpack_imagedisk(const std::uint8_t* data, std::size_t size,
                                                          std::size_t limit = unpacked_limit);
std::optional<std::vector<std::uint8_t>> unpack_teledisk(const std::uint8_t* data, std::size_t size,
                                                         std::size_t limit = unpacked_limit);

// The whole of a file that is at most `limit` bytes long; nothing when it
// is longer or cannot be read.
std::optional<std::vector<std::uint8_t>> whole_file(file_handle& file, std::size_t limit);

// A floppy archive file read whole and unpacked into memory by `unpack`;
// nothing when it is too long, cannot be read, or does not unpack.
using floppy_unpacker = std::optional<std::vector<std::uint8_t>> (*)(const std::uint8_t* data, std::size_t size,
                                                                     std::size_t limit);
std::shared_ptr<image_source> unpacked_floppy(file_handle& file, floppy_unpacker unpack);

}  // namespace dsk
