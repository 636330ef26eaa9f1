#include "teledisk_pack.h"

#include <array>
#include <cstdint>
#include <vector>

namespace dsktest {

namespace {

// The LZSS stream over a 4096-byte window, literals and match lengths in
// an adaptive Huffman code, match positions by a fixed code of their upper
// six bits (the published LZSS-Huffman algorithm with TeleDisk's figures).
class lzss_huffman_writer {
public:
    lzss_huffman_writer() { start_tree(); }

    std::string pack(const std::string& in) {
        // Candidate earlier positions of each three-byte string, nearest last.
        std::vector<std::vector<std::size_t>> chains(1 << 16);
        auto key = [&](std::size_t i) {
            return (static_cast<unsigned char>(in[i]) << 8 ^ static_cast<unsigned char>(in[i + 1]) << 4 ^
                    static_cast<unsigned char>(in[i + 2])) & 0xFFFF;
        };
        std::size_t i = 0;
        while (i < in.size()) {
            std::size_t best = 0, best_from = 0;
            if (i + threshold < in.size()) {
                const auto& chain = chains[key(i)];
                int looked = 0;
                for (auto it = chain.rbegin(); it != chain.rend() && looked < 64; ++it, ++looked) {
                    const std::size_t from = *it;
                    if (i - from > window - longest) break;
                    std::size_t n = 0;
                    while (n < longest && i + n < in.size() && in[from + n] == in[i + n]) ++n;
                    if (n > best) best = n, best_from = from;
                }
            }
            const std::size_t step = best > threshold ? best : 1;
            if (best > threshold) {
                encode_char(static_cast<unsigned>(255 - threshold + best));
                encode_position(static_cast<unsigned>(i - best_from - 1));
            } else {
                encode_char(static_cast<unsigned char>(in[i]));
            }
            for (std::size_t k = 0; k < step; ++k, ++i)
                if (i + threshold < in.size()) chains[key(i)].push_back(i);
        }
        if (bits_ > 0) out_ += static_cast<char>(pending_ << (8 - bits_));
        return out_;
    }

private:
    static constexpr unsigned window = 4096, longest = 60, threshold = 2;
    static constexpr unsigned chars = 256 - threshold + longest;
    static constexpr unsigned table = chars * 2 - 1;
    static constexpr unsigned root = table - 1;
    static constexpr unsigned most_frequent = 0x8000;

