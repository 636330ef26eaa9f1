#include "platform/file_layer.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>

#include "platform/system_calls.h"
#include "platform/text.h"

namespace dsk {

long file_handle::read(char* buf, std::size_t n) { return static_cast<long>(os().read(fd_, buf, n)); }

bool file_handle::write_all(const char* buf, std::size_t n) {
    while (n > 0) {
        ssize_t put = os().write(fd_, buf, n);
        if (put < 0) return false;
        buf += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

bool file_handle::read_at(std::uint64_t offset, void* buf, std::size_t n) {
    auto* out = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t got = os().pread(fd_, out, n, static_cast<off_t>(offset));
        if (got <= 0) return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<std::uint64_t> file_handle::length() {
    struct stat st {};
    if (os().fstat(fd_, &st) != 0) return std::nullopt;
    if (S_ISREG(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
    // A block device tells its size by where its end lies.
    off_t end = os().lseek(fd_, 0, SEEK_END);
    if (end < 0) return std::nullopt;
    return static_cast<std::uint64_t>(end);
}

bool file_handle::write_at(std::uint64_t offset, const char* buf, std::size_t n) {
    while (n > 0) {
        ssize_t put = os().pwrite(fd_, buf, n, static_cast<off_t>(offset));
        if (put < 0) return false;
        buf += put;
        offset += static_cast<std::uint64_t>(put);
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

bool file_handle::truncate(std::uint64_t length) { return os().ftruncate(fd_, static_cast<off_t>(length)) == 0; }

bool file_handle::sync() { return os().fsync(fd_) == 0; }

void file_handle::start_write_back() {
    if (fd_ >= 0) os().start_write_back(fd_);
}

bool file_handle::close() {
    if (fd_ < 0) return true;
    int fd = fd_;
    fd_ = -1;
    if (!owned_) return true;
    return os().close(fd) == 0;
}

std::string directory_part(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

std::string spelling_in_current_directory(std::string_view path) {
    std::size_t slash = path.rfind('/');
    const std::string prefix = slash == std::string_view::npos ? "" : std::string(path.substr(0, slash + 1));
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::string directory = prefix.empty() ? "." : prefix;
    std::string found;
    int fd = os().open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    DIR* dir = fd < 0 ? nullptr : os().fdopendir(fd);
    if (!dir && fd >= 0) os().close(fd);
    if (dir) {
        while (const dirent* entry = os().readdir(dir)) {
            std::string_view candidate(entry->d_name);
            if (!equal_ignoring_case(candidate, name)) continue;
            // Several spellings: the exact one wins, else the first in byte order.
            if (candidate == name) {
                found = candidate;
                break;
            }
            if (found.empty() || candidate < found) found = candidate;
        }
        os().closedir(dir);
    }
    return prefix + (found.empty() ? to_upper(name) : found);
}

bool is_read_only(const std::string& path) {
    struct stat st {};
    if (os().stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// The descriptor when it is a regular file; closed, and nothing, when it is
// anything else.  A list read from a FIFO or a device would hang the
// program or never end, so only a file is a list.  The open that gave it
// does not wait (O_NONBLOCK, which changes nothing for a file).
std::optional<file_handle> regular_file(int fd) {
    if (fd < 0) return std::nullopt;
    file_handle file(fd);
    struct stat st {};
    if (os().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return file;
}

}  // namespace

std::optional<file_handle> open_for_reading(std::string_view name) {
    std::string path = spelling_in_current_directory(name);
    return regular_file(os().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0));
}

std::optional<file_handle> create_for_writing(std::string_view name) {
    std::string path = spelling_in_current_directory(name);
    if (is_read_only(path)) return std::nullopt;
    return regular_file(os().open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
}

std::optional<file_handle> open_for_appending(std::string_view name) {
    std::string path = spelling_in_current_directory(name);
    if (is_read_only(path)) return std::nullopt;
    // Without waiting for a reader, should the name be a FIFO.
    int fd = os().open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
    file_handle file(fd);
    struct stat st {};
    if (os().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return file;
}

bool file_exists(std::string_view name) {
    std::string path = spelling_in_current_directory(name);
    struct stat st {};
    return os().lstat(path.c_str(), &st) == 0;
}

bool delete_file(std::string_view name) {
    std::string path = spelling_in_current_directory(name);
    if (is_read_only(path)) return false;
    return os().unlink(path.c_str()) == 0;
}

std::string where_link_leads(std::string_view name) {
    std::string path = spelling_in_current_directory(name);
    // As many links as the system itself follows before it gives up.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (os().lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char target[4096];
        ssize_t n = os().readlink(path.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return path;
        std::string next(target, static_cast<std::size_t>(n));
        std::string dir = directory_part(path);
        if (next[0] != '/' && !dir.empty()) next = (dir == "/" ? dir : dir + "/") + next;
        path = next;
    }
    return path;
}

namespace {

bool no_hard_links(int error) {
    return error == EPERM || error == EXDEV || error == ENOTSUP || error == EMLINK;
}

// Copies file `from` into the new file `to` and forces it onto stable
// storage; a copy that fails part way is removed again.
bool copy_to_new_file(const std::string& from, const std::string& to) {
    auto opened = regular_file(os().open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0));
    if (!opened) return false;
    file_handle source = std::move(*opened);
    int out = os().open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) return false;
    file_handle copy(out);
    bool ok = true;
    static constexpr std::size_t block = 256 * 1024;
    std::unique_ptr<char[]> buf(new char[block]);
    for (;;) {
        long got = source.read(buf.get(), block);
        if (got < 0) ok = false;
        if (got <= 0) break;
        if (!copy.write_all(buf.get(), static_cast<std::size_t>(got))) {
            ok = false;
            break;
        }
    }
    if (ok && !copy.sync()) ok = false;
    if (!copy.close()) ok = false;
    if (!ok) os().unlink(to.c_str());
    return ok;
}

}  // namespace

bool keep_under_second_name(std::string_view name, std::string_view new_name) {
    std::string from = spelling_in_current_directory(name);
    if (file_exists(new_name)) return false;
    std::string to = spelling_in_current_directory(new_name);
    if (os().link(from.c_str(), to.c_str()) == 0) return true;
    if (!no_hard_links(errno)) return false;
    // No hard links here (a FAT mount, say): the backup is a copy, and the
    // list keeps its name and content all the while.
    return copy_to_new_file(from, to);
}

bool rename_file(std::string_view from_name, std::string_view to_name, bool replace) {
    std::string from = spelling_in_current_directory(from_name);
    if (!replace && file_exists(to_name)) return false;
    std::string to = spelling_in_current_directory(to_name);
    // A read-only file keeps its name and content, as it does on MS-DOS.
    if (is_read_only(to)) return false;
    if (!replace) {
        if (os().rename_noreplace(from.c_str(), to.c_str()) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS) return false;
    }
    return os().rename(from.c_str(), to.c_str()) == 0;
}

bool sync_directory(const std::string& directory) {
    int fd = os().open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    file_handle dir(fd);
    if (dir.sync()) return true;
    // A file system that keeps no names to force (it says so) has nothing
    // left to write out.
    return errno == EINVAL || errno == ENOTSUP;
}

std::optional<file_handle> lock_file(std::string_view name, void (*waiting)(), bool& refused) {
    refused = false;
    std::string path = spelling_in_current_directory(name);
    int fd = os().open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    // A lock file that cannot be written (a read-only one, a read-only file
    // system) can still be locked.
    if (fd < 0) fd = os().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    file_handle lock(fd);
    // Another program's lock is waited for; any other failure (ENOLCK, as
    // on a network file system without a lock service) means that no lock
    // can keep the lists to one program, and none is there.
    if (os().flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno == EWOULDBLOCK) {
        if (waiting) waiting();
        if (os().flock(fd, LOCK_EX) == 0) return lock;
    }
    refused = true;
    return std::nullopt;
}

}  // namespace dsk
