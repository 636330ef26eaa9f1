#include "drives/flux_pll.h"

#include <algorithm>
#include <cstring>

#include "drives/mfm_decoder.h"

namespace dsk {

namespace {

// Fixed point: times in 1/65536 of the caller's unit.
constexpr int fraction_bits = 16;
// An interval longer than this many cells (no flux for a while: an
// unformatted stretch or a dropout) gives this many.
constexpr unsigned longest_run = 32;
// How much of a cell's error the loop takes into its phase and its period.
constexpr std::int64_t phase_keep_eighths = 3;  // 3/8 of the error stays for the next interval
constexpr double period_gain = 0.05;

std::size_t work_limit = flux_work_limit;

}  // namespace

void limit_flux_work(std::size_t entries) { work_limit = entries; }

double cell_period(const std::uint32_t* intervals, std::size_t count) {
    // A sample of the track's intervals: the shortest usual one is the
    // tenth percentile's neighbourhood (MFM's 2 cells, FM's 1 cell taken
    // as 2 half cells), averaged.
    std::vector<std::uint32_t> sample(intervals, intervals + std::min<std::size_t>(count, 4000));
    sample.erase(std::remove(sample.begin(), sample.end(), 0u), sample.end());
    if (sample.size() < 64) return 0;
    auto tenth = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 10);
    std::nth_element(sample.begin(), tenth, sample.end());
    const double p = *tenth;
    double sum = 0;
    std::size_t n = 0;
    for (std::uint32_t v : sample)
        if (v >= p * 0.75 && v <= p * 1.3) sum += v, ++n;
    return n ? sum / static_cast<double>(n) / 2 : 0;
}

std::size_t flux_to_cells(const std::uint32_t* intervals, std::size_t count, double cell,
                          std::vector<std::uint8_t>& cells) {
    const std::int64_t nominal = static_cast<std::int64_t>(cell * (1 << fraction_bits));
    if (nominal <= 0) return 0;
    const std::int64_t slowest = nominal * 5 / 4, fastest = nominal * 3 / 4;
    std::int64_t gain[longest_run + 1];
    for (unsigned k = 1; k <= longest_run; ++k) gain[k] = static_cast<std::int64_t>(period_gain / k * 65536);

    cells.assign(count / 2 + 16, 0);
    std::size_t at = 0;
    std::int64_t period = nominal, carry = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t x = (static_cast<std::int64_t>(intervals[i]) << fraction_bits) + carry;
        const std::int64_t half = period / 2;
        unsigned k;
        if (x < period + half) k = 1;
        else if (x < 2 * period + half) k = 2;
        else if (x < 3 * period + half) k = 3;
        else if (x < 4 * period + half) k = 4;
        else k = static_cast<unsigned>(std::min<std::int64_t>((x + half) / period, longest_run));
        at += k;
        if ((at >> 3) >= cells.size()) cells.resize(cells.size() * 2, 0);
        cells[(at - 1) >> 3] |= static_cast<std::uint8_t>(0x80 >> ((at - 1) & 7));
        const std::int64_t error = x - k * period;
        if (error > period || error < -period) {
            carry = 0;  // a long gap: lock afresh on the next transition
            continue;
        }
        carry = error * phase_keep_eighths / 8;
        period = std::clamp(period + ((error * gain[k]) >> 16), fastest, slowest);
    }
    cells.resize((at + 7) >> 3);
    return at;
}

std::shared_ptr<image_source> decode_flux_disk(flux_source& source) {
    sector_collector sectors;
    const std::size_t tracks = std::min<std::size_t>(source.tracks(), 512);
    std::vector<track_tally> tallies(tracks);
    std::vector<std::uint32_t> intervals;
    std::vector<std::uint8_t> cells;
    std::size_t work = 0;

    // Decodes revolutions of track t until it is settled against `usual`
    // sectors or its revolutions are spent.
    auto decode_track = [&](std::size_t t, std::size_t usual) {
        track_tally& tally = tallies[t];
        const unsigned revolutions = std::min(source.revolutions(t), 64u);
        while (tally.revolutions < revolutions && work < work_limit && !sectors.exhausted()) {
            const std::size_t limit = std::min(revolution_limit, work_limit - work);
            std::size_t consumed = 0;
            const bool read = source.read(t, tally.revolutions, intervals, limit, consumed);
            work += std::max<std::size_t>(consumed, 1);
            if (!read) {
                ++tally.revolutions;
                continue;
            }
            const double cell = cell_period(intervals.data(), intervals.size());
            const std::size_t count = flux_to_cells(intervals.data(), intervals.size(), cell, cells);
            sectors.decode(cell_track{cells.data(), count, false}, source.head(t), tally);
            if (tally.settled(usual)) break;
        }
    };
    for (std::size_t t = 0; t < tracks; ++t) {
        decode_track(t, sectors.usual_sectors());
        sectors.note_track(tallies[t]);
    }
    // A track read before the usual count was known, and found short, is
    // given its other revolutions.
    const std::size_t usual = sectors.usual_sectors();
    for (std::size_t t = 0; t < tracks; ++t)
        if (!tallies[t].settled(usual)) decode_track(t, usual);
    return sectors.finish(unpacked_limit);
}

}  // namespace dsk
