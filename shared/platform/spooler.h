// A command that reads what the system writes to it: the print spooler.
#pragma once

#include <optional>
#include <sys/types.h>

#include "platform/file_layer.h"

namespace dsk {

struct started_command {
    file_handle input;  // the write end of the pipe the command reads
    pid_t pid = 0;
};

// Starts `name`, looked up on PATH, reading a pipe; nothing when it cannot
// be started.  A command that goes away makes later writes fail (rather
// than end this program).
std::optional<started_command> start_command_reading(const char* name);

// Waits for a started command to end; true when it ended with status 0.
bool wait_for_command(pid_t pid);

}  // namespace dsk
