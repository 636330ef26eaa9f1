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
    // True when some sectors of the disk could not be read: the file
    // records them as unreadable, or a decoder found their data damaged in
    // every copy or did not find them.  They read as what the file holds
    // of them, or as zeros.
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
// the same disk holds them; `unreadable` when its file recorded some
// sectors as unreadable.
std::shared_ptr<image_source> memory_image(std::vector<std::uint8_t> bytes, bool unreadable = false);

// No floppy container unpacks to more than unpacked_limit bytes; one that
// claims more is refused.
inline constexpr std::size_t unpacked_limit = 64u << 20;

// The raw image that the bytes of such a file unpack to; nothing when they
// are no such file, are damaged, or unpack to more than `limit` bytes.
// `unreadable`, when given, tells whether the file records any sector as
// unreadable.
std::optional<std::vector<std::uint8_t>> unpack_imagedisk(const std::uint8_t* data, std::size_t size,
                                                          std::size_t limit = unpacked_limit,
                                                          bool* unreadable = nullptr);
std::optional<std::vector<std::uint8_t>> unpack_teledisk(const std::uint8_t* data, std::size_t size,
                                                         std::size_t limit = unpacked_limit,
                                                         bool* unreadable = nullptr);

// All the bytes of an image that is at most `limit` bytes long; nothing
// when it is longer or cannot be read.
std::optional<std::vector<std::uint8_t>> whole_image(image_source& image, std::size_t limit);

}  // namespace dsk
