// Runs a program as a user would: replies on standard input, and what it
// wrote on standard output and the error stream, with its exit status.
// run_program runs it to its end; interactive_program lets a test wait for
// a prompt, type, or interrupt it, as a user at the console would.  Both
// start the program the same way.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace dsktest {

struct run_result {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;  // standard output (with a terminal: everything the terminal showed)
    std::string err;  // the error stream
};

struct run_options {
    std::vector<std::string> args;
    std::string input;                                     // typed replies
    bool close_input = true;                               // end of input after them
    std::string cwd;                                       // empty: the current directory
    std::vector<std::pair<std::string, std::string>> env;  // added to a clean environment, replacing
    std::string stdout_path;                               // send standard output to this file instead
    bool stdout_unread = false;                            // standard output a pipe that nobody reads
    // All three standard streams on one new terminal, as at a console; the
    // end of input is then Ctrl-D (typed at the start of a line), and `out`
    // holds what the terminal showed.
    bool terminal = false;
    int timeout_seconds = 60;
};

// The environment of a program run by a test: the test run's own without
// any drive definitions of the machine, with the options' variables.
std::vector<std::string> child_environment(const run_options& options);

// One of the catalogue's programs ("dskscan", "dsklist", ...) from the build.
std::string program_path(const std::string& name);

class interactive_program {
public:
    // Starts argv[0] (searched on PATH when it has no slash), and types the
    // options' input.
    interactive_program(const std::vector<std::string>& argv, const run_options& options);
    // Starts one of the catalogue's programs with the options' arguments.
    interactive_program(const std::string& name, const run_options& options);
    ~interactive_program();
    interactive_program(const interactive_program&) = delete;
    interactive_program& operator=(const interactive_program&) = delete;

    // Reads standard output until it holds `text` (counted from the start);
    // false when the program ends or the time runs out first.
    bool wait_for(const std::string& text, int timeout_seconds = 60);
    // Writes all of `text` to standard input, reading the program's output
    // meanwhile so that neither side waits for the other.
    void type(const std::string& text, int timeout_seconds = 60);
    void send_signal(int signal);
    // Ends the input (unless told to keep it open), collects the rest of the
    // output and the exit status; kills the program when the time runs out.
    run_result finish(int timeout_seconds = 60, bool end_input = true);

    const std::string& out() const { return result_.out; }
    pid_t pid() const { return pid_; }

private:
    // Waits up to timeout_ms for output (and room for `pending` input, of
    // which it writes what fits); false when nothing is left to wait for.
    bool pump(int timeout_ms, const std::string* pending = nullptr, std::size_t* written = nullptr);
    void end_input();

    pid_t pid_ = -1;
    bool terminal_ = false;
    int in_ = -1, out_ = -1, err_ = -1;
    run_result result_;
};

// Runs argv[0] (searched on PATH when it has no slash) with the options.
run_result run_command(const std::vector<std::string>& argv, const run_options& options = {});

// Runs one of the catalogue's programs.
run_result run_program(const std::string& name, const run_options& options = {});

}  // namespace dsktest
