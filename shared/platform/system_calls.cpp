#include "platform/system_calls.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
    system_calls t{
        // files
        .open = open_file, .close = ::close, .read = ::read, .pread = ::pread, .write = ::write, .pwrite = ::pwrite,
        .ftruncate = ::ftruncate, .fsync = ::fsync,
        // what a name is
        .stat = ::stat, .lstat = ::lstat, .fstat = ::fstat, .fstatat = ::fstatat, .lseek = ::lseek,
        .readlink = ::readlink,
        // names
        .link = ::link, .rename = std::rename, .unlink = ::unlink,
        // directories and file systems
        .fdopendir = ::fdopendir, .readdir = ::readdir, .closedir = ::closedir, .statvfs = ::statvfs,
        // locks and processes
        .flock = ::flock, .poll = ::poll, .spawn = spawn_reading, .waitpid = ::waitpid,
        // shared libraries
        .dlopen = ::dlopen, .dlsym = ::dlsym,
    };
    fill_linux_calls(t);
    return t;
}

}  // namespace

#ifdef DSK_FAULT_SEAM
// The fault seam, compiled only into the test build's twins of the programs
// (build/seam/, CMake's dsk_calls_seam): the programs as shipped carry none
// of it.  A test sets DSK_FAULT_SEAM to a list of rules, separated by
// commas, each WHAT:N:ACTION:
//   WHAT    "rewrite": the calls of a list's rewrite (open, write, pwrite,
//           ftruncate, fsync, close, link, rename, unlink, the directory's
//           fsync), counted from 1 over the whole run while a
//           rewrite_calls lives;
//           or the name of one entry of the table (open, close, read,
//           pread, write, pwrite, ftruncate, fsync, link, rename, unlink,
//           flock, fstat, stat, statvfs, dlopen, and the directory walk's
//           opendir, readdir, fstatat), where "read" and "write" leave out the
//           console's: "stdin" is a read of standard input, "stdout" and
//           "stderr" writes of standard output and the error stream (none
//           of them counts among the rewrite's calls);
//           every call of it, counted from 1 over the whole run
//   N       the number of the call the rule hits, or "*" for every call
//   ACTION  an errno number: the call fails with it and does nothing
//           (4, EINTR, as if a signal had come before the call began);
//           "exit": the process ends there at once with status 99,
//           nothing flushed or closed, as a crash would end it;
//           "sigint": the process gets SIGINT there, as if Ctrl-C were
//           typed at that instant, and the call is then made
// A rule that ends the process wins; else the first rule that hits a call
// decides its errno.  The seam sits beneath the retry of interrupted
// calls, as the system does.  Without the variable the twins behave as the
// programs do.
namespace {

enum call_id {
    c_open, c_close, c_read, c_pread, c_write, c_pwrite, c_ftruncate, c_fsync, c_link, c_rename, c_unlink,
    c_flock, c_opendir, c_readdir, c_fstatat, c_fstat, c_stat, c_statvfs, c_dlopen, c_stdin, c_stdout, c_stderr,
    c_count
};
constexpr const char* call_names[c_count] = {"open",   "close", "read",  "pread",   "write",
                                             "pwrite", "ftruncate", "fsync", "link", "rename",
                                             "unlink", "flock", "opendir", "readdir", "fstatat",
                                             "fstat", "stat", "statvfs", "dlopen", "stdin", "stdout",
                                             "stderr"};
// The calls that a list's rewrite makes.
constexpr bool in_rewrite[c_count] = {true, true, false, false, true, true, true, true,
                                      true, true, true, false, false, false, false, false,
                                      false, false, false, false, false, false};

struct fault_rule {
    int what = -1;        // a call_id, or -1 for the rewrite's calls
    long long nth = 0;    // 0: every call
    int error = 0;        // 0: end the process
    bool interrupt = false;
};

struct fault_seam {
    std::vector<fault_rule> rules;
    long long counts[c_count] = {};
    long long rewrite_count = 0;
    int rewrites_open = 0;

