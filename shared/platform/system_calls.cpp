#include "platform/system_calls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dsk {

namespace {

int open_file(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int spawn_reading(pid_t* pid, int stdin_fd, char* const argv[]) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
    int failed = ::posix_spawnp(pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed == 0) return 0;
    errno = failed;
    return -1;
}

system_calls make_real() {
    system_calls t{};
    t.open = open_file;
    t.close = ::close;
    t.read = ::read;
    t.pread = ::pread;
    t.write = ::write;
    t.fsync = ::fsync;
    t.stat = ::stat;
    t.lstat = ::lstat;
    t.fstat = ::fstat;
    t.fstatat = ::fstatat;
    t.lseek = ::lseek;
    t.readlink = ::readlink;
    t.link = ::link;
    t.rename = std::rename;
    t.unlink = ::unlink;
    t.fdopendir = ::fdopendir;
    t.readdir = ::readdir;
    t.closedir = ::closedir;
    t.statvfs = ::statvfs;
    t.flock = ::flock;
    t.spawn = spawn_reading;
    t.waitpid = ::waitpid;
    fill_linux_calls(t);
    return t;
}

}  // namespace

const system_calls& real_system_calls() {
    static const system_calls real = make_real();
    return real;
}

system_calls& os() {
    static system_calls table = real_system_calls();
    return table;
}

}  // namespace dsk
