#include "platform/spooler.h"

#include <csignal>
#include <string>
#include <sys/wait.h>

#include "platform/system_calls.h"

namespace dsk {

std::optional<started_command> start_command_reading(const char* name) {
    int pipe_fds[2];
    if (os().pipe_cloexec(pipe_fds) != 0) return std::nullopt;
    file_handle read_end(pipe_fds[0]), write_end(pipe_fds[1]);
    std::string program = name;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    if (os().spawn(&pid, read_end.fd(), argv) != 0) return std::nullopt;
    // A command that goes away must show as a failed write, not end us.
    std::signal(SIGPIPE, SIG_IGN);
    return started_command{std::move(write_end), pid};
}

bool wait_for_command(pid_t pid) {
    int status = 0;
    if (os().waitpid(pid, &status, 0) < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace dsk
