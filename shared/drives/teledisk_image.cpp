// TeleDisk files: a 12-byte header ("TD", or "td" when the rest of the file
// is packed: with LZW by versions 1.x, with LZSS-Huffman from version 2.0
// on), an optional comment block,
// then one record a track: sector count (FFh ends the disk), cylinder,
// head, check byte; and for each sector a header (cylinder, head, number,
// size code, flags, check byte) followed, unless the flags say the sector
// has no data, by a data block: its length, an encoding byte (0 raw, 1
// repeated two-byte patterns, 2 runs and literals) and the encoded bytes.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "drives/floppy_containers.h"
#include "drives/floppy_tracks.h"
#include "drives/image_source.h"

namespace dsk {

namespace {

constexpr std::size_t header_bytes = 12;
constexpr unsigned largest_size_code = 6;  // 8192-byte sectors

// A packed stream of a "td" file, unpacked as far as the reader asks.
class packed_stream {
public:
    virtual ~packed_stream() = default;
    // Unpacks the stream into `out` until it holds at least `want` bytes
    // or the stream ends; false when it would hold more than `limit` bytes.
    virtual bool unpack(std::vector<std::uint8_t>& out, std::size_t want, std::size_t limit) = 0;
};

// The LZSS-Huffman compression of "td" files from version 2.0 on: an LZSS
// stream over a 4096-byte window whose literals and match lengths are
// coded by an adaptive Huffman tree and whose match positions by a fixed
// table for the upper six bits.
class lzss_huffman_reader : public packed_stream {
public:
    lzss_huffman_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
        start_tree();
        text_.fill(' ');
    }

    bool unpack(std::vector<std::uint8_t>& out, std::size_t want, std::size_t limit) override {
        while (out.size() < want && !ended_) {
            int c = decode_char();
            if (c < 0) break;
            if (c < 256) {
                if (out.size() >= limit) return false;
                out.push_back(static_cast<std::uint8_t>(c));
                text_[r_++ & (window - 1)] = static_cast<std::uint8_t>(c);
                continue;
            }
            int position = decode_position();
            if (position < 0) break;
            const unsigned from = (r_ - static_cast<unsigned>(position) - 1) & (window - 1);
            const unsigned length = static_cast<unsigned>(c) - 255 + threshold;
            if (length > limit - out.size()) return false;
            for (unsigned k = 0; k < length; ++k) {
                const std::uint8_t b = text_[(from + k) & (window - 1)];
                out.push_back(b);
                text_[r_++ & (window - 1)] = b;
            }
        }
        if (out.size() < want) ended_ = true;
        return true;
    }

private:
    static constexpr unsigned window = 4096, longest = 60, threshold = 2;
    static constexpr unsigned chars = 256 - threshold + longest;  // literals and match lengths
    static constexpr unsigned table = chars * 2 - 1;              // nodes of the tree
    static constexpr unsigned root = table - 1;
    static constexpr unsigned most_frequent = 0x8000;

    // The next bit, or -1 at the end of the stream.
    int bit() {
        if (bits_left_ == 0) {
            if (at_ == size_) return -1;
            byte_ = data_[at_++];
            bits_left_ = 8;
        }
        --bits_left_;
        return (byte_ >> bits_left_) & 1;
    }
    int bits(unsigned n) {
        int v = 0;
        for (unsigned i = 0; i < n; ++i) {
            int b = bit();
            if (b < 0) return -1;
            v = (v << 1) | b;
        }
        return v;
    }

    void start_tree() {
        for (unsigned i = 0; i < chars; ++i) {
            freq_[i] = 1;
            son_[i] = i + table;
            parent_[i + table] = i;
        }
        for (unsigned i = 0, j = chars; j <= root; i += 2, ++j) {
            freq_[j] = freq_[i] + freq_[i + 1];
            son_[j] = i;
            parent_[i] = parent_[i + 1] = j;
        }
        freq_[table] = 0xFFFF;
        parent_[root] = 0;
    }

    // Halves the counts and builds the tree anew when they grow too large.
    void rebuild() {
        unsigned j = 0;
        for (unsigned i = 0; i < table; ++i)
            if (son_[i] >= table) {
                freq_[j] = (freq_[i] + 1) / 2;
                son_[j] = son_[i];
                ++j;
            }
        for (unsigned i = 0, n = chars; n < table; i += 2, ++n) {
            const unsigned f = freq_[i] + freq_[i + 1];
            unsigned k = n;
            while (k > 0 && f < freq_[k - 1]) --k;
            for (unsigned m = n; m > k; --m) {
                freq_[m] = freq_[m - 1];
                son_[m] = son_[m - 1];
            }
            freq_[k] = f;
            son_[k] = i;
        }
        for (unsigned i = 0; i < table; ++i) {
            const unsigned k = son_[i];
            parent_[k] = i;
            if (k < table) parent_[k + 1] = i;
        }
    }

