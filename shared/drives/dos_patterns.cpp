#include "drives/dos_patterns.h"

#include "platform/text.h"

namespace dsk {

std::optional<dos_path> parse_dos_path(std::string_view path) {
    if (path.size() < 2 || !is_letter(path[0]) || path[1] != ':') return std::nullopt;
    dos_path out;
    out.drive = upper_char(path[0]);
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 2; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += path[i];
        }
    }
    out.last = parts.back();
    parts.pop_back();
    // "." stays, ".." goes up, but never above the root: a path cannot
    // leave its drive.  Only the root goes without a name (the part before
    // the first backslash): an empty name further on is no directory, or a
    // walk into an entry without a name would enter the same directory
    // again and again.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        if (p.empty() && i > 0) return std::nullopt;
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            if (!out.directories.empty()) out.directories.pop_back();
            continue;
        }
        out.directories.push_back(p);
    }
    if (out.last == "." || out.last == "..") {
        if (out.last == ".." && !out.directories.empty()) out.directories.pop_back();
        out.last.clear();
    }
    return out;
}

namespace {

// One part (base or extension) of a name or pattern, padded to its width.
void append_part(std::string& out, std::string_view part, std::size_t width) {
    std::size_t used = 0;
    for (char c : part) {
        if (used == width) break;
        if (c == '*') {
            out.append(width - used, '?');
            used = width;
            break;
        }
        out += upper_char(c);
        ++used;
    }
    out.append(width - used, ' ');
}

}  // namespace

std::string fcb_form(std::string_view name) {
    std::string out;
    out.reserve(11);
    if (name == "." || name == "..") {
        out = name;
        out.resize(11, ' ');
        return out;
    }
    std::size_t dot = name.find('.');
    append_part(out, name.substr(0, dot), 8);
    append_part(out, dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1), 3);
    return out;
}

bool fcb_matches(std::string_view pattern, std::string_view name) {
    for (std::size_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

bool has_wildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

}  // namespace dsk