    fault_seam() {
        const char* text = std::getenv("DSK_FAULT_SEAM");
        if (!text) return;
        std::string all(text);
        for (std::size_t at = 0; at <= all.size();) {
            std::size_t end = all.find(',', at);
            if (end == std::string::npos) end = all.size();
            parse(all.substr(at, end - at));
            at = end + 1;
        }
    }
    void parse(const std::string& rule) {
        std::size_t a = rule.find(':'), b = rule.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) return;
        std::string what = rule.substr(0, a), nth = rule.substr(a + 1, b - a - 1), action = rule.substr(b + 1);
        fault_rule r;
        if (what != "rewrite") {
            int found = -1;
            for (int i = 0; i < c_count; ++i)
                if (what == call_names[i]) found = i;
            if (found < 0) return;
            r.what = found;
        }
        r.nth = nth == "*" ? 0 : std::atoll(nth.c_str());
        r.interrupt = action == "sigint";
        r.error = action == "exit" || r.interrupt ? 0 : std::atoi(action.c_str());
        rules.push_back(r);
    }
    // 0 to make the call, else the errno it fails with.
    int before(call_id call) {
        long long own = ++counts[call];
        long long rewrite = 0;
        if (rewrites_open > 0 && in_rewrite[call]) rewrite = ++rewrite_count;
        int error = 0;
        for (const fault_rule& r : rules) {
            long long n = r.what < 0 ? rewrite : (r.what == call ? own : 0);
            if (n == 0 || (r.nth != 0 && r.nth != n)) continue;
            if (r.interrupt) {
                ::raise(SIGINT);
                continue;
            }
            if (r.error == 0) ::_exit(99);
            if (error == 0) error = r.error;
        }
        return error;
    }
};

// Never destroyed: files are still closed while the program ends.
fault_seam& seam() {
    static fault_seam* s = new fault_seam;
    return *s;
}

system_calls real_calls;

// Each wrapper asks the seam first, then makes the real call.
#define DSK_SEAMED(id, ret, name, params, args)            \
    ret seamed_##name params {                             \
        if (int error = seam().before(id)) {               \
            errno = error;                                 \
            return static_cast<ret>(-1);                   \
        }                                                  \
        return real_calls.name args;                       \
    }
DSK_SEAMED(c_open, int, open, (const char* p, int f, mode_t m), (p, f, m))
DSK_SEAMED(c_close, int, close, (int fd), (fd))
DSK_SEAMED(fd == 0 ? c_stdin : c_read, ssize_t, read, (int fd, void* b, std::size_t n), (fd, b, n))
DSK_SEAMED(c_pread, ssize_t, pread, (int fd, void* b, std::size_t n, off_t o), (fd, b, n, o))
DSK_SEAMED(fd == 1 ? c_stdout : fd == 2 ? c_stderr : c_write, ssize_t, write, (int fd, const void* b, std::size_t n), (fd, b, n))
DSK_SEAMED(c_pwrite, ssize_t, pwrite, (int fd, const void* b, std::size_t n, off_t o), (fd, b, n, o))
DSK_SEAMED(c_ftruncate, int, ftruncate, (int fd, off_t n), (fd, n))
DSK_SEAMED(c_fsync, int, fsync, (int fd), (fd))
DSK_SEAMED(c_link, int, link, (const char* a, const char* b), (a, b))
DSK_SEAMED(c_rename, int, rename, (const char* a, const char* b), (a, b))
DSK_SEAMED(c_rename, int, rename_noreplace, (const char* a, const char* b), (a, b))
DSK_SEAMED(c_unlink, int, unlink, (const char* p), (p))
DSK_SEAMED(c_flock, int, flock, (int fd, int op), (fd, op))
DSK_SEAMED(c_fstatat, int, fstatat, (int d, const char* p, struct stat* st, int f), (d, p, st, f))
DSK_SEAMED(c_fstat, int, fstat, (int fd, struct stat* st), (fd, st))
DSK_SEAMED(c_stat, int, stat, (const char* p, struct stat* st), (p, st))
DSK_SEAMED(c_statvfs, int, statvfs, (const char* p, struct statvfs* v), (p, v))
#undef DSK_SEAMED

// The walk's calls that give a pointer, null on failure.
DIR* seamed_fdopendir(int fd) {
    if (int error = seam().before(c_opendir)) {
        errno = error;
        return nullptr;
    }
    return real_calls.fdopendir(fd);
}
void* seamed_dlopen(const char* name, int mode) {
    if (int error = seam().before(c_dlopen)) {
        errno = error;
        return nullptr;
    }
    return real_calls.dlopen(name, mode);
}
struct dirent* seamed_readdir(DIR* dir) {
    if (int error = seam().before(c_readdir)) {
        errno = error;
        return nullptr;
    }
    return real_calls.readdir(dir);
}

void add_seam(system_calls& t) {
    real_calls = t;
    t.open = seamed_open, t.close = seamed_close, t.read = seamed_read, t.pread = seamed_pread;
    t.write = seamed_write, t.pwrite = seamed_pwrite, t.ftruncate = seamed_ftruncate, t.fsync = seamed_fsync;
    t.flock = seamed_flock, t.fdopendir = seamed_fdopendir, t.readdir = seamed_readdir, t.fstatat = seamed_fstatat;
    t.fstat = seamed_fstat, t.stat = seamed_stat, t.statvfs = seamed_statvfs;
    t.link = seamed_link, t.rename = seamed_rename, t.rename_noreplace = seamed_rename_noreplace;
    t.unlink = seamed_unlink, t.dlopen = seamed_dlopen;
}

}  // namespace

