// Where DSKLIST writes the index: a file, the console ("CON:") or the print
// spooler ("PRN:", "LST:").
#pragma once

#include <memory>
#include <string_view>
#include <sys/types.h>

#include "catalogue/list_writer.h"

namespace dsk {

class output_target {
public:
    // Creates the output under the name as the user gave it: a device name
    // in any case, a name on a drive ("B:DSKLIST.DSK", host directory drives
    // only), or a path whose backslashes separate directories.  An existing
    // file is emptied.  Nothing when it cannot be created, and never for a
    // name that reaches a catalogue list or its temporary or backup file.
    static std::unique_ptr<output_target> open(std::string_view name);

    list_writer& writer() { return writer_; }

    // Writes out and closes the output; for the spooler, also waits for it
    // to take the whole index.  False when any of that failed.
    bool close();

    output_target(list_writer writer, pid_t spooler)
        : writer_(std::move(writer)), spooler_(spooler) {}

private:
    list_writer writer_;
    pid_t spooler_;  // the print spooler reading the pipe, or 0
};

}  // namespace dsk
