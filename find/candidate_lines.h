// Most lines of a master list cannot match a pattern whose name begins
// with a letter: their names begin with another.  This goes through a
// block of whole lines sixty-four bytes at a time and gives the caller only
// the lines that begin with one of a few bytes, as next() would give them
// (see take_plain_lines in catalogue/line_blocks.h).
#pragma once

#include <cstddef>
#include <cstdint>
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

namespace candidates {

// The start of the line that holds b[i] (i at most n).
inline std::size_t line_start(const char* b, std::size_t i) {
    const void* feed = i > 0 ? memrchr(b, '\n', i) : nullptr;
    return feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - b) + 1 : 0;
}

// take_candidate_lines for `first` of `Count` bytes.
template <int Count, class Take>
std::size_t take(std::string_view block, const first_bytes& first, Take&& take) {
    const char* b = block.data();
    const std::size_t n = block.size();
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
    // Sixty-four bytes a step, as bit masks of 64 bits.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), fold = _mm_set1_epi8(0x20);
    __m128i want[Count];
    for (int k = 0; k < Count; ++k) want[k] = _mm_set1_epi8(first.folded[k]);
    auto mask = [](__m128i v) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))); };
    auto hits = [&](__m128i v) {
        v = _mm_or_si128(v, fold);
        __m128i any = _mm_cmpeq_epi8(v, want[0]);
        for (int k = 1; k < Count; ++k) any = _mm_or_si128(any, _mm_cmpeq_epi8(v, want[k]));
        return mask(any);
    };
    std::uint64_t feed_before = 1;    // the byte before this step was a line feed (or there was none)
    std::uint64_t return_before = 0;  // the byte before this step was a carriage return
    for (; i + 64 <= n; i += 64) {
        std::uint64_t feeds = 0, returns = 0, found = 0;
        auto look = [&](int k) {  // at sixteen of them
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16 * k));
            feeds |= mask(_mm_cmpeq_epi8(v, lf)) << (16 * k);
            returns |= mask(_mm_cmpeq_epi8(v, cr)) << (16 * k);
            found |= hits(v) << (16 * k);
        };
        look(0), look(1), look(2), look(3);
        // A carriage return needs a line feed in the byte after it; one in
        // the last byte is looked at with the next step.
        if ((return_before & ~feeds) != 0 || (returns & ~(feeds >> 1) & ~(1ull << 63)) != 0) break;
        found &= (feeds << 1) | feed_before;  // at the start of a line
        for (; found != 0; found &= found - 1) {
            std::size_t done = candidate(i + static_cast<std::size_t>(__builtin_ctzll(found)));
            if (stopped) return done;
        }
        feed_before = feeds >> 63;
        return_before = returns >> 63;
    }
    // A carriage return that ended the last step with no line feed after it.
    if (return_before != 0 && (i >= n || b[i] != '\n')) return line_start(b, i);
#endif
    // The rest, and a step that holds a stray carriage return, byte by byte.
    std::size_t start = line_start(b, i);  // of the line that holds the next byte looked at
    for (; i < n; ++i) {
        if (i == start && first.admits(b[i])) {
            std::size_t done = candidate(i);
            if (stopped) return done;
        }
        if (b[i] == '\r' && (i + 1 >= n || b[i + 1] != '\n')) return start;
        if (b[i] == '\n') start = i + 1;
    }
    return n;
}

}  // namespace candidates

// Gives `take` each line of `block` (whole lines) that begins with one of
// `first`, without its line end; `first` must name at least one byte.
// Stops at the start of the first line that holds a carriage return other
// than before its line feed, or after a line for which `take` gives false,
// and returns how much of the block it took, as take_plain_lines does.
template <class Take>
std::size_t take_candidate_lines(std::string_view block, const first_bytes& first, Take&& take) {
    switch (first.count) {
    case 1: return candidates::take<1>(block, first, take);
    case 2: return candidates::take<2>(block, first, take);
    case 3: return candidates::take<3>(block, first, take);
    default: return candidates::take<4>(block, first, take);
    }
}

}  // namespace dsk