    void put_bit(unsigned b) {
        pending_ = (pending_ << 1) | b;
        if (++bits_ == 8) {
            out_ += static_cast<char>(pending_);
            pending_ = 0;
            bits_ = 0;
        }
    }
    void put_bits(unsigned value, unsigned n) {
        for (unsigned i = n; i > 0; --i) put_bit((value >> (i - 1)) & 1);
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

    void update(unsigned c) {
        if (freq_[root] == most_frequent) rebuild();
        c = parent_[c + table];
        do {
            const unsigned k = ++freq_[c];
            unsigned l = c + 1;
            if (k > freq_[l]) {
                while (k > freq_[++l]) {
                }
                --l;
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

    // The bits that lead from the root to the leaf: each node's parity on
    // the way up from the leaf, sent root first.
    void encode_char(unsigned c) {
        std::vector<unsigned> bits;
        for (unsigned k = parent_[c + table]; k != root; k = parent_[k]) bits.push_back(k & 1);
        for (auto it = bits.rbegin(); it != bits.rend(); ++it) put_bit(*it);
        update(c);
    }

    void encode_position(unsigned position) {
        static constexpr unsigned counts[] = {1, 3, 8, 12, 24, 16};
        const unsigned upper = position >> 6;
        unsigned first_code = 0, prefix = 0;
        for (unsigned n = 0; n < 6; ++n) {
            const unsigned len = 3 + n, span = 256u >> len;
            if (upper < first_code + counts[n]) {
                const unsigned code_byte = prefix + (upper - first_code) * span;
                put_bits(code_byte >> (8 - len), len);
                break;
            }
            prefix += counts[n] * span;
            first_code += counts[n];
        }
        put_bits(position & 0x3F, 6);
    }

    std::array<unsigned, table + 1> freq_{};
    std::array<unsigned, table + chars> parent_{};
    std::array<unsigned, table> son_{};
    std::string out_;
    unsigned pending_ = 0, bits_ = 0;
};

// The LZW stream of TeleDisk 1.x: blocks of up to 4096 codes of 12 bits,
// low bit first, each block after a 16-bit count of its bits divided by
// four and starting with a table of the 256 single bytes; the table grows
// by one string a code up to 4096 entries, then stays as it is.
class lzw_writer {
public:
    std::string pack(const std::string& in) {
        std::size_t i = 0;
        while (i < in.size()) {
            // One block: the longest known string at each step.
            std::vector<std::uint16_t> codes;
            std::vector<std::uint16_t> next(table_size * 256, 0);  // (code, byte) -> code, 0 for none
            unsigned defined = 256;
            while (i < in.size() && codes.size() < block_codes) {
                unsigned code = static_cast<unsigned char>(in[i++]);
                while (i < in.size()) {
                    const unsigned longer = next[code * 256 + static_cast<unsigned char>(in[i])];
                    if (longer == 0) break;
                    code = longer;
                    ++i;
                }
                codes.push_back(static_cast<std::uint16_t>(code));
                if (i < in.size() && defined < table_size)
                    next[code * 256 + static_cast<unsigned char>(in[i])] = static_cast<std::uint16_t>(defined++);
            }
            put_bits(static_cast<unsigned>(codes.size() * code_bits / 4), 16);
            for (std::uint16_t c : codes) put_bits(c, code_bits);
        }
        if (bits_ > 0) out_ += static_cast<char>(pending_);
        return out_;
    }

private:
    static constexpr unsigned code_bits = 12, table_size = 1u << code_bits;
    static constexpr std::size_t block_codes = 4096;

    void put_bits(unsigned v, unsigned n) {
        for (unsigned k = 0; k < n; ++k) {
            pending_ |= ((v >> k) & 1) << bits_;
            if (++bits_ == 8) {
                out_ += static_cast<char>(pending_);
                pending_ = bits_ = 0;
            }
        }
    }

    std::string out_;
    unsigned pending_ = 0, bits_ = 0;
};

// TeleDisk's check: CRC-16 with the polynomial A097h, starting from 0.
std::uint16_t teledisk_check(const std::string& bytes) {
    std::uint16_t crc = 0;
    for (unsigned char c : bytes) {
        crc ^= static_cast<std::uint16_t>(c << 8);
        for (int i = 0; i < 8; ++i) crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0xA097 : crc << 1);
    }
    return crc;
}

}  // namespace

std::string pack_teledisk(const std::string& normal, teledisk_method method) {
    if (normal.size() < 12 || normal.compare(0, 2, "TD") != 0) return {};
    std::string header = "td" + normal.substr(2, 8);
    // Versions 1.x packed with LZW, 2.0 on with LZSS-Huffman.
    if (method == teledisk_method::lzw) header[4] = 10;
    else if (static_cast<unsigned char>(header[4]) < 20) return {};
    const std::uint16_t check = teledisk_check(header);
    header += static_cast<char>(check & 0xFF);
    header += static_cast<char>(check >> 8);
    const std::string body = normal.substr(12);
    return header + (method == teledisk_method::lzw ? lzw_writer().pack(body) : lzss_huffman_writer().pack(body));
}

std::string mark_first_sector_crc_error(const std::string& normal) {
    if (normal.size() < 12 || normal.compare(0, 2, "TD") != 0) return "";
    std::size_t at = 12;
    if (static_cast<unsigned char>(normal[7]) & 0x80) {
        if (normal.size() < at + 10) return "";
        at += 10 + (static_cast<unsigned char>(normal[at + 2]) | static_cast<unsigned char>(normal[at + 3]) << 8);
    }
    // The first track's header (count, cylinder, head, check), then the
    // first sector's: cylinder, head, number, size code, flags, check.
    const std::size_t flags = at + 4 + 4;
    if (normal.size() <= flags || normal[at] == '\0' || static_cast<unsigned char>(normal[at]) == 0xFF) return "";
    std::string patched = normal;
    patched[flags] = static_cast<char>(patched[flags] | 0x02);
    return patched;
}

}  // namespace dsktest
