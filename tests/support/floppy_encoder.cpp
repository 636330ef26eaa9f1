#include "floppy_encoder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace dsktest {

namespace {

// CRC-16/CCITT, bit by bit.
std::uint16_t crc16(const std::string& bytes, std::uint16_t crc = 0xFFFF) {
    for (unsigned char b : bytes) {
        crc ^= static_cast<std::uint16_t>(b << 8);
        for (int k = 0; k < 8; ++k) crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

class cell_writer {
public:
    explicit cell_writer(bool fm) : fm_(fm) {}
    std::vector<std::uint8_t> cells;

    void byte(std::uint8_t b, std::size_t count = 1) {
        for (std::size_t i = 0; i < count; ++i) fm_ ? fm_byte(b, 0xFF) : mfm_byte(b);
    }
    void bytes(const std::string& s) {
        for (unsigned char b : s) byte(b);
    }
    // A mark: MFM's sync bytes with a missing clock (A1h, or C2h before the
    // index mark) then the mark byte; FM's mark byte with its own clock.
    void mark(std::uint8_t b) {
        if (fm_) {
            fm_byte(b, b == 0xFC ? 0xD7 : 0xC7);
            return;
        }
        const std::uint16_t sync = b == 0xFC ? 0x5224 : 0x4489;
        for (int n = 0; n < 3; ++n)
            for (int k = 15; k >= 0; --k) cells.push_back((sync >> k) & 1);
        previous_ = b == 0xFC ? 0 : 1;
        mfm_byte(b);
    }

private:
    void mfm_byte(std::uint8_t b) {
        for (int k = 7; k >= 0; --k) {
            const int d = (b >> k) & 1;
            cells.push_back(!previous_ && !d);
            cells.push_back(static_cast<std::uint8_t>(d));
            previous_ = d;
        }
    }
    void fm_byte(std::uint8_t b, std::uint8_t clock) {
        for (int k = 7; k >= 0; --k) {
            cells.push_back((clock >> k) & 1);
            cells.push_back((b >> k) & 1);
        }
    }
    bool fm_;
    int previous_ = 0;
};

void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
void set32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// Cells packed eight to a byte, the first in the high bit (or the low).
std::string packed(const std::vector<std::uint8_t>& cells, bool low_first) {
    std::string out((cells.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i]) out[i / 8] = static_cast<char>(out[i / 8] | (low_first ? 1 << (i % 8) : 0x80 >> (i % 8)));
    return out;
}

std::uint8_t reverse_bits(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int k = 0; k < 8; ++k) r = static_cast<std::uint8_t>(r | ((b >> k) & 1) << (7 - k));
    return r;
}

unsigned cylinders_of(const floppy_layout& layout) {
    return layout.tracks.empty() ? 0 : layout.tracks.back().cylinder + 1;
}

const floppy_track* track_at(const floppy_layout& layout, unsigned cylinder, unsigned head) {
    for (const floppy_track& t : layout.tracks)
        if (t.cylinder == cylinder && t.head == head) return &t;
    return nullptr;
}

}  // namespace

floppy_layout layout_of_image(const std::string& raw) {
    struct standard {
        std::size_t bytes;
        unsigned cylinders, heads, sectors, size_code;
        bool fm;
        unsigned cell_ns, rate, rpm;
    };
    static const standard table[] = {
        {368640, 40, 2, 9, 2, false, 2000, 250, 300},  {737280, 80, 2, 9, 2, false, 2000, 250, 300},
        {1228800, 80, 2, 15, 2, false, 1000, 500, 360}, {1474560, 80, 2, 18, 2, false, 1000, 500, 300},
        {256256, 77, 1, 26, 0, true, 2000, 250, 360},
    };
    floppy_layout layout;
    for (const standard& s : table) {
        if (s.bytes != raw.size()) continue;
        layout.fm = s.fm;
        layout.heads = s.heads;
        layout.cell_ns = s.cell_ns;
        layout.rate_kbps = s.rate;
        layout.track_cells = static_cast<std::size_t>(60e9 / s.rpm / s.cell_ns);
        const std::size_t size = std::size_t{128} << s.size_code;
        std::size_t at = 0;
        for (unsigned c = 0; c < s.cylinders; ++c)
            for (unsigned h = 0; h < s.heads; ++h) {
                floppy_track t{c, h, {}};
                for (unsigned r = 1; r <= s.sectors; ++r, at += size)
                    t.sectors.push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h),
                                         static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(s.size_code),
                                         raw.substr(at, size)});
                layout.tracks.push_back(std::move(t));
            }
    }
    return layout;
}

