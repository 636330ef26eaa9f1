#include "catalogue/content_checksum.h"

#include <algorithm>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Four running sums of eight-byte words (the words at each place of a
// 32-byte step), and four sums of those sums, which weigh each word by how
// far from the end it stands, so that moved bytes change the value.
void content_checksum::add_steps(const char* data, std::size_t steps) {
#if defined(__SSE2__)
    __m128i s01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum_));
    __m128i s23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum_ + 2));
    __m128i w01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weighted_));
    __m128i w23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weighted_ + 2));
    for (std::size_t i = 0; i < steps; ++i, data += step) {
        s01 = _mm_add_epi64(s01, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data)));
        s23 = _mm_add_epi64(s23, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16)));
        w01 = _mm_add_epi64(w01, s01);
        w23 = _mm_add_epi64(w23, s23);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum_), s01);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum_ + 2), s23);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(weighted_), w01);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(weighted_ + 2), w23);
#else
    for (std::size_t i = 0; i < steps; ++i, data += step) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, data + 8 * lane, 8);  // little-endian, as on x86
            sum_[lane] += word;
            weighted_[lane] += sum_[lane];
        }
    }
#endif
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
    for (std::uint64_t v : last.sum_) h = mix(h ^ v) + v;
    for (std::uint64_t v : last.weighted_) h = mix(h ^ v) + v;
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
