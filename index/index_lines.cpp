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
    last_start_ = out_.room_end() - longest;
    end_ = out_.room(longest);
    if (end_) *end_++ = ' ';
}

inline __attribute__((always_inline)) char* index_builder::end_line(char* at) {
    *at = '*';
    at += repeated_;
    if (crlf_) *at++ = '\r';
    *at++ = '\n';
    repeated_ = false;
    if (at <= last_start_) return at;
    out_.commit(at);
    return out_.room(longest);
}

bool index_builder::take(const char* cut) {
    if (!end_) return false;
    if (!have_group_ || std::memcmp(cut, last_, key_size) != 0) {
        // A new file: its line starts with the key and the first number.
        end_ = end_line(end_);
        if (!end_) return false;
        std::memcpy(end_, cut, cut_size);
        end_ += cut_size;
        have_group_ = true;
        slots_left_ = numbers_per_line;
    } else if (std::memcmp(cut + number_at, last_ + number_at, 3) == 0) {
        repeated_ = true;
    } else if (--slots_left_ == 0) {
        // The line holds 14 numbers: a continuation line takes this one.
        end_ = end_line(end_);
        if (!end_) return false;
        std::memset(end_, ' ', number_at);
        std::memcpy(end_ + number_at, cut + number_at, 3);
        end_ += cut_size;
        slots_left_ = numbers_per_line;
    } else {
        end_[0] = repeated_ ? '*' : ' ';
        std::memcpy(end_ + 1, cut + number_at, 3);
        end_ += 4;
        repeated_ = false;
    }
    std::memcpy(last_, cut, cut_size);
    return true;
}

bool index_builder::add(std::string_view master_line) {
    // Only offsets 0-23 count; a shorter line is padded with blanks, so
    // nothing beyond its end is ever read.
    char cut[cut_size];
    std::size_t n = master_line.size() < cut_size ? master_line.size() : cut_size;
    std::memcpy(cut, master_line.data(), n);
    std::memset(cut + n, ' ', cut_size - n);
    return take(cut);
}

bool index_builder::add_block(std::string_view block, std::size_t& taken) {
    const char* b = block.data();
    const std::size_t n = block.size();
    std::size_t s = 0;  // the start of the next line
    // One line with no assumption about it: false when it holds a carriage
    // return other than before its line feed (it is left untaken) or when
    // writing failed.  The block ends with a line feed.
    auto take_carefully = [&](bool& written) {
        const char* start = b + s;
        const char* feed = static_cast<const char*>(std::memchr(start, '\n', n - s));
        std::size_t length = static_cast<std::size_t>(feed - start);
        if (length > 1 && std::memchr(start, '\r', length - 1)) return false;
        if (length > 0 && start[length - 1] == '\r') --length;
        s += static_cast<std::size_t>(feed - start) + 1;
        written = add(std::string_view(start, length));
        return written;
    };
    bool written = true;
    if (s < n && !have_group_ && !take_carefully(written)) {
        taken = s;
        return written;
    }
#if defined(__SSE2__)
    // The usual line: at least 24 bytes with no byte below 14 (no line
    // feed, no carriage return) among them, and its line feed among the 16
    // bytes after them, with no carriage return before that but the one
    // right before it.  Its first 24 bytes are compared with those of the
    // line before as two vectors: the key (0-19) and the number (21-23).
    // Every other line is taken carefully, one at a time.
    auto load = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto mask = [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); };
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const __m128i fourteen = _mm_set1_epi8(14), zero = _mm_setzero_si128();
    // The line end in one store: CR LF, or LF and a byte the next line
    // writes over.
    const char* const ending = crlf_ ? "\r\n" : "\n";
    const std::size_t ending_size = crlf_ ? 2 : 1;
    const char* const last_start = last_start_;
    char* at = end_;
    bool repeated = repeated_;
    int slots = slots_left_;
    __m128i last_a = load(last_), last_c = load(last_ + 8);  // offsets 0-15 and 8-23
    // The end of the line being built, and room for the next one; null
    // when writing failed.
    auto next_line = [&]() __attribute__((always_inline)) {
        *at = '*';
        at += repeated;
        std::memcpy(at, ending, 2);
        at += ending_size;
        repeated = false;
        slots = numbers_per_line;
        if (at > last_start) {
            out_.commit(at);
            at = out_.room(longest);
        }
        return at != nullptr;
    };
    while (s < n) {
        for (; s + 40 <= n; ) {
            const char* line = b + s;
            __m128i a = load(line), c = load(line + 8);
            __m128i d = load(line + cut_size);
            unsigned low = mask(_mm_cmpeq_epi8(_mm_subs_epu8(fourteen, _mm_min_epu8(a, c)), zero));
            unsigned feeds = mask(_mm_cmpeq_epi8(d, lf));
            unsigned returns = mask(_mm_cmpeq_epi8(d, cr));
            // One test for all three: below the first line feed (all 16
            // bytes when there is none, then `before` reaches bit 16) no
            // carriage return but the one right before it.
            unsigned before = feeds - 1;
            if (((low ^ 0xffffu) | (before >> 16) | (returns & before & ~(feeds >> 1))) != 0) break;
            s += cut_size + 1 + static_cast<unsigned>(__builtin_ctz(feeds));
            unsigned same_a = mask(_mm_cmpeq_epi8(a, last_a));
            unsigned same_c = mask(_mm_cmpeq_epi8(c, last_c));
            last_a = a;
            last_c = c;
            if ((same_a & (same_c | 0xf0ffu)) != 0xffff) {
                // A new file.
                if (!next_line()) break;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at), a);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 8), c);
                at += cut_size;
            } else if ((same_c & 0xe000u) == 0xe000u) {
                repeated = true;
            } else if (--slots == 0) {
                // The line holds 14 numbers: a continuation line takes this one.
                if (!next_line()) break;
                std::memset(at, ' ', number_at);
                std::memcpy(at + number_at, line + number_at, 3);
                at += cut_size;
            } else {
                std::memcpy(at, line + number_at - 1, 4);
                at[0] = repeated ? '*' : ' ';
                at += 4;
                repeated = false;
            }
        }
        end_ = at;
        repeated_ = repeated;
        slots_left_ = slots;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last_), last_a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last_ + 8), last_c);
        if (!at) {
            written = false;
            break;
        }
        if (s >= n) break;
        if (!take_carefully(written)) break;
        at = end_;
        repeated = repeated_;
        slots = slots_left_;
        last_a = load(last_);
        last_c = load(last_ + 8);
    }
#else
    while (s < n && take_carefully(written)) {
    }
#endif
    taken = s;
    return written;
}

bool index_builder::add_list(line_reader& master) {
    for (;;) {
        std::string_view block = master.whole_lines();
        if (block.empty()) {
            if (!master.more()) break;
            continue;
        }
        std::size_t taken = 0;
        if (!add_block(block, taken)) return false;
        master.skip(taken);
        if (taken < block.size()) break;
    }
    while (const list_line* line = master.next())
        if (!add(line->text)) return false;
    return true;
}

bool index_builder::finish() {
    if (!end_) return false;
    char* at = end_;
    *at = '*';
    at += repeated_;
    if (crlf_) *at++ = '\r';
    *at++ = '\n';
    out_.commit(at);
    end_ = nullptr;
    return !out_.failed();
}

}  // namespace dsk
