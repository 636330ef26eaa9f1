// A scratch directory for one test, and small file helpers.
#pragma once

#include <string>

namespace dsktest {

class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
bool exists(const std::string& path);
// The lines given with "\n" as they stand in a list: each ended by CR LF.
std::string crlf(const std::string& lines);
// Runs a shell command line (test set-up only); true when it exits with 0.
bool shell(const std::string& command);
// True when the tests run as root (mounting a small file system works then).
bool running_as_root();

}  // namespace dsktest
