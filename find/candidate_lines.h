// Most lines of a master list cannot match a pattern whose name begins
// with a letter: their names begin with another.  This goes through a
// block of whole lines sixteen bytes at a time and gives the caller only
// the lines that begin with one of a few bytes, as next() would give them
// (see take_plain_lines in catalogue/line_blocks.h).
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsk {

// The bytes a line may begin with, at most four, each compared with 0x20
// set in both: so one byte stands for both cases of a letter (and now and
// then lets a byte through that is no candidate; the caller's closer look
// drops those).  None given means any byte.
struct first_bytes {
    int count = 0;
    char folded[4] = {};
    bool admits(char c) const {
        for (int i = 0; i < count; ++i)
            if (folded[i] == static_cast<char>(c | 0x20)) return true;
        return false;
    }
};

// Gives `take` each line of `block` (whole lines) that begins with one of
// `first`, without its line end; `first` must name at least one byte.
// Stops at the start of the first line that holds a carriage return other
// than before its line feed, or after a line for which `take` gives false,
// and returns how much of the block it took, as take_plain_lines does.
template <class Take>
std::size_t take_candidate_lines(std::string_view block, const first_bytes& first, Take&& take) {
    const char* b = block.data();
    const std::size_t n = block.size();
    std::size_t line_start = 0;  // of the line that holds the next byte looked at
    // One line that begins at `start`: false to stop at its start (it holds
    // a stray carriage return) or after it (`take` said so).
    bool stopped = false;
    auto candidate = [&](std::size_t start) {
        const char* feed = static_cast<const char*>(std::memchr(b + start, '\n', n - start));
        std::size_t stop = static_cast<std::size_t>(feed - b);
        std::size_t end = stop > start && b[stop - 1] == '\r' ? stop - 1 : stop;
        if (std::memchr(b + start, '\r', end - start) != nullptr) {
            stopped = true;
            return start;
        }
        if (!take(std::string_view(b + start, end - start))) {
            stopped = true;
            return stop + 1;
        }
        return std::size_t{0};
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    // Thirty-two bytes a step.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), fold = _mm_set1_epi8(0x20);
    const __m128i want0 = _mm_set1_epi8(first.folded[0]);
    const __m128i want1 = _mm_set1_epi8(first.folded[first.count > 1 ? 1 : 0]);
    const __m128i want2 = _mm_set1_epi8(first.folded[first.count > 2 ? 2 : 0]);
    const __m128i want3 = _mm_set1_epi8(first.folded[first.count > 3 ? 3 : 0]);
    auto mask = [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); };
    auto hits = [&](__m128i v) {
        v = _mm_or_si128(v, fold);
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, want0), _mm_cmpeq_epi8(v, want1)),
                            _mm_or_si128(_mm_cmpeq_epi8(v, want2), _mm_cmpeq_epi8(v, want3)));
    };
    unsigned feed_before = 1;    // the byte before this step was a line feed (or there was none)
    unsigned return_before = 0;  // the byte before this step was a carriage return
    for (; i + 32 <= n; i += 32) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16));
        unsigned feeds = mask(_mm_cmpeq_epi8(a, lf)) | mask(_mm_cmpeq_epi8(c, lf)) << 16;
        unsigned returns = mask(_mm_cmpeq_epi8(a, cr)) | mask(_mm_cmpeq_epi8(c, cr)) << 16;
        // A carriage return needs a line feed in the byte after it; one in
        // the last byte is looked at with the next step.
        if ((return_before & ~feeds) != 0 || (returns & ~(feeds >> 1) & 0x7fffffffu) != 0) break;
        unsigned starts = (feeds << 1) | feed_before;
        unsigned found = starts & (mask(hits(a)) | mask(hits(c)) << 16);
        for (; found != 0; found &= found - 1) {
            std::size_t done = candidate(i + static_cast<std::size_t>(__builtin_ctz(found)));
            if (stopped) return done;
        }
        if (feeds != 0) line_start = i + 32 - static_cast<std::size_t>(__builtin_clz(feeds));
        feed_before = feeds >> 31;
        return_before = returns >> 31;
    }
    // A carriage return that ended the last step with no line feed after it.
    if (return_before != 0 && (i >= n || b[i] != '\n')) return line_start;
#endif
    // The rest, and a step that holds a stray carriage return, byte by byte.
    for (; i < n; ++i) {
        if (i == line_start && first.admits(b[i])) {
            std::size_t done = candidate(i);
            if (stopped) return done;
        }
        if (b[i] == '\r' && (i + 1 >= n || b[i + 1] != '\n')) return line_start;
        if (b[i] == '\n') line_start = i + 1;
    }
    return n;
}

}  // namespace dsk
