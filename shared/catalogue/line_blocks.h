// Looking through many lines of a list at once, as the reader holds them
// in its buffer (line_reader::whole_lines), instead of one line at a time:
// the passes that copy most lines unchanged look only at the few they drop
// or insert before, and copy the rest in runs.
#pragma once

#include <cstddef>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsk {

class line_reader;
class list_writer;

// True when `block` is whole lines that each end in carriage return and
// line feed and hold no other carriage return; `lines` is then how many.
// Such lines are read by next() exactly as they stand.
bool plain_lines(std::string_view block, std::size_t& lines);

// The start of the first line at or after `from` (a line start) in a block
// of plain lines that belongs to the disk `number` (three digits at
// `offset`, the test of belongs_to_disk) or, when `key` is given (four
// bytes), whose first four bytes compare at least as great as the key's,
// byte by byte unsigned; block.size() when no line does.  Every line that
// a whole-line comparison puts at or after a line beginning with the key
// is among those found, but not every line found is one.
std::size_t next_marked_line(std::string_view block, std::size_t from, std::size_t offset,
                             std::string_view number, std::string_view key = {});

// Copies every line of `in` that does not belong to the disk `number`
// (three digits at `offset`) to `out`, and counts the lines dropped and
// kept.  Lines are looked at a block at a time while they are plain, and
// one by one from the first block that is not.  False as soon as a write
// has failed; `in.read_failed()` tells whether the list was read whole.
bool copy_other_disks(line_reader& in, list_writer& out, std::size_t offset,
                      std::string_view number, long long& dropped, long long& kept);

// Gives `take` each line of `block` (whole lines, line_reader::whole_lines)
// as next() would give it: without its line end, the carriage return before
// its line feed dropped.  Stops at the start of the first line that holds
// any other carriage return (next() drops those, and takes the rest), or
// after a line for which `take` gives false.  Returns how much of the block
// was taken: the start of the line where it stopped, or the block's size.
template <class Take>
std::size_t take_plain_lines(std::string_view block, Take&& take) {
    const char* b = block.data();
    const std::size_t n = block.size();
    std::size_t start = 0;  // of the next line
    // One line, its line feed at `feed`.
    auto line_to = [&](std::size_t feed) __attribute__((always_inline)) {
        std::size_t stop = feed > start && b[feed - 1] == '\r' ? feed - 1 : feed;
        std::string_view text(b + start, stop - start);
        start = feed + 1;
        return take(text);
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    // Thirty-two bytes a step.  A carriage return needs a line feed in the
    // byte after it; one in the last byte of a step is looked at with the
    // next step (or the bytes after the last step).
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    auto mask = [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); };
    unsigned return_before = 0;
    for (; i + 32 <= n; i += 32) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16));
        unsigned feeds = mask(_mm_cmpeq_epi8(x, lf)) | mask(_mm_cmpeq_epi8(y, lf)) << 16;
        unsigned returns = mask(_mm_cmpeq_epi8(x, cr)) | mask(_mm_cmpeq_epi8(y, cr)) << 16;
        if ((return_before & ~feeds) != 0) return start;  // the carriage return before this step
        if ((returns & ~(feeds >> 1) & 0x7fffffffu) != 0) break;
        for (; feeds != 0; feeds &= feeds - 1)
            if (!line_to(i + static_cast<std::size_t>(__builtin_ctz(feeds)))) return start;
        return_before = returns >> 31;
    }
    if (return_before != 0 && (i >= n || b[i] != '\n')) return start;
#endif
    for (; i < n; ++i) {
        if (b[i] == '\r' && (i + 1 >= n || b[i + 1] != '\n')) break;
        if (b[i] == '\n' && !line_to(i)) return start;
    }
    return start;
}

}  // namespace dsk
