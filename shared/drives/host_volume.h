// Host directories as the disks of a drive: their entries under MS-DOS
// names and attributes, the free space and the label of their file system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dsk {

struct host_entry {
    std::string host_name;  // as the host file system has it
    std::string dos_name;   // as the drive reports it
    std::uint8_t attributes = 0;
    std::uint64_t size = 0;
    // Which directory a directory entry is (device and inode), so that a
    // walk can tell a directory that is its own ancestor (a bind mount).
    std::uint64_t device = 0, inode = 0;
};

// The entries of a host directory in ascending byte order of their host
// names, "." and ".." first when `with_dots`.  Files and links to files
// count; directories count, links to directories and dangling links do not
// (so a walk never loops), nor do devices, pipes and sockets, and nor does
// an entry that vanishes while it is read.  False when the directory
// cannot be read.
bool list_host_directory(const std::string& path, bool with_dots, std::vector<host_entry>& out);

// The bytes available to the user on the file system that holds `path`,
// or -1 when it cannot be asked.
std::int64_t host_free_bytes(const std::string& path);

// The label of the file system that holds `path`, blank-padded or cut to
// 11 bytes, where the system tells it without special rights.
std::optional<std::string> host_volume_label(const std::string& path);

}  // namespace dsk