std::vector<std::uint8_t> encode_track(const floppy_layout& layout, const floppy_track& track,
                                       const std::vector<unsigned>& damaged) {
    cell_writer w(layout.fm);
    const std::uint8_t gap = layout.fm ? 0xFF : 0x4E;
    const std::size_t sync = layout.fm ? 6 : 12;
    const std::size_t track_bytes = layout.track_cells / 16;
    // Gap 3 as wide as the track allows, up to the usual width.
    std::size_t fixed = layout.fm ? 73 : 146, sectors_bytes = 0;
    for (const floppy_sector& s : track.sectors)
        sectors_bytes += (layout.fm ? 31 : 62) + s.data.size();
    std::size_t gap3 = layout.fm ? 27 : 84;
    if (track_bytes > fixed + sectors_bytes && !track.sectors.empty())
        gap3 = std::min(gap3, (track_bytes - fixed - sectors_bytes) / track.sectors.size());
    else
        gap3 = 1;

    w.byte(gap, layout.fm ? 40 : 80);
    w.byte(0, sync);
    w.mark(0xFC);
    w.byte(gap, layout.fm ? 26 : 50);
    const std::string a1 = layout.fm ? "" : "\xA1\xA1\xA1";
    for (const floppy_sector& s : track.sectors) {
        w.byte(0, sync);
        w.mark(0xFE);
        std::string id{static_cast<char>(s.cylinder), static_cast<char>(s.head), static_cast<char>(s.number),
                       static_cast<char>(s.size_code)};
        std::uint16_t crc = crc16(a1 + "\xFE" + id);
        w.bytes(id);
        w.byte(static_cast<std::uint8_t>(crc >> 8));
        w.byte(static_cast<std::uint8_t>(crc));
        w.byte(gap, layout.fm ? 11 : 22);
        w.byte(0, sync);
        w.mark(0xFB);
        crc = crc16(a1 + "\xFB" + s.data);
        std::string data = s.data;
        for (unsigned d : damaged)
            if (d == s.number && !data.empty()) data[data.size() / 2] = static_cast<char>(data[data.size() / 2] ^ 0x10);
        w.bytes(data);
        w.byte(static_cast<std::uint8_t>(crc >> 8));
        w.byte(static_cast<std::uint8_t>(crc));
        w.byte(gap, gap3);
    }
    while (w.cells.size() < layout.track_cells) w.byte(gap);
    w.cells.resize(layout.track_cells);
    return w.cells;
}

