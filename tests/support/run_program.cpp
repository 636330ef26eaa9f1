#include "run_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dsktest {

std::string program_path(const std::string& name) { return std::string(DSK_BIN_DIR) + "/" + name; }

namespace {

using clock = std::chrono::steady_clock;

clock::time_point after(int seconds) { return clock::now() + std::chrono::seconds(seconds); }

bool is_set_by(const char* entry, const run_options& options) {
    for (const auto& [key, value] : options.env)
        if (std::strncmp(entry, key.c_str(), key.size()) == 0 && entry[key.size()] == '=') return true;
    return false;
}

// A new terminal: its controlling side for the test, and the name of the
// side that the program gets as its standard streams.
bool open_terminal(int& master, std::string& slave) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    const char* name = nullptr;
    if (grantpt(master) != 0 || unlockpt(master) != 0 || !(name = ptsname(master))) {
        close(master);
        master = -1;
        return false;
    }
    slave = name;
    return true;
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

interactive_program::interactive_program(const std::string& name, const run_options& options)
    : interactive_program(
          [&] {
              std::vector<std::string> argv{program_path(name)};
              argv.insert(argv.end(), options.args.begin(), options.args.end());
              return argv;
          }(),
          options) {}

interactive_program::interactive_program(const std::vector<std::string>& argv, const run_options& options)
    : terminal_(options.terminal) {
    std::signal(SIGPIPE, SIG_IGN);  // a program that has gone makes a write fail, not the test
    int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1}, unread[2] = {-1, -1};
    int master = -1;
    std::string slave;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    bool ready;
    if (terminal_) {
        ready = open_terminal(master, slave);
        if (ready) {
            posix_spawn_file_actions_addopen(&actions, 0, slave.c_str(), O_RDWR | O_NOCTTY, 0);
            posix_spawn_file_actions_adddup2(&actions, 0, 1);
            posix_spawn_file_actions_adddup2(&actions, 0, 2);
        }
    } else {
        ready = pipe2(in_pipe, O_CLOEXEC) == 0 && pipe2(out_pipe, O_CLOEXEC) == 0 &&
                pipe2(err_pipe, O_CLOEXEC) == 0;
        if (ready) {
            posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
            if (options.stdout_unread && pipe2(unread, O_CLOEXEC) == 0) {
                close(unread[0]);  // no reader: every write fails
                posix_spawn_file_actions_adddup2(&actions, unread[1], 1);
            } else if (!options.stdout_path.empty()) {
                posix_spawn_file_actions_addopen(&actions, 1, options.stdout_path.c_str(),
                                                 O_WRONLY | O_CREAT | O_TRUNC, 0644);
            } else {
                posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
            }
            posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
        }
    }
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

    std::vector<std::string> args_text = argv;
    std::vector<char*> args;
    for (auto& a : args_text) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = child_environment(options);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The child starts with the default handling of every signal.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    if (!ready || args.size() < 2 ||
        posix_spawnp(&pid_, args[0], &actions, &attr, args.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);

    for (int fd : {in_pipe[0], out_pipe[1], err_pipe[1], unread[1]})
        if (fd >= 0) close(fd);
    if (terminal_) {
        in_ = out_ = master;
    } else {
        in_ = in_pipe[1];
        out_ = out_pipe[0];
        err_ = err_pipe[0];
    }
    if (pid_ < 0) {
        for (int fd : {in_, terminal_ ? -1 : out_, err_})
            if (fd >= 0) close(fd);
        in_ = out_ = err_ = -1;
        result_.status = 127;
        return;
    }
    if (!options.input.empty()) type(options.input, options.timeout_seconds);
}

interactive_program::~interactive_program() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        finish(5);
    }
}

void interactive_program::end_input() {
    if (in_ < 0) return;
    if (terminal_) {
        (void)!write(in_, "\x04", 1);  // Ctrl-D: the terminal's end of input
    } else {
        close(in_);
    }
    in_ = -1;
}

bool interactive_program::pump(int timeout_ms, const std::string* pending, std::size_t* written) {
    bool want_write = pending && in_ >= 0 && *written < pending->size();
    pollfd fds[3];
    int n = 0;
    if (out_ >= 0) fds[n++] = {out_, static_cast<short>(POLLIN | (want_write && in_ == out_ ? POLLOUT : 0)), 0};
    if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
    if (want_write && in_ != out_) fds[n++] = {in_, POLLOUT, 0};
    if (n == 0) return false;
    if (poll(fds, static_cast<nfds_t>(n), timeout_ms) <= 0) return true;
    for (int i = 0; i < n; ++i) {
        const int fd = fds[i].fd;
        if (!fds[i].revents) continue;
        if (want_write && fd == in_ && (fds[i].revents & (POLLOUT | POLLERR))) {
            ssize_t put = write(fd, pending->data() + *written, pending->size() - *written);
            if (put > 0) *written += static_cast<std::size_t>(put);
            if (put < 0 && errno != EAGAIN && errno != EINTR) {
                if (terminal_) in_ = -1;
                else end_input();  // the program has closed its input
            }
        }
        if (fd != out_ && fd != err_) continue;
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[65536];
        ssize_t got = read(fd, buf, sizeof buf);
        if (got > 0) {
            (fd == out_ ? result_.out : result_.err).append(buf, static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            // The end of a pipe; a terminal whose program side has gone
            // reports an error instead.
            close(fd);
            if (fd == in_) in_ = -1;
            (fd == out_ ? out_ : err_) = -1;
        }
    }
    return true;
}

bool interactive_program::wait_for(const std::string& text, int timeout_seconds) {
    auto deadline = after(timeout_seconds);
    while (result_.out.find(text) == std::string::npos) {
        if (out_ < 0 || clock::now() > deadline) return false;
        pump(100);
    }
    return true;
}

void interactive_program::type(const std::string& text, int timeout_seconds) {
    auto deadline = after(timeout_seconds);
    std::size_t written = 0;
    while (in_ >= 0 && written < text.size() && clock::now() <= deadline && pump(100, &text, &written)) {
    }
}

void interactive_program::send_signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

run_result interactive_program::finish(int timeout_seconds, bool end) {
    if (end) end_input();
    auto deadline = after(timeout_seconds);
    while ((out_ >= 0 || err_ >= 0) && clock::now() <= deadline) pump(100);
    if ((out_ >= 0 || err_ >= 0) && pid_ > 0) kill(pid_, SIGKILL);
    while (out_ >= 0 || err_ >= 0) pump(100);
    if (in_ >= 0 && !terminal_) close(in_);
    in_ = -1;
    if (pid_ > 0) {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
    }
    return result_;
}

run_result run_command(const std::vector<std::string>& argv, const run_options& options) {
    auto deadline = after(options.timeout_seconds);
    interactive_program program(argv, options);  // types the input
    auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - clock::now()).count();
    return program.finish(static_cast<int>(left > 0 ? left : 0), options.close_input);
}

run_result run_program(const std::string& name, const run_options& options) {
    std::vector<std::string> argv{program_path(name)};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    return run_command(argv, options);
}

}  // namespace dsktest
