// Archives and compressed files of disk images, read through libarchive
// from a file opened by the platform layer.  A file compressed whole
// (gzip, bzip2, xz, zstd, lzip) holds one image; an archive (zip, 7z, tar
// of any compression, rar, cab) holds many, and its disks are taken out one
// at a time in the archive's order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "drives/image_source.h"

namespace dsk {

// The largest image taken out of an archive or compressed file (16 GiB, more
// than any CD or DVD image); a fuzz target sets a small one.
void limit_unpacked_size(std::uint64_t bytes);

// What a file holds, as libarchive reads it.
enum class packed_kind { none, archive, compressed };
packed_kind packed_kind_of(const std::string& path);

// The content of a file compressed whole; nothing when it is none, or when
// its content cannot be read whole (with a notice that names it).
std::shared_ptr<image_source> unpack_whole(const std::string& path);
// The same for bytes compressed whole that are no file of their own (an
// entry of an archive), named `name` in the notice; no notice without one.
std::shared_ptr<image_source> unpack_whole(std::shared_ptr<image_source> packed, const std::string& name);
// The first `bytes` bytes (or fewer, where the content is shorter or
// damaged) of the content of a file compressed whole: enough to tell what
// it holds without unpacking it all.  Nothing when it is none.
std::shared_ptr<image_source> unpack_start(const std::string& path, std::size_t bytes);

// The entries of an archive, read once from the start.
class archive_entries {
public:
    // Nothing when the file cannot be opened as an archive.
    static std::unique_ptr<archive_entries> open(const std::string& path);
    ~archive_entries();
    archive_entries(const archive_entries&) = delete;
    archive_entries& operator=(const archive_entries&) = delete;

    // The content of the next regular file entry, its name in `name`;
    // nothing at the end of the archive.  An entry that cannot be read is
    // passed over with a notice that names it; damage that ends the archive
    // gives a notice and the end.
    // The stream files of a KryoFlux set that follow each other in the
    // archive are one disk, named by its first file.
    std::shared_ptr<image_source> next(std::string& name);
    // How many entries were passed over (each with its notice) since this
    // was last asked.
    std::size_t take_passed_over() { return std::exchange(passed_over_, 0); }

private:
    // The content of the next regular file entry, as next gives it.
    std::shared_ptr<image_source> next_entry(std::string& name);
    struct reader;
    explicit archive_entries(std::unique_ptr<reader> r);
    std::unique_ptr<reader> reader_;
    std::size_t passed_over_ = 0;
};

}  // namespace dsk
