#include "platform/host_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>

#include "platform/system_calls.h"

namespace dsk {

namespace {

file_status status_from(const struct stat& st) {
    file_status s;
    if (S_ISDIR(st.st_mode)) s.kind = file_kind::directory;
    else if (S_ISREG(st.st_mode)) s.kind = file_kind::regular;
    else if (S_ISBLK(st.st_mode)) s.kind = file_kind::block_device;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.special = st.st_rdev;
    s.modified_ns = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    s.changed_ns = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    s.writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return s;
}

std::optional<file_handle> opened(int fd) {
    if (fd < 0) return std::nullopt;
    return file_handle(fd);
}

}  // namespace

std::optional<file_status> status_of(const std::string& path) {
    bool read_error = false;
    return status_of(path, read_error);
}

std::optional<file_status> status_of(const std::string& path, bool& read_error) {
    read_error = false;
    struct stat st {};
    if (path.empty()) return std::nullopt;
    if (os().stat(path.c_str(), &st) == 0) return status_from(st);
    const int e = errno;
    read_error = e != ENOENT && e != ENOTDIR && e != EACCES && e != ELOOP && e != ENAMETOOLONG;
    return std::nullopt;
}

std::optional<file_status> status_of(const file_handle& file) {
    struct stat st {};
    if (!file.is_open() || os().fstat(file.fd(), &st) != 0) return std::nullopt;
    return status_from(st);
}

std::optional<file_handle> open_read_only(const std::string& path) {
    // Never waits, for a FIFO whose writer may never come.
    return opened(os().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0));
}

std::optional<file_handle> open_directory(const std::string& path) {
    return opened(os().open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
}

std::optional<file_handle> create_file(const std::string& path) {
    auto status = status_of(path);
    if (status && !status->writable) return std::nullopt;
    return opened(os().open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

std::optional<file_handle> create_unlinked_temporary() {
    std::string dir = environment_value("TMPDIR");
    if (dir.empty()) dir = "/tmp";
    return opened(os().open_unlinked_temporary(dir.c_str()));
}

std::optional<std::string> read_small_file(const std::string& path, std::size_t limit) {
    auto file = open_read_only(path);
    if (!file) return std::nullopt;
    std::string text;
    char block[64 * 1024];
    while (text.size() < limit) {
        long got = file->read(block, std::min(sizeof block, limit - text.size()));
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        text.append(block, static_cast<std::size_t>(got));
    }
    return text;
}

std::optional<std::string> read_link(const std::string& path) {
    char link[4096];
    ssize_t n = os().readlink(path.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) return std::nullopt;
    return std::string(link, static_cast<std::size_t>(n));
}

std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace dsk
