// Runs one command with standard input and output taken from files, and
// prints its wall-clock time in seconds, its peak resident memory in KiB, and
// the processor time it spent in user space and in the kernel, in seconds.
//   measure [-s] IN OUT command [args...]
// With -s the time includes forcing OUT onto stable storage after the
// command ends, as the programs do with every list they write.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    bool sync = argc > 1 && std::strcmp(argv[1], "-s") == 0;
    if (sync) {
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: measure [-s] IN OUT command [args...]\n");
        return 2;
    }
    timespec start{}, stop{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(argv[1], O_RDONLY);
        int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int quiet = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || quiet < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(quiet, 2);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return 2;
    if (sync) {
        int out = open(argv[2], O_RDONLY);
        if (out < 0 || fsync(out) != 0) return 2;
        close(out);
    }
    clock_gettime(CLOCK_MONOTONIC, &stop);
    double seconds = static_cast<double>(stop.tv_sec - start.tv_sec) +
                     static_cast<double>(stop.tv_nsec - start.tv_nsec) / 1e9;
    auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    std::printf("%.6f %ld %.6f %.6f\n", seconds, usage.ru_maxrss, secs(usage.ru_utime), secs(usage.ru_stime));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
