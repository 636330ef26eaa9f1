// The signatures are those the formats define; where a format has none
// that is certain (lzma's properties, an old tar's header checksum), the
// test is the loosest one that libarchive's reader of it makes.
#include "drives/packed_signatures.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace dsk {

namespace {

// The first bytes of the file, as many as it has up to `n`.
std::vector<unsigned char> start_of(image_source& file, std::size_t n) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), n)));
    if (!bytes.empty() && !file.read(0, bytes.data(), bytes.size())) bytes.clear();
    return bytes;
}

bool starts_with(const std::vector<unsigned char>& b, const char* magic, std::size_t n, std::size_t at = 0) {
    return b.size() >= at + n && std::memcmp(b.data() + at, magic, n) == 0;
}

std::uint32_t le32(const unsigned char* p) {
    return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

bool compressed_start(const std::vector<unsigned char>& b) {
    if (starts_with(b, "\x1f\x8b", 2) || starts_with(b, "BZh", 3) || starts_with(b, "\xfd" "7zXZ\0", 6) ||
        starts_with(b, "LZIP", 4) || starts_with(b, "\x28\xb5\x2f\xfd", 4))
        return true;
    // A zstd skippable frame (magic 0x184D2A50 to 0x184D2A5F).
    if (b.size() >= 4 && (b[0] & 0xf0) == 0x50 && b[1] == 0x2a && b[2] == 0x4d && b[3] == 0x18) return true;
    // lzma (the "alone" format) has no signature: a properties byte of at
    // most 224 and a dictionary of a power of two from 4 KiB to 1 GiB, or a
    // whole number of MiB from 3 to 63, in 14 bytes or more.
    if (b.size() >= 14 && b[0] <= 224) {
        std::uint32_t dictionary = le32(&b[1]);
        bool power = (dictionary & (dictionary - 1)) == 0 && dictionary >= (1u << 12) && dictionary <= (1u << 30);
        bool mebibytes = dictionary % (1u << 20) == 0 && dictionary >= (3u << 20) && dictionary <= (63u << 20);
        if (power || mebibytes) return true;
    }
    return false;
}

// A tar header: its checksum field (octal, after any spaces) equals the
// sum of its bytes, the field counted as spaces, unsigned or signed.  A
// block of zeros is an empty archive, which holds no disk.
bool tar_header(const std::vector<unsigned char>& b) {
    if (b.size() < 512) return false;
    if (starts_with(b, "ustar", 5, 257)) return true;
    std::size_t at = 148;
    while (at < 156 && (b[at] == ' ' || b[at] == '\t')) ++at;
    long stored = 0;
    bool digits = false;
    for (; at < 156 && b[at] >= '0' && b[at] <= '7'; ++at, digits = true) stored = stored * 8 + (b[at] - '0');
    if (!digits) return false;
    long sum = 0, signed_sum = 0;
    for (std::size_t i = 0; i < 512; ++i) {
        unsigned char c = i >= 148 && i < 156 ? ' ' : b[i];
        sum += c;
        signed_sum += static_cast<signed char>(c);
    }
    return stored == sum || stored == signed_sum;
}

}  // namespace

bool may_be_compressed(image_source& file) { return compressed_start(start_of(file, 16)); }

bool may_be_archive(image_source& file) {
    auto b = start_of(file, 512);
    if (compressed_start(b)) return true;
    // zip, 7z, rar (4 and 5), cab; a program before one (a self-extracting
    // archive for MS-DOS, Windows or Linux) is searched for the archive.
    if (starts_with(b, "PK", 2) || starts_with(b, "7z\xbc\xaf\x27\x1c", 6) || starts_with(b, "Rar!\x1a\x07", 6) ||
        starts_with(b, "MSCF", 4) || starts_with(b, "MZ", 2) || starts_with(b, "\x7f" "ELF", 4))
        return true;
    return tar_header(b);
}

bool may_end_in_zip_directory(image_source& file) {
    if (may_be_compressed(file)) return true;
    // The record is 22 bytes and its comment at most 65535.
    std::uint64_t size = file.size();
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, 22 + 65535));
    if (n < 22) return false;
    std::vector<unsigned char> tail(n);
    if (!file.read(size - n, tail.data(), n)) return false;
    for (std::size_t at = n - 22 + 1; at-- > 0;)
        if (tail[at] == 'P' && tail[at + 1] == 'K' && tail[at + 2] == 5 && tail[at + 3] == 6) return true;
    return false;
}

}  // namespace dsk
