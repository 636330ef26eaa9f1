#include "platform/host_directories.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>

#include "platform/host_files.h"
#include "platform/system_calls.h"

namespace dsk {

namespace {

struct dir_closer {
    void operator()(DIR* d) const { os().closedir(d); }
};
using open_dir = std::unique_ptr<DIR, dir_closer>;

open_dir open_for_listing(const std::string& path) {
    int fd = os().open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    open_dir dir(os().fdopendir(fd));
    if (!dir) {
        int error = errno;
        os().close(fd);
        errno = error;
    }
    return dir;
}

enum class entry_status { counts, left_out, failed };

// A stat of an entry that failed: the entry vanished, or is a link that
// leads nowhere (dangling, or round in a circle), or it cannot be read.
entry_status stat_failed() {
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? entry_status::left_out : entry_status::failed;
}

// What an entry is after links are followed.
entry_status entry_kind(int dir_fd, const dirent* d, directory_item& item) {
    struct stat st {};
    bool directory = d->d_type == DT_DIR;
    if (d->d_type == DT_UNKNOWN) {
        if (os().fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return stat_failed();
        directory = S_ISDIR(st.st_mode);
    } else if (d->d_type != DT_DIR && d->d_type != DT_REG && d->d_type != DT_LNK) {
        return entry_status::left_out;
    }
    if (directory) {
        if (os().fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return stat_failed();
        if (!S_ISDIR(st.st_mode)) return entry_status::left_out;
        item.directory = true;
        item.device = st.st_dev;
        item.inode = st.st_ino;
    } else {
        // A file, or a link: it counts when it leads to a file.
        if (os().fstatat(dir_fd, d->d_name, &st, 0) != 0) return stat_failed();
        if (!S_ISREG(st.st_mode)) return entry_status::left_out;
        item.size = static_cast<std::uint64_t>(st.st_size);
        item.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    }
    item.name = d->d_name;
    return entry_status::counts;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A name under /dev/disk/by-label, its \xNN escapes undone.
std::string unescaped(const std::string& name) {
    std::string label;
    for (std::size_t i = 0; i < name.size(); ++i) {
        int high = i + 3 < name.size() ? hex_digit(name[i + 2]) : -1;
        int low = i + 3 < name.size() ? hex_digit(name[i + 3]) : -1;
        if (name.compare(i, 2, "\\x") == 0 && high >= 0 && low >= 0) {
            label += static_cast<char>(high * 16 + low);
            i += 3;
        } else {
            label += name[i];
        }
    }
    return label;
}

std::optional<std::string> label_by_device(std::uint64_t device) {
    const std::string folder = "/dev/disk/by-label";
    open_dir dir = open_for_listing(folder);
    if (!dir) return std::nullopt;
    while (const dirent* d = os().readdir(dir.get())) {
        if (d->d_name[0] == '.') continue;
        auto status = status_of(folder + "/" + d->d_name);
        if (!status || status->kind != file_kind::block_device || status->special != device) continue;
        return unescaped(d->d_name);
    }
    return std::nullopt;
}

}  // namespace

directory_read read_host_directory(const std::string& path, std::vector<directory_item>& out,
                                   bool (*wanted)(std::string_view name)) {
    out.clear();
    open_dir dir = open_for_listing(path);
    if (!dir) return errno == ENOENT ? directory_read::gone : directory_read::failed;
    const int fd = ::dirfd(dir.get());
    for (;;) {
        // readdir tells its end from its error only by errno.
        errno = 0;
        const dirent* d = os().readdir(dir.get());
        if (!d) return errno == 0 ? directory_read::read : directory_read::failed;
        std::string_view name = d->d_name;
        if (name == "." || name == ".." || (wanted && !wanted(name))) continue;
        directory_item item;
        switch (entry_kind(fd, d, item)) {
            case entry_status::counts: out.push_back(std::move(item)); break;
            case entry_status::left_out: break;
            case entry_status::failed: return directory_read::failed;
        }
    }
}

std::int64_t free_bytes_at(const std::string& path) {
    struct statvfs vfs {};
    if (os().statvfs(path.c_str(), &vfs) != 0) return -1;
    unsigned __int128 bytes = static_cast<unsigned __int128>(vfs.f_bavail) * vfs.f_frsize;
    return bytes > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(bytes);
}

std::optional<std::string> file_system_label_at(const std::string& path) {
    auto dir = open_directory(path);
    if (!dir) return std::nullopt;
    // Most disk file systems tell their label to anyone who can open them.
    char label[256] = {};
    if (os().file_system_label(dir->fd(), label, sizeof label) == 0) return std::string(label);
    auto status = status_of(*dir);
    if (!status) return std::nullopt;
    return label_by_device(status->device);
}

}  // namespace dsk
