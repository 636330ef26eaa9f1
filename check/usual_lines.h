// A quick look at the usual master line, sixteen bytes at once, for the
// walk through a block of whole lines: a name without blanks inside it,
// a size of digits alone, a path of lower-case names, a CR LF or a bare
// line feed at its end.  Each test is stricter than the field checks of
// master_line_fault (line_faults.h): what passes here passes there, and
// anything else goes there to be looked at field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsk::usual {

#if defined(__SSE2__)
inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline unsigned mask(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
// The bytes of v from low to low + span (unsigned).
inline __m128i within(__m128i v, char low, char span) {
    const __m128i from_low = _mm_sub_epi8(v, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(from_low, _mm_set1_epi8(span)), from_low);
}

// The name field, offsets 0-11 (of the 16 bytes at `line`): a name of 1
// to 8 characters without a blank inside, optionally a dot and 1 to 3
// more, upper case up to the dot and lower case after it, then blanks.
inline bool plain_name(const char* line) {
    const __m128i v = load16(line);
    const __m128i odd = _mm_or_si128(within(v, 0, 31), _mm_cmpeq_epi8(v, _mm_set1_epi8(127)));
    const unsigned named = ~mask(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))) & 0xfffu;
    const unsigned dots = mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))) & 0xfffu;
    const unsigned not_in_base = mask(_mm_or_si128(within(v, 'a', 25), odd));
    const unsigned not_in_ext = mask(_mm_or_si128(within(v, 'A', 25), odd)) | dots;
    // The name's bytes are the low ones: none at all is no name either.
    if ((named & (named + 1)) != 0 || (named & 1) == 0) return false;
    if (dots == 0) return named < 0x100u && (named & not_in_base) == 0;
    const unsigned dot = static_cast<unsigned>(__builtin_ctz(dots));
    const unsigned base = (1u << dot) - 1, ext = named >> (dot + 1);
    return dot >= 1 && dot <= 8 && ext != 0 && ext <= 7 && (base & not_in_base) == 0 &&
           ((ext << (dot + 1)) & not_in_ext) == 0;
}

// Offsets 12-24 (of the 16 bytes at `line` + 9): a blank, the size of
// blanks and then digits (no leading zero but in "0" itself), a blank,
// the disk number and the "/".  Each byte is held against the least and
// the greatest its offset takes, the blanks of the size counted as "0".
inline bool plain_columns(const char* line) {
    const __m128i v = load16(line + 9);
    const __m128i blanks = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    const __m128i counted = _mm_add_epi8(v, _mm_and_si128(blanks, _mm_set1_epi8('0' - ' ')));
    //                                  offsets 9-11     12   13-19 size               20   21-23 disk    24
    const __m128i least = _mm_setr_epi8(-128, -128, -128, '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '/');
    const __m128i most = _mm_setr_epi8(127, 127, 127, '0', '9', '9', '9', '9', '9', '9', '9', '0', '9', '9', '9', '/');
    const __m128i outside = _mm_or_si128(_mm_cmpgt_epi8(least, counted), _mm_cmpgt_epi8(counted, most));
    const unsigned gaps = mask(blanks);
    // Blanks at offsets 12 and 20, none in the disk number; those of the
    // size before its digits, and at least one digit.
    if (mask(outside) != 0 || (gaps & 0x7808u) != 0x0808u) return false;
    const unsigned size_blanks = (gaps >> 4) & 0x7fu;
    if ((size_blanks & (size_blanks + 1)) != 0 || size_blanks == 0x7fu) return false;
    const unsigned first_digit = size_blanks + 1;  // its bit, from offset 13
    const unsigned zeros = mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('0'))) >> 4;
    return (first_digit & zeros & 0x3fu) == 0;
}

// The path field and the line end, sixteen bytes a step: `path` is offset
// 25 of a line whose bytes up to `end` may be read.  The length of the
// path when it is sound (lower-case names joined by single backslashes)
// and the line ends after it in CR LF or a bare line feed; npos for
// anything else, and for a line that reaches within 16 bytes of `end`.
// Each step looks at its bytes as bit masks, without a branch on where
// the backslashes stand.
inline std::size_t path_length(const char* path, const char* end) {
    unsigned backslash_before = 0;  // the last byte of the step before
    for (const char* q = path; q + 16 < end; q += 16) {
        const __m128i v = load16(q);
        const unsigned control = mask(within(v, 0, 31));  // the line end among them
        const unsigned wrong = mask(_mm_or_si128(within(v, 'A', 25), _mm_cmpeq_epi8(v, _mm_set1_epi8(127))));
        const unsigned backslashes = mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
        const unsigned stop = static_cast<unsigned>(__builtin_ctz(control | 0x10000u));  // 16: none here
        const unsigned in_path = (1u << stop) - 1;
        const unsigned after_backslash = (backslashes << 1) | backslash_before;
        // Upper case, DEL, two backslashes together, one first (no name
        // before it) or one last (none after it).
        unsigned bad = (wrong | (backslashes & after_backslash)) & in_path;
        if (q == path) bad |= backslashes & 1u;
        if (stop < 16) {
            bad |= after_backslash & (1u << stop);
            std::uint16_t two;  // the line end: a line feed, or CR LF
            std::memcpy(&two, q + stop, 2);
            const bool line_end = (two & 0xffu) == '\n' || two == ('\r' | '\n' << 8);
            return bad == 0 && line_end ? static_cast<std::size_t>(q + stop - path) : std::string_view::npos;
        }
        if (bad != 0) return std::string_view::npos;
        backslash_before = backslashes >> 15;
    }
    return std::string_view::npos;
}

// Where two lines of at least 24 bytes first differ within those bytes,
// or 24 when they agree in all of them.
inline std::size_t first_difference(const char* a, const char* b) {
    const unsigned head = mask(_mm_cmpeq_epi8(load16(a), load16(b)));
    const unsigned tail = mask(_mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + 16)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + 16))));
    return static_cast<std::size_t>(__builtin_ctz(~(head | (tail & 0xffu) << 16)));
}
#else
inline bool plain_name(const char*) { return false; }
inline bool plain_columns(const char*) { return false; }
inline std::size_t path_length(const char*, const char*) { return std::string_view::npos; }
inline std::size_t first_difference(const char* a, const char* b) {
    std::size_t i = 0;
    while (i < 24 && a[i] == b[i]) ++i;
    return i;
}
#endif

// The length of the text (without its line end) of the usual master line
// that starts at `line`; 0 for any other line, and for one that reaches
// within 16 bytes of `end`, the end of what may be read.  With
// `name_known`, the name field is taken as sound: it is that of a line
// that master_line_fault took.
inline std::size_t master_line_length(const char* line, const char* end, bool name_known) {
    if (end - line < 25 + 17 || (!name_known && !plain_name(line)) || !plain_columns(line)) return 0;
    std::size_t path = path_length(line + 25, end);
    return path == std::string_view::npos ? 0 : 25 + path;
}

}  // namespace dsk::usual
