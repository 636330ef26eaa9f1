#include "line_faults.h"

#include "catalogue/catalogue_lines.h"
#include "platform/text.h"
#include "usual_lines.h"

namespace dsk {

namespace {

bool is_control(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_unit(char c) { return c != '\0' && std::string_view("KMGTPE").find(c) != std::string_view::npos; }

// A number right-justified in its field: blanks, then at least one digit,
// no leading zero but in "0" itself.
bool right_justified(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    if (i == field.size() || (field[i] == '0' && i + 1 < field.size())) return false;
    for (; i < field.size(); ++i)
        if (!is_digit(field[i])) return false;
    return true;
}

bool digits3(std::string_view field) { return is_digit(field[0]) && is_digit(field[1]) && is_digit(field[2]); }

// The name field: a name of 1 to 8 characters, optionally a dot and 1 to 3
// more, upper case up to the dot and lower case after it; then blanks.
// A blank inside the name is taken, as an image may hold one.
bool name_field_sound(std::string_view field) {
    std::size_t end = field.find_last_not_of(' ');
    if (end == std::string_view::npos || field[0] == ' ') return false;
    std::string_view name = field.substr(0, end + 1);
    std::size_t dot = name.find('.');
    std::size_t base = dot == std::string_view::npos ? name.size() : dot;
    if (base > 8) return false;
    if (dot != std::string_view::npos && (name.size() - dot - 1 < 1 || name.size() - dot - 1 > 3)) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool wrong_case = i < base ? is_lower(c) : (is_upper(c) || (i > dot && c == '.'));
        if (is_control(c) || wrong_case) return false;
    }
    return true;
}

// The bytes that no directory name holds: control characters, upper case.
struct path_bytes {
    bool no[256];
    constexpr path_bytes() : no() {
        for (int c = 0; c < 256; ++c) no[c] = c < 32 || c == 127 || (c >= 'A' && c <= 'Z');
    }
};
constexpr path_bytes path_byte{};
constexpr const bool* not_in_path = path_byte.no;

// The path field: empty for the root, else directory names in lower case
// joined by single backslashes, none before the first or after the last.
bool path_field_sound(std::string_view path) {
    if (path.empty()) return true;
    if (path.front() == '\\' || path.back() == '\\') return false;
    bool wrong = false, slash_before = false;
    for (char c : path) {
        bool slash = c == '\\';
        wrong |= not_in_path[static_cast<unsigned char>(c)] | (slash & slash_before);
        slash_before = slash;
    }
    return !wrong;
}

bool label_sound(std::string_view label) {
    if (label.size() > 9) return false;
    for (char c : label)
        if (is_control(c) || is_lower(c) || c == ' ' || c == '.') return false;
    return true;
}

}  // namespace

line_fault master_line_fault(std::string_view line) {
    if (line.size() >= 25 && usual::plain_name(line.data()) && usual::plain_columns(line.data()))
        return path_field_sound(line.substr(25)) ? line_fault::none : line_fault::path_field;
    return master_line_fault_by_fields(line);
}

line_fault master_line_fault_by_fields(std::string_view line) {
    if (line.size() < 25) return line_fault::master_too_short;
    if (!name_field_sound(line.substr(0, 12))) return line_fault::name_field;
    if (line[12] != ' ' || line[20] != ' ') return line_fault::master_blanks;
    std::string_view size = line.substr(13, 7);
    if (!right_justified(size) && !(is_unit(size[6]) && right_justified(size.substr(0, 6))))
        return line_fault::size_field;
    if (!digits3(line.substr(master_number_offset, 3))) return line_fault::master_number;
    if (line[24] != '/') return line_fault::no_slash;
    if (!path_field_sound(line.substr(25))) return line_fault::path_field;
    return line_fault::none;
}

line_fault free_line_fault(std::string_view line) {
    if (line.size() < 11) return line_fault::free_too_short;
    if (!is_unit(line[5]) || !right_justified(line.substr(0, 5))) return line_fault::free_space_field;
    if (line[6] != ' ' || line[10] != ' ') return line_fault::free_blanks;
    if (!digits3(line.substr(free_number_offset, 3))) return line_fault::free_number;
    if (!label_sound(line.substr(11))) return line_fault::label_field;
    return line_fault::none;
}

std::string_view fault_text(line_fault fault) {
    switch (fault) {
    case line_fault::none: return "";
    case line_fault::master_too_short: return "shorter than 25 characters";
    case line_fault::name_field: return "name field (offsets 0-11) holds no 8.3 name in catalogue case";
    case line_fault::size_field: return "size field (offsets 13-19) holds no size";
    case line_fault::master_blanks: return "no blank at offset 12 or 20";
    case line_fault::master_number: return "no disk number at offsets 21-23";
    case line_fault::no_slash: return "no \"/\" at offset 24";
    case line_fault::path_field: return "path field (from offset 25) holds no directory path in lower case";
    case line_fault::free_too_short: return "shorter than 11 characters";
    case line_fault::free_space_field: return "free-space field (offsets 0-5) holds no amount and unit";
    case line_fault::free_blanks: return "no blank at offset 6 or 10";
    case line_fault::free_number: return "no disk number at offsets 7-9";
    case line_fault::label_field: return "label (from offset 11) is no upper-case word of at most 9 characters";
    }
    return "";
}

}  // namespace dsk
