#include "run_program.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dsktest {

std::string program_path(const std::string& name) { return std::string(DSK_BIN_DIR) + "/" + name; }

namespace {

bool is_set_by(const char* entry, const run_options& options) {
    for (const auto& [key, value] : options.env)
        if (std::strncmp(entry, key.c_str(), key.size()) == 0 && entry[key.size()] == '=') return true;
    return false;
}

}  // namespace

// The given variables replace those of the test run, so that a test can
// give the program its own PATH.
std::vector<std::string> child_environment(const run_options& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DSK_DRIVE_", 10) != 0 && !is_set_by(*e, options)) env.emplace_back(*e);
    for (const auto& [key, value] : options.env) env.push_back(key + "=" + value);
    return env;
}

run_result run_command(const std::vector<std::string>& argv, const run_options& options) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    int unread[2] = {-1, -1};
    if (options.stdout_unread && pipe2(unread, O_CLOEXEC) == 0) {
        close(unread[0]);  // no reader: every write fails
        posix_spawn_file_actions_adddup2(&actions, unread[1], 1);
    } else if (!options.stdout_path.empty())
        posix_spawn_file_actions_addopen(&actions, 1, options.stdout_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env = child_environment(options);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The child starts with the default handling of every signal.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    int failed = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(in_pipe[0]);
    if (unread[1] >= 0) close(unread[1]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    run_result result;
    if (failed) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        result.status = 127;
        return result;
    }

    std::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    int in_fd = in_pipe[1];
    if (options.input.empty() && options.close_input) {
        close(in_fd);
        in_fd = -1;
    }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    std::time_t deadline = std::time(nullptr) + options.timeout_seconds;
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0 && written < options.input.size()) fds[n++] = {in_fd, POLLOUT, 0};
        if (poll(fds, static_cast<nfds_t>(n), 1000) < 0 && errno != EINTR) break;
        if (std::time(nullptr) > deadline) {
            kill(pid, SIGKILL);
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            int fd = fds[i].fd;
            if (fd == in_fd) {
                ssize_t put = write(fd, options.input.data() + written, options.input.size() - written);
                if (put > 0) written += static_cast<std::size_t>(put);
                if (put < 0 || written == options.input.size()) {
                    if (options.close_input || put < 0) {
                        close(in_fd);
                        in_fd = -1;
                    }
                }
                continue;
            }
            char buf[65536];
            ssize_t got = read(fd, buf, sizeof buf);
            std::string& sink = fd == out_fd ? result.out : result.err;
            if (got > 0) {
                sink.append(buf, static_cast<std::size_t>(got));
            } else {
                close(fd);
                (fd == out_fd ? out_fd : err_fd) = -1;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    if (out_fd >= 0) close(out_fd);
    if (err_fd >= 0) close(err_fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

run_result run_program(const std::string& name, const run_options& options) {
    std::vector<std::string> argv{program_path(name)};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    return run_command(argv, options);
}

}  // namespace dsktest
