#include "catalogue/line_blocks.h"

#include <cstring>

#include "catalogue/catalogue_lines.h"
#include "catalogue/line_reader.h"
#include "catalogue/list_writer.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsk {

namespace {

bool holds_number(const char* line, std::size_t room, std::size_t offset, const char* number) {
    // The line's text must reach past the number: no line feed before its end.
    return room >= offset + 3 && std::memchr(line, '\n', offset + 3) == nullptr &&
           std::memcmp(line + offset, number, 3) == 0;
}

}  // namespace

bool plain_lines(std::string_view block, std::size_t& lines) {
    const char* b = block.data();
    const std::size_t n = block.size();
    if (n < 2 || b[n - 1] != '\n' || b[0] == '\n') return false;
    // Every byte is a carriage return exactly when the byte after it is a
    // line feed; then every line feed but the first has one before it.
    std::size_t count = 0, j = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    __m128i wrong = _mm_setzero_si128();
    auto step = [&](std::size_t at, __m128i& counts) __attribute__((always_inline)) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at + 1));
        __m128i feeds = _mm_cmpeq_epi8(next, lf);
        wrong = _mm_or_si128(wrong, _mm_xor_si128(_mm_cmpeq_epi8(here, cr), feeds));
        counts = _mm_sub_epi8(counts, feeds);
    };
    auto add_up = [&](__m128i counts) {
        __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    };
    // Line feeds are counted in the bytes of a vector, at most 255 in each:
    // sixty-four bytes a step, 63 steps at most, then sixteen a step.
    while (j + 65 <= n) {
        __m128i counts = _mm_setzero_si128();
        for (int k = 0; k < 63 && j + 65 <= n; ++k, j += 64) {
            step(j, counts);
            step(j + 16, counts);
            step(j + 32, counts);
            step(j + 48, counts);
        }
        add_up(counts);
    }
    __m128i counts = _mm_setzero_si128();
    for (; j + 17 <= n; j += 16) step(j, counts);
    add_up(counts);
    if (_mm_movemask_epi8(wrong) != 0) return false;
#endif
    for (; j + 1 < n; ++j) {
        bool feed = b[j + 1] == '\n';
        if ((b[j] == '\r') != feed) return false;
        count += feed;
    }
    lines = count;
    return true;
}

std::size_t next_marked_line(std::string_view block, std::size_t from, std::size_t offset,
                             std::string_view number, std::string_view key) {
    const char* b = block.data();
    const std::size_t n = block.size();
    if (from >= n) return n;
    const char* num = number.data();
    const bool keyed = key.size() >= 4;
    auto at_least_key = [&](std::size_t s) {
        for (std::size_t j = 0; j < 4; ++j) {
            if (s + j >= n) return true;
            auto c = static_cast<unsigned char>(b[s + j]), k = static_cast<unsigned char>(key[j]);
            if (c != k) return c > k;
        }
        return true;
    };
    auto marked = [&](std::size_t s) {
        return (keyed && at_least_key(s)) || holds_number(b + s, n - s, offset, num);
    };
    if (marked(from)) return from;
    std::size_t i = from + 1;
#if defined(__SSE2__)
    auto load = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i d0 = _mm_set1_epi8(num[0]), d1 = _mm_set1_epi8(num[1]), d2 = _mm_set1_epi8(num[2]);
    __m128i k[4];
    for (std::size_t j = 0; j < 4; ++j) k[j] = _mm_set1_epi8(keyed ? key[j] : 0);
    // Sixteen places a step: a line starts after a line feed, and its number
    // stands `offset` bytes further on.
    while (i + offset + 18 <= n) {
        const char* at = b + i;
        __m128i hits = _mm_and_si128(
            _mm_cmpeq_epi8(load(at + offset), d0),
            _mm_and_si128(_mm_cmpeq_epi8(load(at + offset + 1), d1),
                          _mm_cmpeq_epi8(load(at + offset + 2), d2)));
        __m128i starts = _mm_cmpeq_epi8(load(at - 1), lf);
        // The first four bytes against the key's, from the last back; only
        // where a line begins with a byte at least the key's first, which
        // in a sorted list is a short stretch before each place the key
        // goes.
        __m128i first = load(at);
        if (keyed && _mm_movemask_epi8(_mm_and_si128(
                         starts, _mm_cmpeq_epi8(_mm_max_epu8(first, k[0]), first))) != 0) {
            __m128i x = load(at + 3);
            __m128i ge = _mm_cmpeq_epi8(_mm_max_epu8(x, k[3]), x);
            for (int j = 2; j >= 0; --j) {
                x = j == 0 ? first : load(at + j);
                __m128i eq = _mm_cmpeq_epi8(x, k[j]);
                __m128i gt = _mm_andnot_si128(eq, _mm_cmpeq_epi8(_mm_max_epu8(x, k[j]), x));
                ge = _mm_or_si128(gt, _mm_and_si128(eq, ge));
            }
            hits = _mm_or_si128(hits, ge);
        }
        unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(starts, hits)));
        while (found != 0) {
            std::size_t s = i + static_cast<std::size_t>(__builtin_ctz(found));
            if (marked(s)) return s;  // else a short line: the digits were the next line's
            found &= found - 1;
        }
        i += 16;
    }
#endif
    for (; i < n; ++i)
        if (b[i - 1] == '\n' && marked(i)) return i;
    return n;
}

bool copy_other_disks(line_reader& in, list_writer& out, std::size_t offset,
                      std::string_view number, long long& dropped, long long& kept) {
    bool digits = number.size() == 3;
    for (char c : number) digits = digits && c >= '0' && c <= '9';
    std::size_t lines = 0;
    while (digits) {
        std::string_view block = in.whole_lines();
        if (block.empty()) {
            if (!in.more()) break;
            continue;
        }
        if (!plain_lines(block, lines)) break;
        std::size_t run = 0, at = 0;
        long long gone = 0;
        while ((at = next_marked_line(block, run, offset, number)) < block.size()) {
            std::size_t end = block.find('\n', at) + 1;
            if (at > run && !out.copy_lines(block.substr(run, at - run))) return false;
            ++gone;
            run = end;
        }
        if (run < block.size() && !out.copy_lines(block.substr(run))) return false;
        dropped += gone;
        kept += static_cast<long long>(lines) - gone;
        in.skip(block.size());
    }
    // The rest one line at a time: lines that are not all plain, and a last
    // line without a line end.
    while (const list_line* line = in.next()) {
        if (belongs_to_disk(line->text, offset, number)) {
            ++dropped;
            continue;
        }
        if (!out.copy_line(*line)) return false;
        ++kept;
    }
    return true;
}

}  // namespace dsk
