#include "iso_listing.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace dsktest {

std::vector<std::string> isoinfo_view(const std::string& iso, const std::map<std::string, std::string>& aliases) {
    FILE* p = ::popen(("isoinfo -l -i '" + iso + "'").c_str(), "r");
    std::string text;
    char buf[4096];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    if (p) ::pclose(p);
    auto dos = [&](std::string name) {
        if (auto semicolon = name.find(';'); semicolon != std::string::npos) name.erase(semicolon);
        if (!name.empty() && name.back() == '.') name.pop_back();
        auto it = aliases.find(name);
        return it == aliases.end() ? name : it->second;
    };
    std::vector<std::string> out;
    std::istringstream lines(text);
    std::string line, directory;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Directory listing of /", 0) == 0) {
            // "/SUB/D2/" -> "SUB\D2\", each part mapped
            directory.clear();
            std::string path = line.substr(22);
            for (std::size_t at = 0, slash; (slash = path.find('/', at)) != std::string::npos; at = slash + 1)
                directory += dos(path.substr(at, slash - at)) + "\\";
            continue;
        }
        std::size_t bracket = line.find("]  ");
        if (line.size() < 10 || bracket == std::string::npos) continue;
        std::string name = line.substr(bracket + 3);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name == "." || name == "..") continue;
        std::istringstream fields(line.substr(10));
        std::string a, b, c, size;
        fields >> a >> b >> c >> size;
        out.push_back(line[0] == 'd' ? directory + dos(name) + "\\" : directory + dos(name) + " " + size);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace dsktest
