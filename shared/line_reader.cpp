#include "line_reader.h"

#include <cstdint>
#include <cstring>

#include "console.h"
#include "list_writer.h"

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

// True when some carriage return in [p, p + n) is not directly followed by
// a line feed; p[n] must be readable.  Sixteen bytes at a time: for a list
// that is only CR LF line ends, one pass per block is cheaper than looking
// for carriage returns line by line.
bool has_stray_carriage_return(const char* p, std::size_t n) {
    typedef char bytes16 __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        bytes16 stray = {};
        for (std::size_t j = i; j < i + 64; j += 16) {
            bytes16 here, next;
            std::memcpy(&here, p + j, sizeof here);
            std::memcpy(&next, p + j + 1, sizeof next);
            stray |= (here == '\r') & (next != '\n');
        }
        std::uint64_t halves[2];
        std::memcpy(halves, &stray, sizeof halves);
        if (halves[0] | halves[1]) return true;
    }
    for (; i < n; ++i)
        if (p[i] == '\r' && p[i + 1] != '\n') return true;
    return false;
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
    if (got < 0) fatal("ERROR reading " + name_);
    if (got == 0) {
        at_end_ = true;
        return;
    }
    if (const void* z = std::memchr(buf_.get() + end_, ctrl_z, static_cast<std::size_t>(got))) {
        got = static_cast<const char*>(z) - (buf_.get() + end_);
        at_end_ = true;
    }
    end_ += static_cast<std::size_t>(got);
    // A carriage return in the last byte belongs to a line that is not
    // complete yet; it is looked at again after the next refill.
    stray_cr_ = end_ > 1 && has_stray_carriage_return(buf_.get(), end_ - 1);
}

const list_line* line_reader::next_line() {
    for (;;) {
        char* base = buf_.get();
        const void* lf = begin_ < end_ ? std::memchr(base + begin_, '\n', end_ - begin_) : nullptr;
        std::size_t start = begin_, stop;
        if (lf) {
            stop = static_cast<std::size_t>(static_cast<const char*>(lf) - base);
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
