#include "fault_seam.h"

namespace dsktest {

run_result run_with_faults(const std::string& dir, const std::string& program, const std::string& input,
                           const std::string& rules, run_options options) {
    options.cwd = dir;
    options.input = input;
    if (!rules.empty()) options.env.emplace_back("DSK_FAULT_SEAM", rules);
#if defined(DSK_SANITIZED_PROGRAMS)
    // A run the seam cuts short says nothing of leaks, and the leak check at
    // its end would double the time of the sweeps that make thousands of
    // them; the programs' ordinary runs keep the check.
    options.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
#endif
    std::vector<std::string> argv{std::string(DSK_SEAM_DIR) + "/" + program};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    return run_command(argv, options);
}

}  // namespace dsktest
