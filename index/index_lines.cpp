#include "index_lines.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsk {

namespace {
constexpr int numbers_per_line = 14;
}  // namespace

index_builder::index_builder(list_writer& out) : out_(out), crlf_(out.ends_with_crlf()) {
    line_ = out_.room(longest);
    if (line_) {
        line_[0] = ' ';
        size_ = 1;
    }
}

// Ends the line being built with its repeat mark and line end, and gives
// it to the writer.
void index_builder::end_line() {
    char* at = line_ + size_;
    if (repeat_count_ > 0) *at++ = '*';
    if (out_.ends_with_crlf()) *at++ = '\r';
    *at++ = '\n';
    out_.commit(at);
}

bool index_builder::next_line() {
    if (!line_) return false;
    end_line();
    line_ = out_.room(longest);
    size_ = 0;
    return line_ != nullptr;
}

bool index_builder::start_group(const char* cut) {
    if (!next_line()) return false;
    std::memcpy(line_, cut, cut_size);
    size_ = cut_size;
    std::memcpy(key_, cut, key_size);
    have_group_ = true;
    slots_left_ = numbers_per_line;
    repeat_count_ = 0;
    return true;
}

bool index_builder::add_slowly(std::string_view master_line) {
    // Only offsets 0-23 count; a shorter line is padded with blanks, so
    // nothing beyond its end is ever read.
    char padded[cut_size];
    const char* cut = master_line.data();
    if (master_line.size() < cut_size) {
        std::memcpy(padded, master_line.data(), master_line.size());
        std::memset(padded + master_line.size(), ' ', cut_size - master_line.size());
        cut = padded;
    }
    if (!have_group_ || !same_key(cut)) return start_group(cut);
    return add_number(cut);
}

bool index_builder::continue_line(const char* number) {
    // The line holds 14 numbers: a continuation line takes this one.
    slots_left_ = numbers_per_line;
    if (!next_line()) return false;
    std::memset(line_, ' ', number_at);
    std::memcpy(line_ + number_at, number, 3);
    size_ = number_at + 3;
    repeat_count_ = 0;
    return true;
}

bool index_builder::add_block(std::string_view block, std::size_t& taken) {
    const char* b = block.data();
    const std::size_t n = block.size();
    std::size_t start = 0;  // of the next line
    // One line, its line feed at `feed`.
    auto line_to = [&](std::size_t feed) {
        std::size_t stop = feed > start && b[feed - 1] == '\r' ? feed - 1 : feed;
        const char* text = b + start;
        std::size_t size = stop - start;
        start = feed + 1;
        if (size >= cut_size && have_group_) return same_key(text) ? add_number(text) : start_group_here(text);
        return add_slowly(std::string_view(text, size));
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; i + 17 <= n; i += 16) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 1));
        unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, lf)));
        unsigned returns = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, cr)));
        unsigned before_feed = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, lf)));
        if ((returns & ~before_feed) != 0) break;  // a carriage return that next() would drop
        for (; feeds != 0; feeds &= feeds - 1)
            if (!line_to(i + static_cast<std::size_t>(__builtin_ctz(feeds)))) return false;
    }
#endif
    for (; i < n; ++i) {
        if (b[i] == '\r' && (i + 1 >= n || b[i + 1] != '\n')) break;
        if (b[i] == '\n' && !line_to(i)) return false;
    }
    taken = start;
    return true;
}

bool index_builder::finish() {
    if (!line_) return false;
    end_line();
    line_ = nullptr;
    return !out_.failed();
}

}  // namespace dsk