std::string hfe_file(const floppy_layout& layout, int version) {
    const unsigned cylinders = cylinders_of(layout);
    std::string out(version == 3 ? "HXCHFEV3" : "HXCPICFE");
    out += '\0';
    out += static_cast<char>(cylinders);
    out += static_cast<char>(layout.heads);
    out += static_cast<char>(layout.fm ? 2 : 0);
    put16(out, layout.rate_kbps);
    put16(out, 300);
    out += '\x07';  // a generic interface
    out += '\0';
    put16(out, 1);  // the track table in block 1
    out += "\xFF\xFF\xFF\xFF\xFF\xFF";
    out.resize(512, '\xFF');

    // Each head's bytes: the cells low bit first; version 3 begins with
    // opcodes and carries its first 5 cells in a skip-bits byte.
    auto side_bytes = [&](const floppy_track* t) {
        if (!t) return std::string(layout.track_cells / 8 + 8, '\0');
        std::vector<std::uint8_t> cells = encode_track(layout, *t);
        if (version != 3) return packed(cells, true);
        std::string s;
        s += static_cast<char>(reverse_bits(0xF0));  // NOP
        s += static_cast<char>(reverse_bits(0xF1));  // index
        s += static_cast<char>(reverse_bits(0xF2));  // bit rate
        s += static_cast<char>(reverse_bits(72));
        s += static_cast<char>(reverse_bits(0xF3));  // skip 3 bits: the byte holds 5 cells
        s += static_cast<char>(reverse_bits(3));
        std::uint8_t first = 0;
        for (int k = 0; k < 5; ++k) first = static_cast<std::uint8_t>(first << 1 | cells[k]);
        s += static_cast<char>(reverse_bits(first));
        cells.erase(cells.begin(), cells.begin() + 5);
        return s + packed(cells, true);
    };
    std::string table, data;
    std::size_t block = 2;
    for (unsigned c = 0; c < cylinders; ++c) {
        std::string s0 = side_bytes(track_at(layout, c, 0));
        std::string s1 = layout.heads == 2 ? side_bytes(track_at(layout, c, 1)) : std::string(s0.size(), '\0');
        s1.resize(s0.size(), '\0');
        std::string track;
        for (std::size_t i = 0; i < s0.size(); i += 256) {
            std::string a = s0.substr(i, 256), b = s1.substr(i, 256);
            a.resize(256, '\0');
            b.resize(256, '\0');
            track += a + b;
        }
        put16(table, static_cast<unsigned>(block));
        put16(table, static_cast<unsigned>(s0.size() * 2));
        block += track.size() / 512;
        data += track;
    }
    table.resize(512, '\0');
    return out + table + data;
}

std::string hxc_mfm_file(const floppy_layout& layout) {
    const unsigned cylinders = cylinders_of(layout);
    std::string out("HXCMFM");
    out += '\0';
    put16(out, cylinders);
    out += static_cast<char>(layout.heads);
    put16(out, 300);
    put16(out, layout.rate_kbps);
    out += '\x07';
    put32(out, 19);
    std::string data;
    const std::size_t data_at = 19 + std::size_t{cylinders} * layout.heads * 11;
    for (unsigned c = 0; c < cylinders; ++c)
        for (unsigned h = 0; h < layout.heads; ++h) {
            const floppy_track* t = track_at(layout, c, h);
            std::string cells = t ? packed(encode_track(layout, *t), false) : std::string(layout.track_cells / 8, '\0');
            put16(out, c);
            out += static_cast<char>(h);
            put32(out, static_cast<std::uint32_t>(cells.size()));
            put32(out, static_cast<std::uint32_t>(data_at + data.size()));
            data += cells;
        }
    return out + data;
}

std::string file_86f(const floppy_layout& layout) {
    std::string out("86BF");
    out += '\x0C';
    out += '\x02';
    const bool hd = layout.cell_ns < 2000 && !layout.fm;
    put16(out, (layout.heads == 2 ? 0x08 : 0) | (hd ? 0x02 : 0) | 0x80 | 0x1000);  // total cell counts
    out.resize(8 + 2048, '\0');
    const unsigned rate_bits = layout.rate_kbps == 500 ? 0 : layout.rate_kbps == 300 ? 1 : 2;
    std::size_t index = 0;
    for (unsigned c = 0; c < cylinders_of(layout); ++c)
        for (unsigned h = 0; h < layout.heads; ++h, ++index) {
            const floppy_track* t = track_at(layout, c, h);
            if (!t) continue;
            set32(out, 8 + 4 * index, static_cast<std::uint32_t>(out.size()));
            std::vector<std::uint8_t> cells = encode_track(layout, *t);
            put16(out, (layout.fm ? 0 : 0x08) | rate_bits | (layout.track_cells * layout.cell_ns < 180'000'000 ? 0x20 : 0));
            put32(out, static_cast<std::uint32_t>(cells.size()));
            put32(out, 0);
            std::string bytes = packed(cells, false);
            if (bytes.size() % 2) bytes += '\0';
            out += bytes;
        }
    return out;
}

