#include "output_target.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalogue/catalogue_lines.h"
#include "catalogue/list_names.h"
#include "drives/drive_table.h"
#include "platform/file_layer.h"
#include "platform/text.h"

extern char** environ;

namespace dsk {

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_part(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when the path reaches a list of the current directory or its
// temporary or backup file, by any spelling, path or link.
bool reaches_catalogue_file(const std::string& path) {
    struct stat here {}, target {}, candidate {};
    if (::stat(".", &here) != 0) return true;  // cannot tell: refuse
    if (::stat(path.c_str(), &target) == 0) {
        for (std::string_view name : catalogue_family) {
            std::string spelled = spelling_in_current_directory(name);
            if (::stat(spelled.c_str(), &candidate) == 0 && same_file(candidate, target))
                return true;
        }
    }
    // A file still to be created: where would it stand, under which name?
    // Creating through a link creates the file at the end of the chain.
    std::string where = path;
    char link[4096];
    for (int hops = 0; hops < 40; ++hops) {
        ssize_t n = ::readlink(where.c_str(), link, sizeof link - 1);
        if (n <= 0) break;
        std::string to(link, static_cast<std::size_t>(n));
        where = to[0] == '/' ? to : directory_of(where) + "/" + to;
    }
    struct stat dir {};
    if (::stat(directory_of(where).c_str(), &dir) != 0 || !same_file(dir, here)) return false;
    std::string name = last_part(where);
    for (std::string_view list : catalogue_family)
        if (equal_ignoring_case(name, list)) return true;
    return false;
}

// The host path for a name typed in MS-DOS form, or empty when there is none.
std::string host_path(std::string_view name) {
    std::string path;
    if (name.size() >= 2 && name[1] == ':') {
        // A drive; one that is not a letter ("1:") is no drive at all.
        std::string dir = is_letter(name[0]) ? drive_directory(name[0]) : std::string();
        std::string_view rest = name.substr(2);
        while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.remove_prefix(1);
        if (dir.empty() || rest.empty()) return {};
        path = dir + "/" + std::string(rest);
    } else {
        path = name;
    }
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::unique_ptr<output_target> open_spooler() {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    char lp[] = "lp";
    char* argv[] = {lp, nullptr};
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, "lp", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[0]);
    if (failed != 0) {
        ::close(pipe_fds[1]);
        return nullptr;
    }
    // A spooler that goes away must show as a failed write, not end us.
    std::signal(SIGPIPE, SIG_IGN);
    return std::make_unique<output_target>(list_writer(file_handle(pipe_fds[1])), pid);
}

}  // namespace

std::unique_ptr<output_target> output_target::open(std::string_view name) {
    std::string device = to_upper(name);
    if (device == "CON:") {
        std::fflush(stdout);
        return std::make_unique<output_target>(
            list_writer(file_handle::standard_output(), line_end::lf), 0);
    }
    if (device == "PRN:" || device == "LST:") return open_spooler();

    std::string path = host_path(name);
    if (path.empty() || reaches_catalogue_file(path) || is_read_only(path)) return nullptr;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<output_target>(list_writer(file_handle(fd)), 0);
}

bool output_target::close() {
    bool ok = writer_.close(false);
    if (spooler_ > 0) {
        int status = 0;
        while (::waitpid(spooler_, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
        spooler_ = 0;
    }
    return ok;
}

}  // namespace dsk
