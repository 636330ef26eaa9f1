#include "drives/host_volume.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "drives/disk_services.h"
#include "drives/dos_names.h"
#include "platform/file_layer.h"

namespace dsk {

namespace {

struct dir_closer {
    void operator()(DIR* d) const { ::closedir(d); }
};

// What an entry is after links are followed; false when it does not count.
bool entry_kind(int dir_fd, const dirent* d, host_entry& entry) {
    struct stat st {};
    bool directory = d->d_type == DT_DIR;
    if (d->d_type == DT_UNKNOWN) {
        if (::fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        directory = S_ISDIR(st.st_mode);
    } else if (d->d_type != DT_DIR && d->d_type != DT_REG && d->d_type != DT_LNK) {
        return false;
    }
    if (directory) {
        if (::fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return false;
        entry.attributes = attr_directory;
        entry.device = st.st_dev;
        entry.inode = st.st_ino;
    } else {
        // A file, or a link: it counts when it leads to a file.
        if (::fstatat(dir_fd, d->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
        entry.size = static_cast<std::uint64_t>(st.st_size);
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) entry.attributes = attr_read_only;
    }
    if (d->d_name[0] == '.') entry.attributes |= attr_hidden;
    entry.host_name = d->d_name;
    return true;
}

}  // namespace

bool list_host_directory(const std::string& path, bool with_dots, std::vector<host_entry>& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    std::unique_ptr<DIR, dir_closer> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent* d = ::readdir(dir.get())) {
        std::string_view name = d->d_name;
        if (name == "." || name == "..") continue;
        host_entry entry;
        if (entry_kind(fd, d, entry)) out.push_back(std::move(entry));
    }
    std::sort(out.begin(), out.end(),
              [](const host_entry& a, const host_entry& b) { return a.host_name < b.host_name; });

    std::vector<std::string> names;
    names.reserve(out.size());
    for (const host_entry& e : out) names.push_back(e.host_name);
    std::vector<std::string> dos = assign_dos_names(names);
    for (std::size_t i = 0; i < out.size(); ++i) out[i].dos_name = std::move(dos[i]);

    if (with_dots) {
        host_entry dot{".", ".", attr_directory, 0, 0, 0}, dotdot{"..", "..", attr_directory, 0, 0, 0};
        out.insert(out.begin(), {dot, dotdot});
    }
    return true;
}

std::int64_t host_free_bytes(const std::string& path) {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) return -1;
    unsigned __int128 bytes = static_cast<unsigned __int128>(vfs.f_bavail) * vfs.f_frsize;
    return bytes > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(bytes);
}

namespace {

std::optional<std::string> eleven_bytes(std::string label) {
    if (label.empty()) return std::nullopt;
    label.resize(11, ' ');
    return label;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The label as udev lists it under /dev/disk/by-label, for the device that
// holds the file system; the names there escape bytes as \xNN.
std::optional<std::string> label_by_device(dev_t device) {
    std::unique_ptr<DIR, dir_closer> dir(::opendir("/dev/disk/by-label"));
    if (!dir) return std::nullopt;
    while (const dirent* d = ::readdir(dir.get())) {
        if (d->d_name[0] == '.') continue;
        struct stat st {};
        std::string link = std::string("/dev/disk/by-label/") + d->d_name;
        if (::stat(link.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != device) continue;
        std::string label, name = d->d_name;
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
        return eleven_bytes(label);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> host_volume_label(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    file_handle dir(fd);
    // Most disk file systems tell their label to anyone who can open them.
    char label[FSLABEL_MAX + 1] = {};
    if (::ioctl(dir.fd(), FS_IOC_GETFSLABEL, label) == 0) return eleven_bytes(label);
    struct stat st {};
    if (::fstat(dir.fd(), &st) != 0) return std::nullopt;
    return label_by_device(st.st_dev);
}

}  // namespace dsk