    // The counts rise along the table (the sentinel at its end is the
    // largest): the last place from `from` on whose count is below k, found
    // in steps that double, then by halving the last step, since a node
    // mostly moves only a little way.
    unsigned last_below(unsigned from, unsigned k) const {
        unsigned below = from, step = 1, above = from + 1;
        while (freq_[above] < k) {
            below = above;
            step *= 2;
            above = std::min(below + step, table);
        }
        return static_cast<unsigned>(
            std::lower_bound(freq_.begin() + below + 1, freq_.begin() + above, k) - freq_.begin() - 1);
    }

    void update(unsigned c) {
        if (freq_[root] == most_frequent) rebuild();
        c = parent_[c + table];
        do {
            const unsigned k = ++freq_[c];
            if (k > freq_[c + 1]) {
                const unsigned l = last_below(c + 1, k);
                freq_[c] = freq_[l];
                freq_[l] = k;
                const unsigned i = son_[c];
                parent_[i] = l;
                if (i < table) parent_[i + 1] = l;
                const unsigned j = son_[l];
                son_[l] = i;
                parent_[j] = c;
                if (j < table) parent_[j + 1] = c;
                son_[c] = j;
                c = l;
            }
        } while ((c = parent_[c]) != 0);
    }

    int decode_char() {
        unsigned c = son_[root];
        while (c < table) {
            int b = bit();
            if (b < 0) return -1;
            c = son_[c + static_cast<unsigned>(b)];
        }
        c -= table;
        update(c);
        return static_cast<int>(c);
    }

    // The upper six bits of a position are coded in 3 to 8 bits (shorter
    // for nearer matches), the lower six follow as they are.
    int decode_position() {
        int first = bits(8);
        if (first < 0) return -1;
        unsigned code = 0, length = 3;
        position_code(static_cast<unsigned>(first), code, length);
        int more = bits(length - 2);
        if (more < 0) return -1;
        const unsigned low = ((static_cast<unsigned>(first) << (length - 2)) | static_cast<unsigned>(more)) & 0x3F;
        return static_cast<int>((code << 6) | low);
    }

    // The upper bits whose code the byte begins with, and the code's length:
    // 1 code of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7 and 16 of 8.
    static void position_code(unsigned byte, unsigned& code, unsigned& length) {
        static constexpr unsigned counts[] = {1, 3, 8, 12, 24, 16};
        unsigned first_code = 0, prefix = 0;  // prefix: the byte value where the codes of a length begin
        for (unsigned n = 0; n < 6; ++n) {
            const unsigned len = 3 + n, span = 256u >> len;  // byte values a code of this length covers
            if (byte < prefix + counts[n] * span) {
                code = first_code + (byte - prefix) / span;
                length = len;
                return;
            }
            prefix += counts[n] * span;
            first_code += counts[n];
        }
        code = 63, length = 8;  // not reached: the codes cover every byte
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    unsigned byte_ = 0, bits_left_ = 0;
    unsigned r_ = window - longest;  // where the next byte goes in the window
    bool ended_ = false;
    std::array<unsigned, table + 1> freq_{};
    std::array<unsigned, table + chars> parent_{};
    std::array<unsigned, table> son_{};
    std::array<std::uint8_t, window> text_{};
};

// The LZW compression of "td" files of versions 1.x: blocks of at most
// 4096 codes of 12 bits (their bits taken from the low bit of each byte
// up), each block after a 16-bit count of its bits divided by four, and
// each starting with a table of the 256 single bytes.  Codes 256 to 4095
// name the strings met so far in the block, each one an earlier string and
// one more byte; once the table is full it stays as it is.
class lzw_reader : public packed_stream {
public:
    lzw_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool unpack(std::vector<std::uint8_t>& out, std::size_t want, std::size_t limit) override {
        while (out.size() < want && !ended_) {
            if (block_bits_left_ == 0) {
                const std::int64_t count = bits(16);
                if (count < 0) break;
                block_bits_left_ = static_cast<std::uint64_t>(count) * 4;
                next_code_ = first_code;
                previous_ = none;
                continue;
            }
            const std::int64_t read = bits(code_bits);
            if (read < 0) break;
            block_bits_left_ -= std::min<std::uint64_t>(block_bits_left_, code_bits);
            const unsigned code = static_cast<unsigned>(read);
            // The string of the code, written backwards from its last byte.
            unsigned length = 0;
            unsigned first;
            if (code < next_code_) {
                first = spell(code, length);
            } else if (code == next_code_ && previous_ != none && next_code_ < table_size) {
                // The string being defined: the previous one and its own first byte.
                first = spell(previous_, length);
                std::memmove(text_.data() + table_size - length - 1, text_.data() + table_size - length, length);
                text_[table_size - 1] = static_cast<std::uint8_t>(first);
                ++length;
            } else {
                break;  // damaged: no such code yet
            }
            if (previous_ != none && next_code_ < table_size) {
                prefix_[next_code_] = static_cast<std::uint16_t>(previous_);
                last_byte_[next_code_] = static_cast<std::uint8_t>(first);
                ++next_code_;
            }
            previous_ = code;
            if (length > limit - std::min(limit, out.size())) return false;
            out.insert(out.end(), text_.end() - length, text_.end());
        }
        if (out.size() < want) ended_ = true;
        return true;
    }

private:
    static constexpr unsigned code_bits = 12, table_size = 1u << code_bits, first_code = 256;
    static constexpr unsigned none = table_size;

