#include "list_files.h"

#include <dirent.h>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "scratch.h"

namespace dsktest {

run_result run_in(const std::string& dir, const std::string& program, const std::string& input,
                  run_options options) {
    options.cwd = dir;
    options.input = input;
    return run_program(program, options);
}

dir_snapshot snapshot(const std::string& dir) {
    dir_snapshot files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::error_code ec;
        if (entry.is_regular_file(ec) && !entry.is_symlink(ec))
            files[entry.path().filename().string()] = read_file(entry.path().string());
    }
    return files;
}

std::vector<std::string> stamps_between(std::time_t from, std::time_t to) {
    std::vector<std::string> stamps;
    for (std::time_t t = from; t <= to; ++t) {
        std::tm when{};
        localtime_r(&t, &when);
        char text[32];
        std::strftime(text, sizeof text, "%m-%d-%y, %H:%M:%S", &when);
        if (text[0] == '0') text[0] = ' ';
        if (text[10] == '0') text[10] = ' ';
        stamps.emplace_back(text);
    }
    return stamps;
}

bool stamp_at(const std::string& text, std::size_t& at, const std::vector<std::string>& stamps) {
    for (const std::string& s : stamps)
        if (text.compare(at, s.size(), s) == 0) {
            at += s.size();
            return true;
        }
    return false;
}

small_fs::small_fs(const std::string& where, const std::string& size) : path_(where) {
    std::filesystem::create_directories(path_);
    std::string options = "size=" + size + ",mode=0755";
    mounted_ = ::mount("dsktest", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

small_fs::~small_fs() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

bool small_fs::remount_read_only() {
    return ::mount("dsktest", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

long long small_fs::free_bytes() const {
    struct statvfs st {};
    if (::statvfs(path_.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
}

void small_fs::fill_leaving(long long leave) {
    if (!mounted_) return;  // never fill the disk that holds the scratch directory
    long long room = free_bytes() - leave;
    if (room <= 0) return;
    write_file(path_ + "/FILLER", std::string(static_cast<std::size_t>(room), 'f'));
}

std::string why_no_mount() {
    if (!running_as_root()) return "mounting a small file system needs root (CI runs as root)";
    scratch_dir probe;
    small_fs fs(probe / "fs", "64k");
    if (!fs.mounted()) return "this machine does not let root mount a tmpfs";
    return {};
}

}  // namespace dsktest
