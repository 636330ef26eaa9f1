// The file services the programs use, as MS-DOS once gave them: files in the
// current directory matched without regard to case, create that empties an
// existing file, delete and rename that refuse a read-only file, and a rename
// that fails when the new name is taken.  This is part of the platform layer:
// the programs see names and handles, not descriptors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dsk {

// Owns one open descriptor and closes it when it goes out of scope.
class file_handle {
public:
    file_handle() = default;
    explicit file_handle(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
    file_handle(file_handle&& other) noexcept { swap(other); }
    file_handle& operator=(file_handle&& other) noexcept {
        if (this != &other) {
            close();
            swap(other);
        }
        return *this;
    }
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;
    ~file_handle() { close(); }

    // Standard output, borrowed: closing it only lets go of it.
    static file_handle standard_output() { return file_handle(1, false); }

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Reads up to n bytes; 0 at the end of the file, -1 on an error.
    long read(char* buf, std::size_t n);
    // Reads exactly n bytes at `offset`; false when any of them cannot be read.
    bool read_at(std::uint64_t offset, void* buf, std::size_t n);
    // The bytes in the file, or in the device it is; nothing when that
    // cannot be told.
    std::optional<std::uint64_t> length();
    // Writes all n bytes; false when any part cannot be written.
    bool write_all(const char* buf, std::size_t n);
    // Writes all n bytes at `offset`, wherever the file position stands.
    bool write_at(std::uint64_t offset, const char* buf, std::size_t n);
    // Cuts the file (or makes it longer) to `length` bytes.
    bool truncate(std::uint64_t length);
    // Forces the written content onto stable storage.
    bool sync();
    // Starts writing out what has been written so far, without waiting for
    // it, so that a later `sync` has less to wait for.  Only a hint: where
    // there is no such thing (a pipe, the console) nothing happens.
    void start_write_back();
    // Closes the descriptor (a borrowed one is only let go); false on failure.
    bool close();

private:
    void swap(file_handle& other) noexcept {
        std::swap(fd_, other.fd_);
        std::swap(owned_, other.owned_);
    }
    int fd_ = -1;
    bool owned_ = true;
};

// The spelling under which `name` stands in its directory (the current
// directory, unless `name` has a directory part before a last "/"): an
// existing file whose name differs only in case, else the name in upper
// case.  The directory part is kept as it is.
std::string spelling_in_current_directory(std::string_view name);

// The functions below take a name of the current directory, or a path
// whose last part is matched so in its own directory.

// Opens a file for reading (name matched without regard to case).  Only a
// regular file opens: a FIFO, a device or a directory of that name does not,
// and the open never waits.
std::optional<file_handle> open_for_reading(std::string_view name);

// Creates a file for writing, empty; an existing file of that name (any
// case) is emptied, unless it is read-only or no regular file.
std::optional<file_handle> create_for_writing(std::string_view name);

// Opens a file for writing at its end, made empty when missing; nothing
// for a read-only file or one that is no regular file.
std::optional<file_handle> open_for_appending(std::string_view name);

// Deletes a file; a read-only file is not deleted.
bool delete_file(std::string_view name);

// True when a file of that name (any case) exists; a symbolic link counts
// as itself.
bool file_exists(std::string_view name);

// Where a symbolic link leads, links after links followed: the path of the
// file itself; `name` as it is spelled when it is no link.
std::string where_link_leads(std::string_view name);

// Makes `new_name` hold the content of `name` as a file of its own name,
// for a backup: a second name of the file (a hard link), or, where the file
// system has no such links, a copy that is on stable storage when this
// returns.  Fails when `new_name` is taken; `name` is never touched.
bool keep_under_second_name(std::string_view name, std::string_view new_name);

// Gives file `from` the name `to`.  With `replace`, a file under `to` is
// replaced in one step, so that `to` never stands empty; without it the
// rename fails while `to` exists.  A read-only file under `to` is never
// replaced.
bool rename_file(std::string_view from, std::string_view to, bool replace);

// Forces the names of a directory ("" for the current one) onto stable
// storage; false when that failed.
bool sync_directory(const std::string& directory);

// The directory part of a path, without its last "/"; "" for a name of the
// current directory.
std::string directory_part(std::string_view path);

// Takes the exclusive advisory lock of the file `name` of the current
// directory (created when missing, never removed); the lock holds until
// the handle is closed or the process ends.  When another process holds
// it, `waiting` is called once, and then the call waits.  Nothing when the
// file can be neither created nor opened: there is then no lock to take.
// Nothing, and `refused` set, when the file is there but the system will
// not lock it (no lock service on a network file system, say).
std::optional<file_handle> lock_file(std::string_view name, void (*waiting)(), bool& refused);

// True when a file is read-only: it has no write permission bit.
bool is_read_only(const std::string& path);

}  // namespace dsk
