#include "catalogue/line_reader.h"

#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalogue/list_writer.h"

namespace dsk {

namespace {
constexpr char ctrl_z = 26;

// A last piece of a list that holds nothing but carriage returns stores
// nothing, so it is no line.
bool only_carriage_returns(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != '\r') return false;
    return true;
}

// Notes the position of every line feed in [p, p + n) and tells whether
// some carriage return there is not directly followed by a line feed (a
// carriage return in the last byte is looked at with the next block).  One
// pass over a block, sixteen bytes at a time, costs less than looking for
// the end of each line on its own.
bool scan_block(const char* p, std::size_t n, std::vector<std::size_t>& line_feeds) {
    line_feeds.clear();
    bool stray = false;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; i + 17 <= n; i += 16) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, lf)));
        unsigned returns = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, cr)));
        unsigned followed = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, lf)));
        stray |= (returns & ~followed) != 0;
        for (; feeds != 0; feeds &= feeds - 1)
            line_feeds.push_back(i + static_cast<std::size_t>(__builtin_ctz(feeds)));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\n') line_feeds.push_back(i);
        if (p[i] == '\r' && i + 1 < n && p[i + 1] != '\n') stray = true;
    }
    return stray;
}
}  // namespace

line_reader::line_reader(file_handle file, std::string_view name, std::size_t block)
    : file_(std::move(file)), name_(name), buf_(new char[block > 0 ? block : 1]),
      capacity_(block > 0 ? block : 1) {}

std::size_t line_reader::next_carriage_return(std::size_t from) {
    if (!cr_known_ || next_cr_ < from) {
        const void* cr = from < end_ ? std::memchr(buf_.get() + from, '\r', end_ - from) : nullptr;
        next_cr_ = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - buf_.get()) : end_;
        cr_known_ = true;
    }
    return next_cr_;
}

void line_reader::refill() {
    if (sink_) sink_->flush_run();
    line_feeds_.clear();  // every one of them has been taken: the data moves
    next_feed_ = 0;
    if (begin_ > 0) {
        std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) {  // one line fills the buffer: make room for the rest of it
        std::unique_ptr<char[]> bigger(new char[capacity_ * 2]);
        std::memcpy(bigger.get(), buf_.get(), end_);
        buf_ = std::move(bigger);
        capacity_ *= 2;
    }
    cr_known_ = false;
    long got = file_.read(buf_.get() + end_, capacity_ - end_);
    if (got < 0) {
        read_failed_ = true;
        at_end_ = true;
        return;
    }
    if (got == 0) {
        at_end_ = true;
        return;
    }
    if (const void* z = std::memchr(buf_.get() + end_, ctrl_z, static_cast<std::size_t>(got))) {
        got = static_cast<const char*>(z) - (buf_.get() + end_);
        at_end_ = true;
    }
    end_ += static_cast<std::size_t>(got);
    stray_cr_ = scan_block(buf_.get(), end_, line_feeds_);
    next_feed_ = 0;
}

const list_line* line_reader::next_line() {
    for (;;) {
        char* base = buf_.get();
        bool lf = next_feed_ < line_feeds_.size();
        std::size_t start = begin_, stop;
        if (lf) {
            stop = line_feeds_[next_feed_++];
            begin_ = stop + 1;
        } else if (!at_end_) {
            refill();
            continue;
        } else if (begin_ < end_ && !only_carriage_returns(base + begin_, end_ - begin_)) {
            stop = end_;  // a last line without a line end
            begin_ = end_;
        } else {
            return nullptr;
        }
        line_.raw = std::string_view(base + start, begin_ - start);
        if (lf && !stray_cr_) {
            // Every carriage return here stands before a line feed: the
            // line holds one only if it ends in CR LF.
            bool crlf = stop > start && base[stop - 1] == '\r';
            line_.text = std::string_view(base + start, stop - start - crlf);
            line_.canonical = crlf;
            return &line_;
        }
        std::size_t cr = next_carriage_return(start);
        if (cr >= stop) {
            line_.text = std::string_view(base + start, stop - start);
            line_.canonical = false;
        } else if (cr + 1 == stop && lf) {
            line_.text = std::string_view(base + start, cr - start);
            line_.canonical = true;
        } else {
            scratch_.clear();
            for (std::size_t i = start; i < stop; ++i)
                if (base[i] != '\r') scratch_ += base[i];
            line_.text = scratch_;
            line_.canonical = false;
        }
        return &line_;
    }
}

}  // namespace dsk