    // The next n bits, the first of them lowest; -1 at the end of the stream.
    std::int64_t bits(unsigned n) {
        std::int64_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            if (bits_left_ == 0) {
                if (at_ == size_) return -1;
                byte_ = data_[at_++];
                bits_left_ = 8;
            }
            v |= static_cast<std::int64_t>(byte_ & 1) << i;
            byte_ >>= 1;
            --bits_left_;
        }
        return v;
    }

    // Writes the string of a known code at the end of text_ and gives its
    // first byte; `length` is set to its length.
    unsigned spell(unsigned code, unsigned& length) {
        std::size_t at = table_size;
        while (code >= first_code) {
            text_[--at] = last_byte_[code];
            code = prefix_[code];
        }
        text_[--at] = static_cast<std::uint8_t>(code);
        length = static_cast<unsigned>(table_size - at);
        return code;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    unsigned byte_ = 0, bits_left_ = 0;
    std::uint64_t block_bits_left_ = 0;
    unsigned next_code_ = first_code, previous_ = none;
    bool ended_ = false;
    std::array<std::uint16_t, table_size> prefix_{};
    std::array<std::uint8_t, table_size> last_byte_{};
    std::array<std::uint8_t, table_size> text_{};  // a string being written out, at its end
};

// The bytes after the header: the file's own, or (in a packed file) the
// ones unpacked so far, the stream unpacked further only as far as the
// reader asks, so that a file found damaged is unpacked no further.
class byte_reader {
public:
    byte_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    byte_reader(packed_stream& packed, std::size_t limit) : packed_(&packed), limit_(limit) {}

    // The next n bytes, valid until the next take; nothing when the bytes
    // end first or a packed stream unpacks to more than the limit.
    const std::uint8_t* take(std::size_t n) {
        if (packed_) {
            const std::size_t want = n > limit_ - at_ ? limit_ + 1 : at_ + n;
            if (!packed_->unpack(unpacked_, want, limit_)) {
                too_large_ = true;
                return nullptr;
            }
            data_ = unpacked_.data();
            size_ = unpacked_.size();
        }
        if (n > size_ - at_) return nullptr;
        const std::uint8_t* p = data_ + at_;
        at_ += n;
        return p;
    }

