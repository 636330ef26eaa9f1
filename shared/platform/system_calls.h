// Every call that this system makes of the operating system goes through the
// one table below: all of them stand in one place, and a test can put its
// own function in place of any of them (to make a call fail, say).  The
// portable POSIX calls are filled in by system_calls.cpp, the Linux-only ones
// by linux_calls.cpp; nothing outside the platform layer calls the system.
#pragma once

#include <cstddef>
#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include "platform/rewrite_calls.h"

namespace dsk {

struct system_calls {
    int (*open)(const char* path, int flags, mode_t mode) = nullptr;
    int (*close)(int fd) = nullptr;
    ssize_t (*read)(int fd, void* buf, std::size_t n) = nullptr;
    ssize_t (*pread)(int fd, void* buf, std::size_t n, off_t offset) = nullptr;
    ssize_t (*write)(int fd, const void* buf, std::size_t n) = nullptr;
    ssize_t (*pwrite)(int fd, const void* buf, std::size_t n, off_t offset) = nullptr;
    int (*ftruncate)(int fd, off_t length) = nullptr;
    int (*fsync)(int fd) = nullptr;
    int (*stat)(const char* path, struct stat* st) = nullptr;
    int (*lstat)(const char* path, struct stat* st) = nullptr;
    int (*fstat)(int fd, struct stat* st) = nullptr;
    int (*fstatat)(int dir_fd, const char* name, struct stat* st, int flags) = nullptr;
    off_t (*lseek)(int fd, off_t offset, int whence) = nullptr;
    ssize_t (*readlink)(const char* path, char* buf, std::size_t n) = nullptr;
    int (*link)(const char* from, const char* to) = nullptr;
    int (*rename)(const char* from, const char* to) = nullptr;
    int (*unlink)(const char* path) = nullptr;
    DIR* (*fdopendir)(int fd) = nullptr;
    struct dirent* (*readdir)(DIR* dir) = nullptr;
    int (*closedir)(DIR* dir) = nullptr;
    int (*statvfs)(const char* path, struct statvfs* vfs) = nullptr;
    int (*flock)(int fd, int operation) = nullptr;
    // Waits for input on the descriptors, or for a signal (EINTR).
    int (*poll)(struct pollfd* fds, nfds_t n, int timeout_ms) = nullptr;
    // Starts `argv[0]` (looked up on PATH) with `stdin_fd` as its standard input.
    int (*spawn)(pid_t* pid, int stdin_fd, char* const argv[]) = nullptr;
    pid_t (*waitpid)(pid_t pid, int* status, int options) = nullptr;
    // Loads a shared library as the dynamic linker finds it, and finds a
    // symbol in one; null on failure, with dlerror() telling why (a fault
    // of the test build's seam sets errno instead).
    void* (*dlopen)(const char* name, int mode) = nullptr;
    void* (*dlsym)(void* library, const char* symbol) = nullptr;

    // Linux-only (linux_calls.cpp); each says what it does where the system
    // has no such call.
    // A rename that fails with EEXIST when `to` exists; EINVAL or ENOSYS
    // where the file system cannot tell.
    int (*rename_noreplace)(const char* from, const char* to) = nullptr;
    // A pipe whose two ends are closed on exec.
    int (*pipe_cloexec)(int fds[2]) = nullptr;
    // Starts writing out a file's dirty pages without waiting; a hint.
    int (*start_write_back)(int fd) = nullptr;
    // The label of the file system that holds the open directory `fd`, into
    // a buffer of `n` bytes, NUL-terminated.
    int (*file_system_label)(int fd, char* buf, std::size_t n) = nullptr;
    // A new file open for reading and writing in the directory `dir` that
    // has no name, so that it goes when it is closed (O_TMPFILE; where the
    // file system has none, a file made by mkstemp and unlinked at once).
    int (*open_unlinked_temporary)(const char* dir) = nullptr;
};

// The table in force.  Every call in it that a signal can cut short
// (EINTR) is made again until it is not: callers never see EINTR.  A close
// is the exception: it has let go of the descriptor all the same, and
// counts as done.  Tests may change its entries; the programs never do.
system_calls& os();

// The table as the system gives it.
const system_calls& real_system_calls();

// The Linux-only entries, from linux_calls.cpp.
void fill_linux_calls(system_calls& table);

}  // namespace dsk
