#include "catalogue/catalogue_lines.h"

#include <cstdio>
#include <cstring>

namespace dsk {

namespace {

// Writes `value` right-justified in `width` columns followed by `unit`,
// choosing the first unit in which it fits.
std::string scaled_field(std::uint64_t value, int width, std::uint64_t limit,
                         const char* units) {
    for (const char* unit = units;; ++unit) {
        if (value <= limit || unit[1] == '\0') {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%*llu%c", width,
                          static_cast<unsigned long long>(value), *unit);
            return buf;
        }
        value >>= 10;
    }
}

// The character of a line at position i, the line feed standing after the
// text and a zero byte after that, as the C string comparisons saw a line.
unsigned char line_char(std::string_view s, std::size_t i) {
    if (i < s.size()) return static_cast<unsigned char>(s[i]);
    return i == s.size() ? '\n' : 0;
}

// Compares at most n characters of two lines, ending early at the end of the
// shorter string.
int compare_prefix(std::string_view a, std::string_view b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        int ca = line_char(a, i), cb = line_char(b, i);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) break;
    }
    return 0;
}

unsigned __int128 stated_free_space(std::string_view line) {
    unsigned __int128 amount = 0;
    for (std::size_t i = 0; i < 5 && i < line.size(); ++i)
        if (line[i] >= '0' && line[i] <= '9') amount = amount * 10 + (line[i] - '0');
    const char* units = "KMGTPE";
    const char* unit = line.size() > 5 ? std::strchr(units, line[5]) : nullptr;
    int shift = 10 * (1 + (unit && *unit ? static_cast<int>(unit - units) : 0));
    return amount << shift;
}

}  // namespace

std::string size_field(std::uint64_t bytes) {
    if (bytes < 10'000'000) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%7llu", static_cast<unsigned long long>(bytes));
        return buf;
    }
    return scaled_field(bytes >> 10, 6, 999'999, "KMGTPE");
}

std::string free_field(std::uint64_t bytes) {
    return scaled_field(bytes >> 10, 5, 99'999, "KMGTPE");
}

std::string master_line(std::string_view name12, std::uint64_t size,
                        std::string_view disk_number, std::string_view path) {
    std::string line;
    line.reserve(25 + path.size());
    line.append(name12);
    if (line.size() < 12) line.append(12 - line.size(), ' ');
    line += ' ';
    line += size_field(size);
    line += ' ';
    line.append(disk_number);
    line += '/';
    line.append(path);
    return line;
}

std::string free_line(std::uint64_t free_bytes, std::string_view disk_number,
                      std::string_view label) {
    std::string line = free_field(free_bytes);
    line += ' ';
    line.append(disk_number);
    line += ' ';
    line.append(label);
    return line;
}

int compare_whole_lines(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    if (n > 0)
        if (int c = std::memcmp(a.data(), b.data(), n)) return c < 0 ? -1 : 1;
    if (a.size() == b.size()) return 0;
    int ca = line_char(a, n), cb = line_char(b, n);
    return ca < cb ? -1 : 1;
}

int compare_free_space(std::string_view a, std::string_view b) {
    if (line_char(a, 5) == 'K' && line_char(b, 5) == 'K') return compare_prefix(a, b, 5);
    unsigned __int128 fa = stated_free_space(a), fb = stated_free_space(b);
    return fa < fb ? -1 : (fa > fb ? 1 : 0);
}

}  // namespace dsk
