// Runs a program as a user would: replies on standard input, and what it
// wrote on standard output and the error stream, with its exit status.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dsktest {

struct run_result {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;  // standard output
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
    int timeout_seconds = 60;
};

// The environment of a program run by a test: the test run's own without
// any drive definitions of the machine, with the options' variables.
std::vector<std::string> child_environment(const run_options& options);

// One of the catalogue's programs ("dskscan", "dsklist", ...) from the build.
std::string program_path(const std::string& name);

// Runs argv[0] (searched on PATH when it has no slash) with the options.
run_result run_command(const std::vector<std::string>& argv, const run_options& options = {});

// Runs one of the catalogue's programs.
run_result run_program(const std::string& name, const run_options& options = {});

}  // namespace dsktest
