// Files in memory for the fuzz targets of the list walks: a list made of
// the input's bytes, and what a walk wrote back.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace dskfuzz {

// A file in memory holding `bytes`, read from its start; ends the run when
// it cannot be made.
inline int memory_file(const std::string& bytes, const char* name = "list") {
    int fd = memfd_create(name, 0);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// All that a file holds, from its start.
inline std::string contents(int fd) {
    std::string out;
    lseek(fd, 0, SEEK_SET);
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
}

}  // namespace dskfuzz
