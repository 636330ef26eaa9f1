#include "catalogue/content_checksum.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/file_layer.h"

namespace dsk {

namespace {

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

}  // namespace

// Two running sums of eight-byte words, and two sums of those sums (which
// weigh each word by how far from the end it stands, so that moved bytes
// change the value).
void content_checksum::add_steps(const char* data, std::size_t steps) {
    std::uint64_t s0 = sum_[0], s1 = sum_[1], w0 = weighted_[0], w1 = weighted_[1];
    for (std::size_t i = 0; i < steps; ++i, data += step) {
        std::uint64_t a, b;
        std::memcpy(&a, data, 8);
        std::memcpy(&b, data + 8, 8);
        s0 += a;
        s1 += b;
        w0 += s0;
        w1 += s1;
    }
    sum_[0] = s0, sum_[1] = s1, weighted_[0] = w0, weighted_[1] = w1;
}

void content_checksum::add(const char* data, std::size_t n) {
    length_ += n;
    if (pending_size_ > 0) {
        std::size_t part = std::min(n, step - pending_size_);
        std::memcpy(pending_ + pending_size_, data, part);
        pending_size_ += part;
        data += part;
        n -= part;
        if (pending_size_ < step) return;
        add_steps(pending_, 1);
        pending_size_ = 0;
    }
    add_steps(data, n / step);
    data += n / step * step;
    n %= step;
    std::memcpy(pending_, data, n);
    pending_size_ = n;
}

std::uint64_t content_checksum::value() const {
    content_checksum last = *this;
    if (last.pending_size_ > 0) {
        std::memset(last.pending_ + last.pending_size_, 0, step - last.pending_size_);
        last.add_steps(last.pending_, 1);
    }
    std::uint64_t h = mix(length_ ^ 0x6473'6b63'6174'616cull);
    for (std::uint64_t v : {last.sum_[0], last.sum_[1], last.weighted_[0], last.weighted_[1]}) h = mix(h ^ v) + v;
    return h;
}

std::optional<file_checksum> checksum_of_file(const std::string& path) {
    auto opened = open_for_reading(path);
    if (!opened) return std::nullopt;
    file_handle file = std::move(*opened);
    content_checksum sum;
    static constexpr std::size_t block = 256 * 1024;
    std::unique_ptr<char[]> buf(new char[block]);
    for (;;) {
        long got = file.read(buf.get(), block);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        sum.add(buf.get(), static_cast<std::size_t>(got));
    }
    return file_checksum{sum.length(), sum.value()};
}

}  // namespace dsk
