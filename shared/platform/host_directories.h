// Host directories as the drive layer reads them: their entries, the free
// space and the label of the file system that holds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dsk {

// One entry of a host directory, links to files followed.
struct directory_item {
    std::string name;
    bool directory = false;
    bool read_only = false;  // a file without any write permission bit
    std::uint64_t size = 0;  // files
    std::uint64_t device = 0, inode = 0;  // which directory a directory is
};

// The entries of a directory in the order the system gives them, "." and
// ".." left out.  Files and links to files count; directories count, links
// to directories and dangling links do not (so a walk never loops), nor do
// devices, pipes and sockets, nor an entry that vanishes while it is read.
// `gone` when the directory itself is no longer there, `failed` when it or
// one of its entries cannot be read (opendir, readdir or stat failing).
// With `wanted`, only the entries whose names it takes are looked at
// (the others are not even stat'ed).
enum class directory_read { read, gone, failed };
directory_read read_host_directory(const std::string& path, std::vector<directory_item>& out,
                                   bool (*wanted)(std::string_view name) = nullptr);

// The bytes available to the user on the file system that holds `path`,
// or -1 when it cannot be asked.
std::int64_t free_bytes_at(const std::string& path);

// The label of the file system that holds `path`, where the system tells
// it without special rights: as the file system has it, or as udev lists it
// under /dev/disk/by-label for the device that holds it.
std::optional<std::string> file_system_label_at(const std::string& path);

}  // namespace dsk
