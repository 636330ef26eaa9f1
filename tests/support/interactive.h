// A program run at a prompt: the test waits for what it writes, types a
// reply, or interrupts it, as a user at the console would.
#pragma once

#include <string>
#include <sys/types.h>

#include "run_program.h"

namespace dsktest {

class interactive_program {
public:
    interactive_program(const std::string& name, const run_options& options);
    ~interactive_program();
    interactive_program(const interactive_program&) = delete;
    interactive_program& operator=(const interactive_program&) = delete;

    // Reads standard output until it holds `text` (counted from the start);
    // false when the program ends or the time runs out first.
    bool wait_for(const std::string& text, int timeout_seconds = 60);
    void type(const std::string& text);
    void send_signal(int signal);
    // Ends the input, collects the rest of the output and the exit status.
    run_result finish(int timeout_seconds = 60);

    const std::string& out() const { return result_.out; }
    pid_t pid() const { return pid_; }

private:
    void pump(int timeout_ms);

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    run_result result_;
};

}  // namespace dsktest