rewrite_calls::rewrite_calls() { ++seam().rewrites_open; }
rewrite_calls::~rewrite_calls() { --seam().rewrites_open; }

#else

rewrite_calls::rewrite_calls() = default;
rewrite_calls::~rewrite_calls() = default;

#endif

const system_calls& real_system_calls() {
    static const system_calls real = make_real();
    return real;
}

namespace {

// The calls as the system makes them (in the test build's twins, with the
// fault seam before each).
system_calls& beneath() {
    static system_calls table = [] {
        system_calls t = real_system_calls();
#ifdef DSK_FAULT_SEAM
        add_seam(t);
#endif
        return t;
    }();
    return table;
}

// The one retry of interrupted calls: a call that a signal cut short before
// it did anything (EINTR) is made again, for every call of the table that
// can be cut short so.  Nothing else in the system looks for EINTR.
#define DSK_RETRIED(ret, name, params, args)                          \
    ret retried_##name params {                                       \
        for (;;) {                                                    \
            ret result = beneath().name args;                         \
            if (result != static_cast<ret>(-1) || errno != EINTR) return result; \
        }                                                             \
    }
DSK_RETRIED(int, open, (const char* p, int f, mode_t m), (p, f, m))
DSK_RETRIED(ssize_t, read, (int fd, void* b, std::size_t n), (fd, b, n))
DSK_RETRIED(ssize_t, pread, (int fd, void* b, std::size_t n, off_t o), (fd, b, n, o))
DSK_RETRIED(ssize_t, write, (int fd, const void* b, std::size_t n), (fd, b, n))
DSK_RETRIED(ssize_t, pwrite, (int fd, const void* b, std::size_t n, off_t o), (fd, b, n, o))
DSK_RETRIED(int, ftruncate, (int fd, off_t n), (fd, n))
DSK_RETRIED(int, fsync, (int fd), (fd))
DSK_RETRIED(int, stat, (const char* p, struct stat* st), (p, st))
DSK_RETRIED(int, lstat, (const char* p, struct stat* st), (p, st))
DSK_RETRIED(int, fstat, (int fd, struct stat* st), (fd, st))
DSK_RETRIED(int, fstatat, (int d, const char* p, struct stat* st, int f), (d, p, st, f))
DSK_RETRIED(int, link, (const char* a, const char* b), (a, b))
DSK_RETRIED(int, rename, (const char* a, const char* b), (a, b))
DSK_RETRIED(int, rename_noreplace, (const char* a, const char* b), (a, b))
DSK_RETRIED(int, unlink, (const char* p), (p))
DSK_RETRIED(int, statvfs, (const char* p, struct statvfs* v), (p, v))
DSK_RETRIED(int, flock, (int fd, int op), (fd, op))
DSK_RETRIED(pid_t, waitpid, (pid_t pid, int* status, int options), (pid, status, options))
DSK_RETRIED(int, start_write_back, (int fd), (fd))
DSK_RETRIED(int, open_unlinked_temporary, (const char* dir), (dir))
#undef DSK_RETRIED

// A close cut short has let go of the descriptor all the same (Linux
// releases it before it can be interrupted), so it is never made again:
// a second close could close a descriptor opened since.
int close_once(int fd) {
    int result = beneath().close(fd);
    return result != 0 && errno == EINTR ? 0 : result;
}
int closedir_once(DIR* dir) {
    int result = beneath().closedir(dir);
    return result != 0 && errno == EINTR ? 0 : result;
}

}  // namespace

system_calls& os() {
    static system_calls table = [] {
        system_calls t = beneath();
        t.open = retried_open, t.close = close_once, t.read = retried_read, t.pread = retried_pread;
        t.write = retried_write, t.pwrite = retried_pwrite, t.ftruncate = retried_ftruncate;
        t.fsync = retried_fsync, t.stat = retried_stat, t.lstat = retried_lstat, t.fstat = retried_fstat;
        t.fstatat = retried_fstatat, t.link = retried_link, t.rename = retried_rename;
        t.rename_noreplace = retried_rename_noreplace, t.unlink = retried_unlink, t.closedir = closedir_once;
        t.statvfs = retried_statvfs, t.flock = retried_flock, t.waitpid = retried_waitpid;
        t.start_write_back = retried_start_write_back, t.open_unlinked_temporary = retried_open_unlinked_temporary;
        return t;
    }();
    return table;
}

}  // namespace dsk
