#include "fat_images.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>

#include "scratch.h"

namespace dsktest {

bool mtools(const std::string& command) { return shell("(export MTOOLS_SKIP_CHECK=1; " + command + ") >/dev/null 2>&1"); }

namespace {

std::string output_of(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(("MTOOLS_SKIP_CHECK=1 " + command).c_str(), "r"), pclose);
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p.get())) out.append(buf, n);
    return out;
}

std::string trimmed(const std::string& s) {
    std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? "" : s.substr(0, end + 1);
}

std::string digits_of(const std::string& s) {
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

}  // namespace

const std::vector<image_kind> image_kinds = {
    {"Floppy360K", "mkfs.fat -C $F 360 && I=$F"},
    {"Floppy1440K", "mkfs.fat -C $F 1440 && I=$F"},
    {"Fat16", "mkfs.fat -F 16 -C $F 16384 && I=$F"},
    {"Fat32", "mkfs.fat -F 32 -s 1 -C $F 40000 && I=$F"},
    // A hard disk of 20 MiB with one FAT16 partition from sector 2048.
    {"Fat16BehindMbr",
     "truncate -s 20M $F && printf 'drive p: file=\"%s\" partition=1\\n' $F >$F.rc &&"
     " MTOOLSRC=$F.rc mpartition -I p: && MTOOLSRC=$F.rc mpartition -c -b 2048 -l 38912 -T 0x06 p: &&"
     " mkfs.fat --offset 2048 -F 16 $F 19456 && I=$F@@1048576"},
};

namespace {

// The tree of make_test_image, as shell commands on $F and $I.
const char* test_tree =
    "printf 'hello\\n' >$F.hello && printf '..Disk 042$x\\r\\n' >$F.ident &&"
    " head -c 70000 /dev/zero | tr '\\0' x >$F.big &&"
    " mlabel -i $I '::DISK 042' &&"
    " mcopy -i $I $F.hello ::HELLO.TXT && mattrib -i $I +h +s ::HELLO.TXT &&"
    " mcopy -i $I $F.hello ::READONLY.DAT && mattrib -i $I +r ::READONLY.DAT &&"
    " mcopy -i $I $F.ident ::IDENT.SYS && mcopy -i $I $F.big ::BIG.BIN &&"
    " mcopy -i $I $F.hello '::long file name.text' &&"
    " mcopy -i $I $F.hello ::GONE.TXT && mdel -i $I ::GONE.TXT &&"
    " mmd -i $I ::SUB ::SUB/DEEP ::SUB/DEEP/THIRD '::Long Directory' &&"
    " mcopy -i $I $F.hello ::SUB/A.C && mcopy -i $I $F.big ::SUB/DEEP/THIRD/LAST.BIN &&"
    " mcopy -i $I $F.hello '::Long Directory/inner long name.txt' &&"
    " mcopy -i $I $F.hello ::SUB/DEEP/GONE2.TXT && mdel -i $I ::SUB/DEEP/GONE2.TXT &&"
    " mattrib -i $I +h ::SUB/DEEP";

std::string quoted(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
}

}  // namespace

std::string make_test_image(const image_kind& kind, const std::string& path) {
    std::string script = "F=" + path + " && " + kind.format + " && " + test_tree + " && echo \"$I\" >$F.target";
    if (!mtools("sh -c '" + quoted(script) + "'")) return {};
    std::string target = read_file(path + ".target");
    if (!target.empty()) target.pop_back();
    return target;
}

mtools_view view_with_mtools(const std::string& image) {
    mtools_view view;
    std::string listing = output_of("mdir -/ -a -i '" + image + "' ::");
    std::string directory;  // of the lines that follow, as PATH\ (empty for the root)
    // The headings name directories by their long names; the entries give
    // the short name of each: long path to short path, both with a final "\".
    std::map<std::string, std::string> short_path{{"", ""}};
    std::string long_directory;
    const std::regex entry(R"(^(.{8}) (.{3}) +(<DIR>|\d+) +\S+ +\S+ ?(?: (.*))?$)");
    std::size_t at = 0;
    while (at < listing.size()) {
        std::size_t end = listing.find('\n', at);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(at, end - at);
        at = end + 1;
        const std::string volume = " Volume in drive : is ";
        const std::string heading = "Directory for ::/";
        if (line.rfind(volume, 0) == 0) {
            view.label = line.substr(volume.size());
        } else if (line.rfind(heading, 0) == 0) {
            long_directory = line.substr(heading.size());
            std::replace(long_directory.begin(), long_directory.end(), '/', '\\');
            if (!long_directory.empty()) long_directory += '\\';
            directory = short_path[long_directory];
        } else if (line.find("bytes free") != std::string::npos) {
            view.free_bytes = std::stoull(digits_of(line));
        } else if (std::smatch m; std::regex_match(line, m, entry)) {
            std::string name = trimmed(m[1]), ext = trimmed(m[2]), size = m[3];
            if (name == "." || name == "..") continue;
            std::string full = ext.empty() ? name : name + "." + ext;
            if (size == "<DIR>") {
                std::string long_name = m[4].matched ? m[4].str() : full;
                short_path[long_directory + long_name + "\\"] = directory + full + "\\";
                view.entries.push_back(directory + full + "\\");
            } else {
                view.entries.push_back(directory + full + " " + size);
            }
        }
    }
    std::sort(view.entries.begin(), view.entries.end());

    std::string info = output_of("minfo -i '" + image + "' ::");
    std::size_t label = info.find("disk label=\"");
    if (label != std::string::npos) view.boot_label = info.substr(label + 12, 11);
    return view;
}

std::string master_of(const mtools_view& view) {
    std::vector<std::string> expected;
    for (const std::string& entry : view.entries) {
        if (entry.back() == '\\') continue;
        std::size_t blank = entry.rfind(' '), slash = entry.rfind('\\', blank);
        std::string path = slash == std::string::npos ? "" : entry.substr(0, slash);
        std::string name = entry.substr(slash == std::string::npos ? 0 : slash + 1, blank - (slash + 1));
        std::size_t dot = name.find('.');
        for (std::size_t i = dot; i < name.size(); ++i) name[i] = static_cast<char>(std::tolower(name[i]));
        for (char& c : path) c = static_cast<char>(std::tolower(c));
        char line[256];
        std::snprintf(line, sizeof line, "%-12s %7s 042/%s\r\n", name.c_str(), entry.substr(blank + 1).c_str(),
                      path.c_str());
        expected.push_back(line);
    }
    std::sort(expected.begin(), expected.end(), [](std::string a, std::string b) {
        a.erase(a.size() - 2, 1);
        b.erase(b.size() - 2, 1);
        return a < b;
    });
    std::string master;
    for (const std::string& line : expected) master += line;
    return master;
}

}  // namespace dsktest
