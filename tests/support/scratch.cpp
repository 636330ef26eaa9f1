#include "scratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace dsktest {

scratch_dir::scratch_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dsktest.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
}

scratch_dir::~scratch_dir() {
    // Give back write permission first, so that everything can go.
    std::error_code ec;
    shell("umount -l '" + path_ + "'/* 2>/dev/null; chmod -R u+w '" + path_ + "' 2>/dev/null");
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string crlf(const std::string& lines) {
    std::string out;
    for (char c : lines) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

bool running_as_root() { return geteuid() == 0; }

}  // namespace dsktest
