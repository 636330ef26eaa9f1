// The patterns of DSKFIND: MS-DOS wildcards over a file's NAME.EXT, matched
// as the drive layer's directory search matches them (dos_patterns.h), and,
// in a pattern with a backslash, over the directories from the root down
// ("UTIL\*.COM" names the .COM files of \UTIL alone).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsk {

struct name_pattern {
    std::string name;  // the name's 11-character form ("????????COM"), see fcb_form
    // With a directory: the line's path must have as many parts as this,
    // each matching its own pattern (in 11-character form).
    bool anchored = false;
    std::vector<std::string> directories;
    // The name's form as two words of bytes, and which of their bytes must
    // be equal (those that are not "?"), for may_match.
    std::uint64_t base_bytes = 0, base_care = 0;
    std::uint32_t ext_bytes = 0, ext_care = 0;
};

// The pattern that an argument gives: "*.COM", "A?.*", "UTIL\*.*",
// "A:\UTIL\ASM\X.COM" (the drive letter only says where the path starts);
// a name left empty ("UTIL\") is "*.*".  None when it is no pattern:
// empty, or a directory without a name further on than the root.
std::optional<name_pattern> make_name_pattern(std::string_view text);

// True when the master line (without its line end, at least 24 characters)
// holds a file that the pattern names.
bool matches(const name_pattern& pattern, std::string_view line);

// A quick look at a master line's name field, 16 bytes at `line` (the
// line holds at least 24): false only when the name does not match the
// pattern, so that most lines need no closer look.  It takes the name's
// 11-character form as fcb_form would where the field holds a plain name
// (its characters, then blanks, no "*", no leading dot), and leaves every
// other field to `matches`.
inline bool may_match(const name_pattern& pattern, const char* line) {
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
    auto mask_of = [&](char c) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(c)))) & 0xfffu;
    };
    const unsigned named = ~mask_of(' ') & 0xfffu;  // the field's places that are not blanks
    if ((named & (named + 1)) != 0 || mask_of('*') != 0 || line[0] == '.') return true;
    const unsigned length = static_cast<unsigned>(__builtin_ctz(named + 1));  // named is 2^length - 1
    const unsigned dots = mask_of('.') & named;
    const unsigned dot = dots ? static_cast<unsigned>(__builtin_ctz(dots)) : length;
    // Upper case, as fcb_form takes it: a-z only (bytes from 128 up
    // compare as negative and stay as they are).
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(x, _mm_set1_epi8('z' + 1)));
    const __m128i upper = _mm_sub_epi8(x, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
    const auto lo = static_cast<std::uint64_t>(_mm_cvtsi128_si64(upper));
    const auto hi = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(upper, upper)));
    constexpr std::uint64_t blanks = 0x2020202020202020ull;
    // The base: at most 8 characters before the first dot, blank-filled.
    const unsigned base_size = dot < 8 ? dot : 8;
    const std::uint64_t base_keep = base_size >= 8 ? ~0ull : (1ull << (8 * base_size)) - 1;
    const std::uint64_t base = (lo & base_keep) | (blanks & ~base_keep);
    if (((base ^ pattern.base_bytes) & pattern.base_care) != 0) return false;
    // The extension: at most 3 characters after the first dot.
    std::uint32_t ext = 0x202020u;
    if (dots) {
        const unsigned from = dot + 1, size = length - from < 3 ? length - from : 3;
        const unsigned shift = 8 * from;  // 8 to 96
        const std::uint64_t raw = shift < 64 ? (lo >> shift) | (hi << (64 - shift)) : hi >> (shift - 64);
        const std::uint32_t keep = (1u << (8 * size)) - 1;
        ext = (static_cast<std::uint32_t>(raw) & keep) | (0x202020u & ~keep);
    }
    return ((ext ^ pattern.ext_bytes) & pattern.ext_care) == 0;
#else
    (void)pattern;
    (void)line;
    return true;
#endif
}

}  // namespace dsk
