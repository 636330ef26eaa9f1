#include "name_patterns.h"

#include <algorithm>

#include "drives/dos_patterns.h"

namespace dsk {

namespace {

constexpr std::size_t name_field = 12;
constexpr std::size_t path_at = 25;

// The name in a master line's name field: the field without the blanks
// that fill it.
std::string_view name_in(std::string_view line) {
    std::string_view field = line.substr(0, name_field);
    std::size_t end = field.find_last_not_of(' ');
    return field.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// True when the path text ("util\asm", empty for the root) has as many
// directories as the pattern, each matching its part of the pattern.
bool directory_matches(const name_pattern& pattern, std::string_view path) {
    if (path.empty() || pattern.directories.empty()) return path.empty() && pattern.directories.empty();
    if (static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\')) + 1 != pattern.directories.size())
        return false;
    for (std::size_t part = 0;; ++part) {
        std::size_t end = path.find('\\');
        if (part == pattern.directories.size() ||
            !fcb_matches(pattern.directories[part], fcb_form(path.substr(0, end))))
            return false;
        if (end == std::string_view::npos) return part + 1 == pattern.directories.size();
        path.remove_prefix(end + 1);
    }
}

}  // namespace

std::optional<name_pattern> make_name_pattern(std::string_view text) {
    if (text.empty()) return std::nullopt;
    name_pattern out;
    // A directory in the pattern, a drive, or "." or ".." (which name a
    // directory, as in "DIR .."): the path starts from the root.
    std::string_view last = text.substr(text.find_last_of("\\/") + 1);
    out.anchored = text.find_first_of("\\/") != std::string_view::npos ||
                   (text.size() >= 2 && text[1] == ':') || last == "." || last == "..";
    std::string path = text.size() >= 2 && text[1] == ':' ? std::string(text) : "A:" + std::string(text);
    auto parts = parse_dos_path(path);
    if (!parts) return std::nullopt;
    if (parts->last.empty()) parts->last = "*.*";
    out.name = fcb_form(parts->last);
    for (const std::string& directory : parts->directories) out.directories.push_back(fcb_form(directory));
    for (std::size_t i = 0; i < 11; ++i) {
        if (out.name[i] == '?') continue;
        auto byte = static_cast<unsigned char>(out.name[i]);
        if (i < 8) {
            out.base_bytes |= static_cast<std::uint64_t>(byte) << (8 * i);
            out.base_care |= 0xffull << (8 * i);
        } else {
            out.ext_bytes |= static_cast<std::uint32_t>(byte) << (8 * (i - 8));
            out.ext_care |= 0xffu << (8 * (i - 8));
        }
    }
    return out;
}

bool matches(const name_pattern& pattern, std::string_view line) {
    if (pattern.anchored &&
        !directory_matches(pattern, line.size() > path_at ? line.substr(path_at) : std::string_view()))
        return false;
    return fcb_matches(pattern.name, fcb_form(name_in(line)));
}

}  // namespace dsk
