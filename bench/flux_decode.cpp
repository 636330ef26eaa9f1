// Times the drive layer decoding flux: a 1.44M floppy (the raw image given)
// written by the tests' encoder as an SCP dump of 5 revolutions, its
// drive 3 % slow and its transitions moved by up to a tenth of a cell; and
// a hostile SCP whose every revolution claims four thousand million
// intervals, there up to the file's end.  Each decode runs in a child
// process of its own: the median wall-clock time (the start of a process
// included) of RUNS runs and the
// largest peak resident memory are printed, with the bounds they are held to.
//   flux_decode RAW WORK_DIR [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drives/flux_images.h"
#include "floppy_encoder.h"
#include "platform/host_files.h"

namespace {

struct figure {
    double seconds;
    long peak_kib;
    bool disk;
};

const char* self = nullptr;

// The peak resident memory of this process, in KiB (since its program began).
long peak_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Decodes the file in this program run afresh (so that none of the memory
// here counts); its time, its peak memory, whether a disk came out.
figure decode_in_child(const std::string& path) {
    auto start = std::chrono::steady_clock::now();
    FILE* child = popen((std::string(self) + " --decode '" + path + "'").c_str(), "r");
    long kib = 0;
    int disk = 0;
    if (!child || std::fscanf(child, "%d %ld", &disk, &kib) != 2) kib = -1;
    if (child) pclose(child);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, kib, disk == 1};
}

void report(const char* what, const std::string& path, int runs, double seconds_bound, long kib_bound) {
    std::vector<double> times;
    long peak = 0;
    bool disk = false;
    for (int i = 0; i < runs; ++i) {
        figure f = decode_in_child(path);
        times.push_back(f.seconds);
        peak = std::max(peak, f.peak_kib);
        disk = f.disk;
    }
    std::sort(times.begin(), times.end());
    std::printf("%-44s %7.3f s (bound %.1f s)  %7.1f MiB peak (bound %ld MiB)  %s\n", what, times[times.size() / 2],
                seconds_bound, peak / 1024.0, kib_bound / 1024, disk ? "a disk" : "no disk");
}

}  // namespace

int main(int argc, char** argv) {
    self = argv[0];
    if (argc == 3 && std::string(argv[1]) == "--decode") {
        auto file = dsk::open_read_only(argv[2]);
        const bool disk = file && dsk::scp_image(*file);
        std::printf("%d %ld\n", disk ? 1 : 0, peak_kib());
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: flux_decode RAW WORK_DIR [RUNS]\n");
        return 2;
    }
    const std::string work = argv[2];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 9;
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream raw;
    raw << in.rdbuf();
    const dsktest::floppy_layout layout = dsktest::layout_of_image(raw.str());
    if (layout.tracks.empty()) {
        std::fprintf(stderr, "flux_decode: %s is no 1.44M image\n", argv[1]);
        return 2;
    }
    dsktest::flux_options flux;
    flux.revolutions = 5;
    flux.speed = 1.03;
    flux.jitter_ns = layout.cell_ns * 0.1;
    const std::string clean = work + "/disk.scp";
    std::ofstream(clean, std::ios::binary) << dsktest::scp_file(layout, flux);

    // Every track's every revolution names the same 48 MiB of intervals.
    std::string scp("SCP\x19\x80\x05\x00\xA7\x01\x00\x00\x00", 12);
    scp.resize(0x10 + 168 * 4, '\0');
    const std::size_t track_at = scp.size();
    for (int n = 0; n < 168; ++n)
        for (int k = 0; k < 4; ++k) scp[0x10 + 4 * n + k] = static_cast<char>((track_at >> (8 * k)) & 0xFF);
    scp += std::string("TRK\0", 4);
    for (int r = 0; r < 5; ++r) {
        scp += std::string("\x00\x00\x00\x10\xFF\xFF\xFF\xFF\x40\x00\x00\x00", 12);
    }
    std::string intervals;
    for (int i = 0; i < 1 << 20; ++i) intervals += i % 3 ? std::string("\x00\x50", 2) : std::string("\x00\x78", 2);
    while (scp.size() < (48u << 20)) scp += intervals;
    const std::string hostile = work + "/endless.scp";
    std::ofstream(hostile, std::ios::binary) << scp;
    scp = intervals = std::string();

    report("1.44M SCP, 5 revolutions", clean, runs, 0.2, 64 << 10);
    report("SCP of endless transitions", hostile, 3, 2.0, 64 << 10);
    return 0;
}
