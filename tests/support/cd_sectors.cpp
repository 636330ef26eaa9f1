#include "cd_sectors.h"

namespace dsktest {

namespace {

std::uint8_t bcd(unsigned n) { return static_cast<std::uint8_t>((n / 10) << 4 | (n % 10)); }

void put_be(std::string& out, std::uint64_t n, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
}

}  // namespace

std::string raw_data_sectors(const std::string& iso, cd_mode mode, std::uint32_t first_lba, bool subchannel) {
    std::string out;
    const std::size_t sectors = iso.size() / 2048;
    out.reserve(sectors * (subchannel ? 2448 : 2352));
    for (std::size_t i = 0; i < sectors; ++i) {
        std::string s(2352, '\0');
        for (int k = 1; k <= 10; ++k) s[k] = '\xFF';
        // The header: the sector's address (2 seconds of lead-in later) and mode.
        const unsigned address = first_lba + static_cast<unsigned>(i) + 150;
        s[12] = static_cast<char>(bcd(address / 75 / 60));
        s[13] = static_cast<char>(bcd(address / 75 % 60));
        s[14] = static_cast<char>(bcd(address % 75));
        s[15] = mode == cd_mode::mode1 ? 1 : 2;
        std::size_t data = 16;
        if (mode == cd_mode::mode2_form1) {
            // The subheader twice: file 0, channel 0, submode "data", no coding.
            s[18] = s[22] = 0x08;
            data = 24;
        }
        s.replace(data, 2048, iso, i * 2048, 2048);
        out += s;
        if (subchannel) out += std::string(96, '\0');
    }
    return out;
}

std::string audio_sectors(std::uint32_t count) {
    std::string out(std::size_t{count} * 2352, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>((i * 37) % 251 + 1);
    return out;
}

std::string nero_image(const std::string& sectors, const std::vector<nero_track>& tracks, bool version2) {
    std::string out = sectors;
    const std::uint64_t chain = out.size();
    std::string chunk;
    if (version2) {
        // Cue points: the lead-in, index 0 and 1 of each track, the lead-out;
        // each its control and address byte, track and index (BCD), and
        // its sector number.
        std::string cues;
        auto cue = [&](std::uint8_t control, std::uint8_t track, std::uint8_t index, std::int64_t lba) {
            cues += static_cast<char>(control);
            cues += static_cast<char>(track);
            cues += static_cast<char>(index);
            cues += '\0';
            put_be(cues, static_cast<std::uint32_t>(lba), 4);
        };
        const std::uint8_t first_control = tracks.front().mode == 7 ? 0x01 : 0x41;
        cue(first_control, 0, 0, -150);
        std::int64_t lba = 0;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const std::uint8_t control = tracks[i].mode == 7 ? 0x01 : 0x41;
            cue(control, bcd(static_cast<unsigned>(i + 1)), 0, i == 0 ? -150 : lba);
            cue(control, bcd(static_cast<unsigned>(i + 1)), 1, lba);
            lba += static_cast<std::int64_t>((tracks[i].end_byte - tracks[i].first_byte) / tracks[i].sector_bytes);
        }
        cue(tracks.back().mode == 7 ? 0x01 : 0x41, 0xAA, 1, lba);
        chunk += "CUEX";
        put_be(chunk, cues.size(), 4);
        chunk += cues;
        // Disc at once: a header (its size, the catalogue number, the TOC
        // type, first and last track), then an entry a track.
        std::string body;
        body += std::string(4, '\0');  // the size, filled in below
        body += std::string(14, '\0');
        put_be(body, 0, 2);
        body += '\x01';
        body += static_cast<char>(tracks.size());
        for (const nero_track& t : tracks) {
            body += std::string(12, '\0');  // ISRC
            put_be(body, t.sector_bytes, 2);
            body += static_cast<char>(t.mode);
            body += std::string("\0\0\x01", 3);
            put_be(body, t.first_byte, 8);  // index 0: no pregap
            put_be(body, t.first_byte, 8);  // index 1
            put_be(body, t.end_byte, 8);
        }
        std::string size;
        put_be(size, body.size(), 4);
        body.replace(0, 4, size);
        chunk += "DAOX";
        put_be(chunk, body.size(), 4);
        chunk += body;
    } else {
        // Track at once: an entry a track (first byte, length, mode, first sector).
        std::string body;
        std::uint64_t lba = 0;
        for (const nero_track& t : tracks) {
            put_be(body, t.first_byte, 4);
            put_be(body, t.end_byte - t.first_byte, 4);
            put_be(body, t.mode, 4);
            put_be(body, lba, 4);
            put_be(body, 0, 4);
            lba += (t.end_byte - t.first_byte) / t.sector_bytes;
        }
        chunk += "ETNF";
        put_be(chunk, body.size(), 4);
        chunk += body;
    }
    // Session information (one session of all the tracks), then the end.
    chunk += "SINF";
    put_be(chunk, 4, 4);
    put_be(chunk, tracks.size(), 4);
    chunk += "END!";
    put_be(chunk, 0, 4);
    out += chunk;
    if (version2) {
        out += "NER5";
        put_be(out, chain, 8);
    } else {
        out += "NERO";
        put_be(out, chain, 4);
    }
    return out;
}

std::string clonecd_control(cd_mode mode, std::uint32_t sectors, std::uint32_t audio) {
    const int tracks = audio ? 2 : 1;
    std::string out = "[CloneCD]\r\nVersion=3\r\n[Disc]\r\nTocEntries=" + std::to_string(3 + tracks) +
                      "\r\nSessions=1\r\nDataTracksScrambled=0\r\nCDTextLength=0\r\n[Session 1]\r\nPreGapMode=" +
                      std::string(mode == cd_mode::mode1 ? "1" : "2") + "\r\nPreGapSubC=0\r\n";
    auto entry = [&](int n, const char* point, int control, std::uint32_t plba) {
        out += "[Entry " + std::to_string(n) + "]\r\nSession=1\r\nPoint=" + point + "\r\nADR=0x01\r\nControl=0x0" +
               std::to_string(control) + "\r\nTrackNo=0\r\nAMin=0\r\nASec=0\r\nAFrame=0\r\nALBA=-150\r\nZero=0\r\n"
               "PLBA=" + std::to_string(plba) + "\r\n";
    };
    entry(0, "0xa0", 4, 0);
    entry(1, "0xa1", audio ? 0 : 4, 0);
    entry(2, "0xa2", audio ? 0 : 4, sectors + audio);
    entry(3, "0x01", 4, 0);
    if (audio) entry(4, "0x02", 0, sectors);
    out += "[TRACK 1]\r\nMODE=" + std::string(mode == cd_mode::mode1 ? "1" : "2") + "\r\nINDEX 1=0\r\n";
    if (audio) out += "[TRACK 2]\r\nMODE=0\r\nINDEX 1=" + std::to_string(sectors) + "\r\n";
    return out;
}

std::string alcohol_descriptor() {
    std::string out = "MEDIA DESCRIPTOR";
    out += std::string("\x01\x03", 2);  // version 1.3
    out += std::string(2, '\0');        // a CD-ROM
    out += std::string("\x01\0", 2);    // one session
    out.resize(88, '\0');
    return out;
}

}  // namespace dsktest
