#include "interactive.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace dsktest {

interactive_program::interactive_program(const std::string& name, const run_options& options) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC)) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argv{program_path(name)};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = child_environment(options);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    if (posix_spawn(&pid_, args[0], &actions, &attr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    in_ = in_pipe[1];
    out_ = out_pipe[0];
    err_ = err_pipe[0];
    std::signal(SIGPIPE, SIG_IGN);
    if (!options.input.empty()) type(options.input);
}

interactive_program::~interactive_program() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        finish(5);
    }
}

void interactive_program::pump(int timeout_ms) {
    pollfd fds[2];
    int n = 0;
    if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
    if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
    if (n == 0 || poll(fds, static_cast<nfds_t>(n), timeout_ms) <= 0) return;
    for (int i = 0; i < n; ++i) {
        if (!fds[i].revents) continue;
        char buf[65536];
        ssize_t got = read(fds[i].fd, buf, sizeof buf);
        bool is_out = fds[i].fd == out_;
        if (got > 0) {
            (is_out ? result_.out : result_.err).append(buf, static_cast<std::size_t>(got));
        } else {
            close(fds[i].fd);
            (is_out ? out_ : err_) = -1;
        }
    }
}

bool interactive_program::wait_for(const std::string& text, int timeout_seconds) {
    std::time_t deadline = std::time(nullptr) + timeout_seconds;
    while (result_.out.find(text) == std::string::npos) {
        if (out_ < 0 || std::time(nullptr) > deadline) return false;
        pump(100);
    }
    return true;
}

void interactive_program::type(const std::string& text) {
    if (in_ >= 0 && write(in_, text.data(), text.size()) < 0) {
        close(in_);
        in_ = -1;
    }
}

void interactive_program::send_signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

run_result interactive_program::finish(int timeout_seconds) {
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    std::time_t deadline = std::time(nullptr) + timeout_seconds;
    while ((out_ >= 0 || err_ >= 0) && std::time(nullptr) <= deadline) pump(100);
    if (out_ >= 0 || err_ >= 0) kill(pid_, SIGKILL);
    while (out_ >= 0 || err_ >= 0) pump(100);
    int status = 0;
    if (pid_ > 0) {
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
    }
    return result_;
}

}  // namespace dsktest
