#include "floppy_makers.h"

#include <cstdint>
#include <cstring>

namespace dsktest {

namespace {

// The layouts of the standard raw floppies, told by their size.
struct geometry {
    std::size_t cylinders, sides, sectors, sector_bytes;
    std::size_t track_bytes() const { return sectors * sector_bytes; }
    std::size_t tracks() const { return cylinders * sides; }
};

bool geometry_of(std::size_t size, geometry& g) {
    static constexpr geometry known[] = {
        {40, 1, 8, 512}, {40, 1, 9, 512},  {40, 2, 8, 512},   {40, 2, 9, 512},   {80, 2, 8, 512},
        {80, 2, 9, 512}, {80, 2, 15, 512}, {80, 2, 18, 512}, {77, 2, 8, 1024},
    };
    for (const geometry& k : known)
        if (k.tracks() * k.track_bytes() == size) {
            g = k;
            return true;
        }
    // A small disk of one side and 8 sectors a track (the fuzz seeds).
    if (size % 4096 != 0 || size / 4096 == 0 || size / 4096 > 84) return false;
    g = {size / 4096, 1, 8, 512};
    return true;
}

unsigned size_code(std::size_t sector_bytes) {
    unsigned n = 0;
    while ((std::size_t{128} << n) < sector_bytes) ++n;
    return n;
}

void put16le(std::string& s, std::size_t at, std::size_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32le(std::string& s, std::size_t at, std::size_t v) {
    put16le(s, at, v & 0xFFFF);
    put16le(s, at + 2, v >> 16);
}
void add16be(std::string& s, std::size_t v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

// An MSA track packed: runs of 4 or more bytes, and every E5h, as E5h,
// the byte, a big-endian count; other bytes as they are.
std::string msa_packed(const std::string& track) {
    std::string out;
    for (std::size_t i = 0; i < track.size();) {
        std::size_t run = 1;
        while (i + run < track.size() && track[i + run] == track[i]) ++run;
        if (run >= 4 || track[i] == '\xE5') {
            out += '\xE5';
            out += track[i];
            add16be(out, run);
            i += run;
        } else {
            out += track[i++];
        }
    }
    return out;
}

}  // namespace

std::string make_msa(const std::string& raw) {
    geometry g;
    if (!geometry_of(raw.size(), g) || g.sector_bytes != 512) return {};
    std::string out;
    add16be(out, 0x0E0F);
    add16be(out, g.sectors);
    add16be(out, g.sides - 1);
    add16be(out, 0);
    add16be(out, g.cylinders - 1);
    for (std::size_t t = 0; t < g.tracks(); ++t) {
        const std::string track = raw.substr(t * g.track_bytes(), g.track_bytes());
        std::string packed = msa_packed(track);
        if (packed.size() >= track.size()) packed = track;  // kept as it is
        add16be(out, packed.size());
        out += packed;
    }
    return out;
}

std::string make_fdi(const std::string& raw) {
    geometry g;
    if (!geometry_of(raw.size(), g)) return {};
    const std::size_t header = 4096;
    std::string out(header, '\0');
    put32le(out, 4, g.sector_bytes == 1024 ? 0x90 : g.sectors == 18 ? 0x30 : 0x10);
    put32le(out, 8, header);
    put32le(out, 12, raw.size());
    put32le(out, 16, g.sector_bytes);
    put32le(out, 20, g.sectors);
    put32le(out, 24, g.sides);
    put32le(out, 28, g.cylinders);
    return out + raw;
}

std::string make_dim(const std::string& raw, bool leave_out_empty_tracks) {
    geometry g;
    if (!geometry_of(raw.size(), g) || g.sides != 2) return {};
    char type;
    if (g.cylinders == 77 && g.sectors == 8 && g.sector_bytes == 1024) type = 0;
    else if (g.cylinders == 80 && g.sectors == 15) type = 2;
    else if (g.cylinders == 80 && g.sectors == 18) type = 9;
    else return {};
    std::string out(256, '\0');
    out[0] = type;
    std::memcpy(&out[0xAB], "DIFC HEADER  ", 13);
    for (std::size_t t = 0; t < g.tracks(); ++t) {
        const std::string track = raw.substr(t * g.track_bytes(), g.track_bytes());
        if (leave_out_empty_tracks && track.find_first_not_of('\0') == std::string::npos) continue;
        out[1 + t] = 1;
        out += track;
    }
    return out;
}

std::string make_d88(const std::string& raw) {
    geometry g;
    if (!geometry_of(raw.size(), g) || g.tracks() > 164) return {};
    const std::size_t header = 0x2B0;
    std::string out(header, '\0');
    std::memcpy(&out[0], "TEST DISK", 9);
    out[0x1B] = static_cast<char>(g.sector_bytes == 1024 || g.sectors >= 15 ? 0x20 : 0x10);  // 2HD, else 2DD
    for (std::size_t t = 0; t < g.tracks(); ++t) {
        put32le(out, 0x20 + 4 * t, out.size());
        for (std::size_t s = 0; s < g.sectors; ++s) {
            std::string h(16, '\0');
            h[0] = static_cast<char>(t / g.sides);
            h[1] = static_cast<char>(t % g.sides);
            h[2] = static_cast<char>(s + 1);
            h[3] = static_cast<char>(size_code(g.sector_bytes));
            put16le(h, 4, g.sectors);
            put16le(h, 14, g.sector_bytes);
            out += h;
            out += raw.substr(t * g.track_bytes() + s * g.sector_bytes, g.sector_bytes);
        }
    }
    put32le(out, 0x1C, out.size());
    return out;
}

std::string make_nfd(const std::string& raw) {
    geometry g;
    if (!geometry_of(raw.size(), g) || g.tracks() > 163 || g.sectors > 26) return {};
    const std::size_t table = 0x120, header = table + 163 * 26 * 16 + 0x10;
    std::string out(header, '\0');
    std::memcpy(&out[0], "T98FDDIMAGE.R0", 14);
    put32le(out, 0x110, header);
    out[0x115] = static_cast<char>(g.sides);
    for (std::size_t t = 0; t < 163; ++t)
        for (std::size_t s = 0; s < 26; ++s) {
            char* id = &out[table + (t * 26 + s) * 16];
            if (t >= g.tracks() || s >= g.sectors) {
                std::memset(id, 0xFF, 4);
                continue;
            }
            id[0] = static_cast<char>(t / g.sides);
            id[1] = static_cast<char>(t % g.sides);
            id[2] = static_cast<char>(s + 1);
            id[3] = static_cast<char>(size_code(g.sector_bytes));
            id[4] = 1;  // MFM
        }
    return out + raw;
}

}  // namespace dsktest
