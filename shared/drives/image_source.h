// Where the bytes of a disk image come from: a raw image file or device
// read as it stands, or (for the formats that pack a disk) the reader that
// unpacks it.  File system readers read an image only through this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
};

// A raw image file or block device, its bytes as they stand.
std::shared_ptr<image_source> raw_image(file_handle file);

}  // namespace dsk
