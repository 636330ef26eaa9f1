#include "line_faults.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalogue/catalogue_lines.h"
#include "platform/text.h"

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

#if defined(__SSE2__)
// Offsets 0-24 of a master line (it has at least 25 bytes) as the usual
// line holds them, looked at all at once without a branch on the name:
// a plain name (no blank inside), the blanks, a size of digits, the disk
// number and the "/".  False for anything else, which the field checks
// below then look at one by one.
bool plain_master_start(const char* line) {
    auto load = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto mask = [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); };
    auto within = [](__m128i v, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    const __m128i a = load(line), b = load(line + 9);  // offsets 0-15 and 9-24
    // The name field, offsets 0-11.
    const unsigned field = 0xfffu;
    const unsigned blanks = mask(_mm_cmpeq_epi8(a, _mm_set1_epi8(' '))) & field;
    const unsigned dots = mask(_mm_cmpeq_epi8(a, _mm_set1_epi8('.'))) & field;
    const unsigned odd = mask(_mm_or_si128(within(a, 0, ' '), _mm_cmpeq_epi8(a, _mm_set1_epi8(127))));
    const unsigned lower = mask(within(a, 'a', 'z')), upper = mask(within(a, 'A', 'Z'));
    const unsigned named = ~blanks & field;
    if ((named & (named + 1)) != 0) return false;  // a blank inside, or none at all after the name
    const unsigned length = static_cast<unsigned>(__builtin_ctz(named + 1));
    const unsigned dot = dots ? static_cast<unsigned>(__builtin_ctz(dots)) : length;
    const unsigned base = (1u << dot) - 1, ext = named & ~base & ~(1u << dot);
    const unsigned ext_size = dots ? length - dot - 1 : 1;
    if (dot == 0 || dot > 8 || ext_size == 0 || ext_size > 3) return false;
    if ((base & (lower | odd)) != 0 || (ext & (upper | odd | dots)) != 0) return false;
    // Offsets 12-24: index 3 of the second load is offset 12.
    const unsigned digits = mask(within(b, '0', '9'));
    const unsigned gaps = mask(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')));
    if ((gaps & (1u << 3)) == 0 || (gaps & (1u << 11)) == 0 || line[24] != '/') return false;
    if ((digits & (7u << 12)) != (7u << 12)) return false;  // the disk number
    // The size, offsets 13-19: blanks, then digits to the end of the field.
    const unsigned size_blanks = (gaps >> 4) & 0x7fu, size_digits = (digits >> 4) & 0x7fu;
    if ((size_blanks | size_digits) != 0x7fu || size_digits == 0 || (size_blanks & (size_blanks + 1)) != 0)
        return false;
    const unsigned first_digit = static_cast<unsigned>(__builtin_ctz(size_digits));
    return line[13 + first_digit] != '0' || first_digit == 6;
}

// The path field of the usual line and its line end, sixteen bytes a step:
// `path` is offset 25 of a line whose bytes up to `end` may be read.  The
// length of the path when it is sound (path_field_sound) and the line ends
// after it in CR LF or a bare line feed; npos for anything else, and for a
// line that reaches within 16 bytes of `end`, which the exact check then
// looks at.
std::size_t usual_path_length(const char* path, const char* end) {
    const __m128i last_control = _mm_set1_epi8(31), del = _mm_set1_epi8(127), backslash = _mm_set1_epi8('\\');
    const __m128i a = _mm_set1_epi8('A'), letters = _mm_set1_epi8(25);
    for (const char* q = path; q + 16 < end; q += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        // The bytes that stop the walk: control characters (the line end
        // among them), DEL, upper case, and the backslashes between names.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, last_control), v);
        const __m128i upper = _mm_cmpeq_epi8(_mm_min_epu8(_mm_sub_epi8(v, a), letters), _mm_sub_epi8(v, a));
        const __m128i stops = _mm_or_si128(_mm_or_si128(control, upper),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, del), _mm_cmpeq_epi8(v, backslash)));
        for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(stops)); m != 0; m &= m - 1) {
            const char* s = q + __builtin_ctz(m);  // s[1] is before `end`
            if (*s == '\\') {
                // A name before it and one after it.
                if (s == path || s[1] == '\\' || s[1] == '\r' || s[1] == '\n') return std::string_view::npos;
                continue;
            }
            if (*s == '\n' || (*s == '\r' && s[1] == '\n')) return static_cast<std::size_t>(s - path);
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}
#endif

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
    if (line.size() < 25) return line_fault::master_too_short;
#if defined(__SSE2__)
    if (plain_master_start(line.data())) return path_field_sound(line.substr(25)) ? line_fault::none : line_fault::path_field;
#endif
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

std::size_t usual_master_line(const char* line, const char* end) {
#if defined(__SSE2__)
    if (end - line < 25 + 17 || !plain_master_start(line)) return 0;
    std::size_t path = usual_path_length(line + 25, end);
    return path == std::string_view::npos ? 0 : 25 + path;
#else
    (void)line, (void)end;
    return 0;
#endif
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
