// The programs' twins with the fault seam (build/seam/), for the tests that
// make the system calls of a list's rewrite fail or end the process.  The
// rules are those of DSK_FAULT_SEAM (shared/platform/system_calls.cpp):
// "rewrite:N:exit" ends the process at the Nth call of the rewrites,
// "rewrite:N:5" makes it fail with EIO, "link:*:1" makes every link fail
// with EPERM.
#pragma once

#include <string>

#include "run_program.h"

namespace dsktest {

// The status of a twin that the seam ended.
inline constexpr int seam_exit_status = 99;

// Runs the twin of `program` in `dir` with the typed replies and the rules
// (none: the twin behaves as the program does).
run_result run_with_faults(const std::string& dir, const std::string& program, const std::string& input,
                           const std::string& rules, run_options options = {});

}  // namespace dsktest
