// Files of the host named by path (not only in the current directory):
// what a path names, opening it, where a link leads, and the environment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_layer.h"

namespace dsk {

enum class file_kind { directory, regular, block_device, other };

// What stat tells of a file, in the terms the rest of the system needs.
struct file_status {
    file_kind kind = file_kind::other;
    std::uint64_t size = 0;
    std::uint64_t device = 0, inode = 0, special = 0;  // special: the device a device file is
    std::int64_t modified_ns = 0, changed_ns = 0;
    bool writable = false;  // some write permission bit is set

    // The same file on the same device.
    bool same_file(const file_status& o) const { return device == o.device && inode == o.inode; }
    // The same file, unchanged since the other look at it.
    bool unchanged_since(const file_status& o) const {
        return same_file(o) && special == o.special && size == o.size && modified_ns == o.modified_ns &&
               changed_ns == o.changed_ns;
    }
};

// What `path` names, links followed; nothing when it does not exist.
std::optional<file_status> status_of(const std::string& path);
// The same; when nothing, `read_error` tells whether that was for a failure
// of the system to tell (an I/O error) rather than for a path that leads
// nowhere or may not be looked at.
std::optional<file_status> status_of(const std::string& path, bool& read_error);

// What the open file is.
std::optional<file_status> status_of(const file_handle& file);

// Opens a file or device for reading, without waiting (a FIFO opens at
// once, and a read of it finds nothing or fails).
std::optional<file_handle> open_read_only(const std::string& path);

// Opens a directory (to ask its file system), or nothing.
std::optional<file_handle> open_directory(const std::string& path);

// Creates or empties a file for writing; nothing for a read-only one.
std::optional<file_handle> create_file(const std::string& path);

// The first `limit` bytes of a file (all of a smaller one); nothing when
// it cannot be read.
std::optional<std::string> read_small_file(const std::string& path, std::size_t limit);

// A temporary file open for reading and writing, in $TMPDIR (else /tmp),
// without a name: it is gone when the handle closes, whatever happens.
std::optional<file_handle> create_unlinked_temporary();

// Where a symbolic link points, as it is written; nothing for no link.
std::optional<std::string> read_link(const std::string& path);

// The value of an environment variable; empty when it is unset.
std::string environment_value(const char* name);

}  // namespace dsk