namespace {

// Flux made from cells: each transition at its cell's time on a drive of
// the given speed, moved by jitter, and the intervals between them counted
// in ticks of `tick_ns`.
class flux_maker {
public:
    flux_maker(const floppy_layout& layout, const flux_options& o, double tick_ns)
        : cell_(layout.cell_ns * o.speed), jitter_(o.jitter_ns), tick_(tick_ns), random_(o.seed) {}

    // The ticks between the transitions of these cells; `rest` ends as the
    // ticks from the last transition to the cells' end.
    std::vector<std::uint32_t> intervals(const std::vector<std::uint8_t>& cells, double& revolution_ticks) {
        std::vector<std::uint32_t> out;
        double start = now_;
        for (std::uint8_t cell : cells) {
            now_ += cell_;
            if (!cell) continue;
            const double at = now_ + jitter();
            const double ticks = (at - last_) / tick_ + owed_;
            const double whole = std::floor(ticks + 0.5);
            owed_ = ticks - whole;
            out.push_back(static_cast<std::uint32_t>(std::max(whole, 1.0)));
            last_ = at;
        }
        revolution_ticks = (now_ - start) / tick_;
        return out;
    }
    // Ticks since the last transition.
    double since_last() const { return (now_ - last_) / tick_; }

private:
    double jitter() {
        random_ = random_ * 1103515245u + 12345u;
        return ((random_ >> 8) / 16777216.0 * 2 - 1) * jitter_;
    }
    double cell_, jitter_, tick_;
    std::uint32_t random_;
    double now_ = 0, last_ = 0, owed_ = 0;
};

std::vector<unsigned> damage_of(const flux_options& o, std::size_t track, unsigned revolution) {
    if (revolution >= o.damage.size()) return {};
    if (!o.damaged_tracks.empty() &&
        std::find(o.damaged_tracks.begin(), o.damaged_tracks.end(), track) == o.damaged_tracks.end())
        return {};
    return o.damage[revolution];
}

void put_be16(std::string& s, unsigned v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

}  // namespace

flux_options drive_flux(const floppy_layout& layout, double speed) {
    flux_options o;
    o.revolutions = 2;
    o.speed = speed;
    o.jitter_ns = layout.cell_ns * 0.1;
    return o;
}

std::string scp_file(const floppy_layout& layout, const flux_options& o) {
    std::string out("SCP");
    out += '\x19';  // version 1.9
    out += '\x80';  // another maker's PC disk
    out += static_cast<char>(o.revolutions);
    out += '\0';
    const unsigned last = (cylinders_of(layout) - 1) * 2 + 1;
    out += static_cast<char>(last);
    out += '\x81';  // read from the index; made by another program
    out += '\0';    // 16-bit intervals
    out += static_cast<char>(layout.heads == 2 ? 0 : 1);
    out += '\0';  // 25 ns a tick
    put32(out, 0);
    out.resize(0x10 + 168 * 4, '\0');
    for (std::size_t i = 0; i < layout.tracks.size(); ++i) {
        const floppy_track& t = layout.tracks[i];
        const unsigned number = t.cylinder * 2 + t.head;
        set32(out, 0x10 + 4 * number, static_cast<std::uint32_t>(out.size()));
        const std::size_t header_at = out.size();
        out += "TRK";
        out += static_cast<char>(number);
        out.resize(out.size() + 12 * o.revolutions, '\0');
        flux_maker flux(layout, o, 25.0);
        for (unsigned r = 0; r < o.revolutions; ++r) {
            double ticks = 0;
            std::vector<std::uint32_t> iv = flux.intervals(encode_track(layout, t, damage_of(o, i, r)), ticks);
            std::string words;
            std::size_t entries = 0;
            for (std::uint32_t v : iv) {
                for (; v > 0xFFFF; v -= 0x10000, ++entries) put_be16(words, 0);
                put_be16(words, v);
                ++entries;
            }
            const std::size_t entry = header_at + 4 + 12 * r;
            set32(out, entry, static_cast<std::uint32_t>(ticks));
            set32(out, entry + 4, static_cast<std::uint32_t>(entries));
            set32(out, entry + 8, static_cast<std::uint32_t>(out.size() - header_at));
            out += words;
        }
    }
    std::uint32_t sum = 0;
    for (std::size_t i = 0x10; i < out.size(); ++i) sum += static_cast<unsigned char>(out[i]);
    set32(out, 0x0C, sum);
    return out;
}

std::string kryoflux_stream(const floppy_layout& layout, std::size_t track, const flux_options& o) {
    const double tick_ns = 1e9 / (18432000.0 * 73 / 14 / 2);
    std::string out;
    std::uint32_t position = 0;  // bytes of flux blocks so far
    auto oob = [&](unsigned type, const std::string& payload) {
        out += '\x0D';
        out += static_cast<char>(type);
        put16(out, static_cast<unsigned>(payload.size()));
        out += payload;
    };
    auto flux = [&](const std::vector<std::uint32_t>& intervals) {
        for (std::uint32_t v : intervals) {
            std::string b;
            for (; v > 0xFFFF; v -= 0x10000) b += '\x0B';
            if (v >= 0x0E && v <= 0xFF) {
                b += static_cast<char>(v);
            } else if (v < 0x800) {
                b += static_cast<char>(v >> 8);
                b += static_cast<char>(v & 0xFF);
            } else {
                b += '\x0C';
                b += static_cast<char>(v >> 8);
                b += static_cast<char>(v & 0xFF);
            }
            out += b;
            position += static_cast<std::uint32_t>(b.size());
        }
    };
    auto index = [&](double since_last, std::uint32_t count) {
        std::string p;
        put32(p, position);
        put32(p, static_cast<std::uint32_t>(since_last));
        put32(p, count);
        oob(2, p);
    };
    oob(4, std::string("host_date=2024.01.01, host_time=00:00:00") + '\0');
    const floppy_track& t = layout.tracks[track];
    flux_maker maker(layout, o, tick_ns);
    double ticks = 0;
    // The drive starts somewhere in the last part of the track.
    std::vector<std::uint8_t> lead = encode_track(layout, t);
    lead.erase(lead.begin(), lead.begin() + static_cast<std::ptrdiff_t>(lead.size() * 7 / 8));
    flux(maker.intervals(lead, ticks));
    for (unsigned r = 0; r < o.revolutions; ++r) {
        index(maker.since_last(), r);
        flux(maker.intervals(encode_track(layout, t, damage_of(o, track, r)), ticks));
    }
    index(maker.since_last(), o.revolutions);
    std::vector<std::uint8_t> tail = encode_track(layout, t);
    tail.resize(tail.size() / 16);
    flux(maker.intervals(tail, ticks));
    std::string end;
    put32(end, position);
    put32(end, 0);
    oob(3, end);
    out += "\x0D\x0D\x0D\x0D";
    return out;
}

void write_kryoflux_set(const std::string& directory, const floppy_layout& layout, const flux_options& o) {
    ::mkdir(directory.c_str(), 0755);
    for (std::size_t i = 0; i < layout.tracks.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/track%02u.%u.raw", layout.tracks[i].cylinder, layout.tracks[i].head);
        std::ofstream(directory + name, std::ios::binary) << kryoflux_stream(layout, i, o);
    }
}

}  // namespace dsktest