    // Whether a packed stream held more than the limit.
    bool too_large() const { return too_large_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t at_ = 0;
    packed_stream* packed_ = nullptr;
    std::size_t limit_ = 0;
    std::vector<std::uint8_t> unpacked_;
    bool too_large_ = false;
};

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Decodes a sector's data block into `out` (the sector's size); false when
// it is damaged or gives more bytes than the sector holds.
bool decode_sector(const std::uint8_t* block, std::size_t length, std::vector<std::uint8_t>& out) {
    std::fill(out.begin(), out.end(), 0);
    if (length == 0) return false;
    const std::uint8_t method = block[0];
    byte_reader in(block + 1, length - 1);
    std::size_t at = 0;
    auto put = [&](const std::uint8_t* p, std::size_t n) {
        if (n > out.size() - at) return false;
        std::memcpy(out.data() + at, p, n);
        at += n;
        return true;
    };
    // A pattern of n bytes, `times` times over.
    auto repeat = [&](const std::uint8_t* p, std::size_t n, std::size_t times) {
        if (times > (out.size() - at) / n) return false;
        if (times == 0) return true;
        // The pattern once, then what is written so far copied after itself.
        std::uint8_t* q = out.data() + at;
        const std::size_t total = n * times;
        std::memcpy(q, p, n);
        for (std::size_t done = n; done < total; done *= 2) std::memcpy(q + done, q, std::min(done, total - done));
        at += total;
        return true;
    };
    switch (method) {
        case 0: {
            const std::uint8_t* p = in.take(length - 1);
            return put(p, length - 1);
        }
        case 1:  // count (16 bits), then a two-byte pattern repeated count times
            while (at < out.size()) {
                const std::uint8_t* p = in.take(4);
                if (!p) break;
                if (!repeat(p + 2, 2, le16(p))) return false;
            }
            return true;
        case 2:  // 0, count, count literal bytes; or k, count, a 2k-byte pattern repeated count times
            while (at < out.size()) {
                const std::uint8_t* h = in.take(2);
                if (!h) break;
                if (h[0] == 0) {
                    const std::uint8_t* p = in.take(h[1]);
                    if (!p || !put(p, h[1])) return false;
                    continue;
                }
                const std::size_t pattern = 2u * h[0];
                const std::uint8_t* p = in.take(pattern);
                if (!p) return false;
                if (!repeat(p, pattern, h[1])) return false;
            }
            return true;
        default:
            return false;
    }
}

// Sector flags: 02h the data was read with a CRC error, 10h the sector was
// not allocated (left out on purpose), 20h no data field was found.
constexpr unsigned data_error = 0x02, not_allocated = 0x10, no_data = 0x20;

bool read_tracks(byte_reader& in, floppy_tracks& tracks, bool& unreadable) {
    std::vector<std::uint8_t> sector;
    while (true) {
        const std::uint8_t* count_byte = in.take(1);
        if (!count_byte) return true;  // a file without its end mark: what it holds counts
        const unsigned count = *count_byte;
        if (count == 0xFF) return true;
        const std::uint8_t* t = in.take(3);
        if (!t) return false;
        const unsigned cylinder = t[0], head = t[1] & 0x7F;  // bit 7: single density
        for (unsigned i = 0; i < count; ++i) {
            const std::uint8_t* s = in.take(6);
            if (!s) return false;
            const unsigned number = s[2], size_code = s[3], flags = s[4];
            if (flags & (data_error | no_data)) unreadable = true;
            // Not allocated, or no data field: no data block.
            if (flags & (not_allocated | no_data)) {
                if (size_code <= largest_size_code &&
                    !tracks.add_filled(cylinder, head, number, std::size_t{128} << size_code, 0))
                    return false;
                continue;
            }
            const std::uint8_t* l = in.take(2);
            if (!l) return false;
            const std::size_t length = le16(l);
            const std::uint8_t* block = in.take(length);
            if (!block || size_code > largest_size_code) return false;
            sector.resize(std::size_t{128} << size_code);
            if (!decode_sector(block, length, sector)) return false;
            if (!tracks.add_bytes(cylinder, head, number, sector.data(), sector.size())) return false;
        }
    }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> unpack_teledisk(const std::uint8_t* data, std::size_t size,
                                                         std::size_t limit, bool* unreadable) {
    if (size < header_bytes) return std::nullopt;
    const bool packed = std::memcmp(data, "td", 2) == 0;
    if (!packed && std::memcmp(data, "TD", 2) != 0) return std::nullopt;
    const bool has_comment = data[7] & 0x80;

    const std::uint8_t* body = data + header_bytes;
    const std::size_t body_size = size - header_bytes;
    // Packed, the sectors with their headers: a little more than the image.
    constexpr std::uint8_t first_lzss_version = 20;
    std::unique_ptr<packed_stream> packed_body;
    if (packed && data[4] < first_lzss_version) packed_body = std::make_unique<lzw_reader>(body, body_size);
    else if (packed) packed_body = std::make_unique<lzss_huffman_reader>(body, body_size);
    byte_reader in = packed ? byte_reader(*packed_body, limit + limit / 8) : byte_reader(body, body_size);
    if (has_comment) {
        const std::uint8_t* c = in.take(10);  // check, length, date and time
        if (!c || !in.take(le16(c + 2))) return std::nullopt;
    }
    floppy_tracks tracks(limit);
    bool any_unreadable = false;
    if (!read_tracks(in, tracks, any_unreadable) || in.too_large()) return std::nullopt;
    if (unreadable) *unreadable = any_unreadable;
    return tracks.take_image();
}

bool is_teledisk(const std::uint8_t* head, std::size_t n, std::uint64_t) {
    return n >= header_bytes && (std::memcmp(head, "TD", 2) == 0 || std::memcmp(head, "td", 2) == 0);
}

}  // namespace dsk
