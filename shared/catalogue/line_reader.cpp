#include "catalogue/line_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalogue/list_writer.h"

namespace dsk {

namespace {
constexpr char ctrl_z = 26;

// Notes the position of every line feed in base[from, to) and tells whether
// some carriage return there is not directly followed by a line feed (a
// carriage return in the last byte is looked at with the next block).  One
// pass over a block, sixteen bytes at a time, costs less than looking for
// the end of each line on its own.  `line_feeds` has room for one place
// for every byte and two more; the count of places is returned.
std::size_t scan_block(const char* base, std::size_t from, std::size_t to, std::size_t* line_feeds,
                       bool& stray) {
    std::size_t* out = line_feeds;
    unsigned stray_bits = 0;
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    unsigned carry = 0;  // the last byte of the sixteen before was a carriage return
    for (; i + 16 <= to; i += 16) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, lf)));
        unsigned returns = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, cr)));
        // A carriage return must have a line feed in the next byte.
        stray_bits |= (carry & ~feeds) | ((returns & ~(feeds >> 1)) & 0x7fff);
        carry = returns >> 15;
        // Two places are stored whatever the count, with no branch on it:
        // lines are mostly longer than eight bytes.
        out[0] = i + static_cast<std::size_t>(__builtin_ctz(feeds | 0x10000));
        unsigned rest = feeds & (feeds - 1);
        out[1] = i + static_cast<std::size_t>(__builtin_ctz(rest | 0x10000));
        out += static_cast<std::size_t>(feeds != 0) + static_cast<std::size_t>(rest != 0);
        for (rest &= rest - 1; rest != 0; rest &= rest - 1)
            *out++ = i + static_cast<std::size_t>(__builtin_ctz(rest));
    }
    if (carry && i < to && base[i] != '\n') stray_bits = 1;
#endif
    for (; i < to; ++i) {
        if (base[i] == '\n') *out++ = i;
        if (base[i] == '\r' && i + 1 < to && base[i + 1] != '\n') stray_bits = 1;
    }
    stray = stray_bits != 0;
    return static_cast<std::size_t>(out - line_feeds);
}
}  // namespace

line_reader::line_reader(file_handle file, std::string_view name, std::size_t block)
    : file_(std::move(file)), name_(name),
      capacity_((block + 2 * page_alignment - 1) / page_alignment * page_alignment),
      buf_(make_aligned_buffer(capacity_)) {}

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
    feed_count_ = 0;  // every one of them has been taken: the data moves
    next_feed_ = 0;
    scanned_ = false;
    whole_end_ = 0;
    // The unread part (the start of a line) goes where the next read lands
    // at the place in the buffer that its file position has in a page.
    std::size_t left = end_ - begin_;
    std::size_t at = left + to_same_place(left, static_cast<std::size_t>(file_pos_));
    if (capacity_ - std::min(at, capacity_) < page_alignment) {
        // One line fills the buffer: make room for the rest of it.
        std::size_t bigger_capacity = capacity_ * 2;
        aligned_buffer bigger = make_aligned_buffer(bigger_capacity);
        std::memcpy(bigger.get() + at - left, buf_.get() + begin_, left);
        buf_ = std::move(bigger);
        capacity_ = bigger_capacity;
    } else if (begin_ != at - left) {
        std::memmove(buf_.get() + at - left, buf_.get() + begin_, left);
    }
    begin_ = at - left;
    end_ = at;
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
    file_pos_ += static_cast<std::uint64_t>(got);
    const void* z = ctrl_z_ends_ ? std::memchr(buf_.get() + end_, ctrl_z, static_cast<std::size_t>(got)) : nullptr;
    if (z) {
        got = static_cast<const char*>(z) - (buf_.get() + end_);
        at_end_ = true;
    }
    end_ += static_cast<std::size_t>(got);
    const void* last = end_ > begin_ ? memrchr(buf_.get() + begin_, '\n', end_ - begin_) : nullptr;
    whole_end_ = last ? static_cast<std::size_t>(static_cast<const char*>(last) - buf_.get()) + 1 : 0;
}

// The line feeds of the buffer are looked for when next() first needs
// them, not when the block is read: a caller that takes whole blocks never
// pays for them.
void line_reader::scan_lines() {
    if (feeds_room_ < end_ - begin_ + 2) {
        feeds_room_ = capacity_ + 2;
        line_feeds_.reset(new std::size_t[feeds_room_]);  // left untouched until used
    }
    feed_count_ = scan_block(buf_.get(), begin_, end_, line_feeds_.get(), stray_cr_);
    next_feed_ = 0;
    scanned_ = true;
}

const list_line* line_reader::next_line() {
    for (;;) {
        char* base = buf_.get();
        const std::size_t start = begin_;
        const bool lf = next_feed_ < feed_count_;
        if (!lf && !scanned_ && begin_ < end_) {
            scan_lines();
            continue;
        }
        // The line runs to its line feed, or to the end of what is read.
        const std::size_t feed = lf ? line_feeds_[next_feed_] : end_;
        // Its first carriage return, if any: a run of carriage returns
        // before a line feed is dropped; one that something else follows
        // ends the line (lines of the old Macintosh end so).
        std::size_t cr;
        if (lf && !stray_cr_) cr = feed > start && base[feed - 1] == '\r' ? feed - 1 : feed;
        else cr = next_carriage_return(start);
        if (cr < feed) {
            std::size_t after = cr + 1;
            while (after < end_ && base[after] == '\r') ++after;
            if (after == end_ && !at_end_) {
                refill();  // what follows the run is not read yet
                continue;
            }
            if (after == end_ || base[after] != '\n') {
                // Carriage returns alone at the very end store nothing.
                if (after == end_ && cr == start) {
                    begin_ = end_;
                    return nullptr;
                }
                begin_ = cr + 1;
                line_.raw = std::string_view(base + start, begin_ - start);
                line_.text = std::string_view(base + start, cr - start);
                line_.canonical = false;
                return &line_;
            }
            // The run ends at this line's line feed.
        }
        std::size_t stop;
        if (lf) {
            stop = feed;
            ++next_feed_;
            begin_ = stop + 1;
        } else if (!at_end_) {
            refill();
            continue;
        } else if (begin_ < end_) {
            stop = end_;  // a last line without a line end
            begin_ = end_;
        } else {
            return nullptr;
        }
        const std::size_t text_end = std::min(cr, stop);
        line_.raw = std::string_view(base + start, begin_ - start);
        line_.text = std::string_view(base + start, text_end - start);
        line_.canonical = lf && cr + 1 == stop;
        return &line_;
    }
}

}  // namespace dsk
