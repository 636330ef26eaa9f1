#include "platform/file_layer.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text.h"

namespace dsk {

long file_handle::read(char* buf, std::size_t n) {
    for (;;) {
        ssize_t got = ::read(fd_, buf, n);
        if (got < 0 && errno == EINTR) continue;
        return static_cast<long>(got);
    }
}

bool file_handle::write_all(const char* buf, std::size_t n) {
    while (n > 0) {
        ssize_t put = ::write(fd_, buf, n);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        buf += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

bool file_handle::sync() { return ::fsync(fd_) == 0; }

void file_handle::start_write_back() {
#ifdef SYNC_FILE_RANGE_WRITE  // Linux; elsewhere the final sync does it all
    if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool file_handle::close() {
    if (fd_ < 0) return true;
    int fd = fd_;
    fd_ = -1;
    if (!owned_) return true;
    return ::close(fd) == 0;
}

std::string spelling_in_current_directory(std::string_view name) {
    std::string found;
    if (DIR* dir = ::opendir(".")) {
        while (const dirent* entry = ::readdir(dir)) {
            std::string_view candidate(entry->d_name);
            if (!equal_ignoring_case(candidate, name)) continue;
            // Several spellings: the exact one wins, else the first in byte order.
            if (candidate == name) {
                found = candidate;
                break;
            }
            if (found.empty() || candidate < found) found = candidate;
        }
        ::closedir(dir);
    }
    return found.empty() ? to_upper(name) : found;
}

bool is_read_only(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::optional<file_handle> open_for_reading(std::string_view name) {
    std::string path = spelling_in_current_directory(name);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return file_handle(fd);
}

std::optional<file_handle> create_for_writing(std::string_view name) {
    std::string path = spelling_in_current_directory(name);
    if (is_read_only(path)) return std::nullopt;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
    return file_handle(fd);
}

bool file_exists(std::string_view name) {
    std::string path = spelling_in_current_directory(name);
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool delete_file(std::string_view name) {
    std::string path = spelling_in_current_directory(name);
    if (is_read_only(path)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool keep_under_second_name(std::string_view name, std::string_view new_name,
                            bool& moved) {
    moved = false;
    std::string from = spelling_in_current_directory(name);
    if (file_exists(new_name)) return false;
    std::string to = spelling_in_current_directory(new_name);
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EPERM && errno != EXDEV && errno != ENOTSUP && errno != EMLINK)
        return false;
    // No hard links here (a FAT mount, say): move the file instead.
    if (!rename_file(name, new_name, false)) return false;
    moved = true;
    return true;
}

bool rename_file(std::string_view from_name, std::string_view to_name, bool replace) {
    std::string from = spelling_in_current_directory(from_name);
    if (!replace && file_exists(to_name)) return false;
    std::string to = spelling_in_current_directory(to_name);
    if (!replace) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS) return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void sync_current_directory() {
    int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace dsk
