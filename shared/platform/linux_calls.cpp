// The calls that only Linux has.  A port to another system replaces this
// file alone: each entry says what it must do there.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/system_calls.h"

namespace dsk {

namespace {

int rename_noreplace(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int pipe_cloexec(int fds[2]) { return ::pipe2(fds, O_CLOEXEC); }

int start_write_back(int fd) { return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

int file_system_label(int fd, char* buf, std::size_t n) {
    char label[FSLABEL_MAX + 1] = {};
    if (::ioctl(fd, FS_IOC_GETFSLABEL, label) != 0) return -1;
    if (n == 0) return 0;
    std::size_t len = ::strnlen(label, FSLABEL_MAX);
    if (len >= n) len = n - 1;
    std::memcpy(buf, label, len);
    buf[len] = '\0';
    return 0;
}

int open_unlinked_temporary(const char* dir) {
    int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    std::string name = std::string(dir) + "/dsk-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

}  // namespace

void fill_linux_calls(system_calls& t) {
    t.rename_noreplace = rename_noreplace;
    t.pipe_cloexec = pipe_cloexec;
    t.start_write_back = start_write_back;
    t.file_system_label = file_system_label;
    t.open_unlinked_temporary = open_unlinked_temporary;
}

}  // namespace dsk
