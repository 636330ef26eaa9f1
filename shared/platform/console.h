// The console: banner and notices on the error stream, prompts and results
// on standard output, replies typed as whole lines, and `fatal`.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace dsk {

// A reply holds at most this many characters (the old 150-byte buffer).
inline constexpr std::size_t reply_limit = 149;

// Writes each line as "\t%s\n" on the error stream.
void banner(std::initializer_list<std::string_view> lines);
// A one-line notice that does not stop the program, in the banner's form.
void notice(std::string_view text);
// Writes text on standard output exactly as given (prompts, results).
void say(std::string_view text);
// printf-style output on standard output.
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes text on the error stream exactly as given (prompts of a program
// whose standard output is its report).
void say_on_error_stream(std::string_view text);

// A line kept up to date in place on the error stream while that is a
// terminal (the progress of a long run); nothing at all is written where
// it is a file or a pipe.  Every other output of these routines first
// takes it away, and so does clear_status.
void show_status(std::string_view text);
void clear_status();

// Reads one reply from standard input: the characters up to the line end,
// carriage returns dropped, cut at 149 characters (the rest of the typed line
// is discarded).  Nothing at all when input has ended.  Standard output is
// written out first; when that fails, or standard input cannot be read, the
// program ends through `fatal`.
std::optional<std::string> read_reply();

// True when standard input is a terminal.
bool input_is_terminal();

// Writes the message and a line end on the error stream and ends the program
// with exit status 1.
[[noreturn]] void fatal(std::string_view message);

// Gives each of standard input, output and error that is closed at start
// /dev/null, so that no file the program opens later takes its descriptor
// (and receives the prompts, or the messages); then makes standard output
// and the error stream write through the table of system calls.  Called
// first in main.
void guard_standard_streams();

// From here on, memory that cannot be had ends the program through `fatal`
// with "ERROR allocating memory.", wherever it was asked for.
void end_on_memory_exhaustion();

// Makes a write to a pipe whose reader has gone fail like any other write,
// so that the program reports it instead of ending without a word.
void report_broken_pipes();

// Ends the program with status 1 through `fatal` when standard output could
// not be written.
void check_standard_output();

}  // namespace dsk
