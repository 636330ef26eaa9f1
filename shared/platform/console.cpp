#include "platform/console.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_layer.h"
#include "platform/system_calls.h"

namespace dsk {

namespace {
std::size_t status_width = 0;  // of the status line on the screen, 0 when none is
}  // namespace

void show_status(std::string_view text) {
    if (status_width == 0 && !::isatty(2)) return;
    std::fflush(stdout);
    std::fprintf(stderr, "\r%.*s", static_cast<int>(text.size()), text.data());
    for (std::size_t i = text.size(); i < status_width; ++i) std::fputc(' ', stderr);
    std::fputc('\r', stderr);
    std::fflush(stderr);
    status_width = text.size() == 0 ? 0 : std::max(text.size(), status_width);
}

void clear_status() {
    if (status_width > 0) show_status({});
}

void banner(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) notice(line);
}

void notice(std::string_view text) {
    clear_status();
    std::fflush(stdout);  // keep the screen in the order things happened
    std::fprintf(stderr, "\t%.*s\n", static_cast<int>(text.size()), text.data());
}

void say(std::string_view text) {
    clear_status();
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void print(const char* format, ...) {
    clear_status();
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
}

void say_on_error_stream(std::string_view text) {
    clear_status();
    std::fwrite(text.data(), 1, text.size(), stderr);
}

namespace {

// Standard input, read through the table of system calls a block at a time.
struct console_input {
    char buf[4096];
    std::size_t at = 0, end = 0;
    bool ended = false;
};
console_input input;

// The next byte typed, or -1 once input has ended.  A read that fails is
// no end of input: the replies that were to come are unknown, so the
// program cannot go on.
int next_typed_byte() {
    if (input.at == input.end) {
        if (input.ended) return -1;
        ssize_t got = os().read(0, input.buf, sizeof input.buf);
        if (got < 0) fatal("ERROR reading the console.");
        if (got == 0) {
            input.ended = true;
            return -1;
        }
        input.at = 0;
        input.end = static_cast<std::size_t>(got);
    }
    return static_cast<unsigned char>(input.buf[input.at++]);
}

// Standard output and the error stream as streams whose writes go through
// the table of system calls, like every other write.  A write that fails
// gives 0, which the C library takes as an error of the stream.
ssize_t write_stream(void* cookie, const char* buf, std::size_t n) {
    file_handle stream(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)), false);
    return stream.write_all(buf, n) ? static_cast<ssize_t>(n) : 0;
}

std::FILE* stream_on(int fd, int buffering) {
    cookie_io_functions_t io{nullptr, write_stream, nullptr, nullptr};
    std::FILE* stream = ::fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), "w", io);
    if (stream) std::setvbuf(stream, nullptr, buffering, buffering == _IONBF ? 0 : BUFSIZ);
    return stream;
}

}  // namespace

std::optional<std::string> read_reply() {
    clear_status();
    // What was said before the prompt must have reached the user.
    check_standard_output();
    std::string reply;
    bool got_any = false, got_line_end = false;
    for (int c; (c = next_typed_byte()) != -1;) {
        got_any = true;
        if (c == '\n') {
            got_line_end = true;
            break;
        }
        if (c == '\r') continue;
        if (reply.size() < reply_limit) reply += static_cast<char>(c);
    }
    // Input that ends at a terminal (Ctrl-D) leaves the cursor behind the
    // prompt; end that line, so that what follows (the shell's prompt, most
    // often) starts on a line of its own.
    if (!got_line_end && ::isatty(0)) {
        std::FILE* screen = ::isatty(1) ? stdout : ::isatty(2) ? stderr : nullptr;
        if (screen) {
            std::fputc('\n', screen);
            std::fflush(screen);
        }
    }
    if (!got_any) return std::nullopt;
    return reply;
}

bool input_is_terminal() { return ::isatty(0) != 0; }

void fatal(std::string_view message) {
    clear_status();
    std::fflush(stdout);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::exit(1);
}

void guard_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat st {};
        if (os().fstat(fd, &st) == 0 || errno != EBADF) continue;
        // The lowest free descriptor is this one.
        int got = os().open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        if (got == fd) continue;
        if (got >= 0) os().close(got);
        fatal("ERROR opening /dev/null for a closed standard stream.");
    }
    // Nothing has been written yet: the streams the C library opened are
    // left empty, and exit flushes these in their place.
    if (std::FILE* out = stream_on(1, ::isatty(1) ? _IOLBF : _IOFBF)) stdout = out;
    if (std::FILE* err = stream_on(2, _IONBF)) stderr = err;
}

void end_on_memory_exhaustion() {
    std::set_new_handler([] { fatal("ERROR allocating memory."); });
}

void report_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

void check_standard_output() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::clearerr(stdout);
        fatal("ERROR writing standard output.");
    }
}

}  // namespace dsk
