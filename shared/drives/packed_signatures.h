// What the first and last bytes of a file tell of whether libarchive could
// read it: each answer is true for every file that libarchive's readers of
// those formats could take (and for some it will not), so that a file for
// which it is false is none, without loading the library to ask it.
#pragma once

#include "drives/image_source.h"

namespace dsk {

// A file compressed whole by one of the compressions the drive layer
// enables (gzip, bzip2, xz, lzma, lzip, zstd).
bool may_be_compressed(image_source& file);

// An archive read from its start (zip, 7z, tar, rar, cab, each also behind
// a program before it where the format allows one), or a compressed file.
bool may_be_archive(image_source& file);

// A zip found by its central directory at the end (one with a program
// before it): an end-of-directory record in the file's last 64 KiB.
bool may_end_in_zip_directory(image_source& file);

}  // namespace dsk
