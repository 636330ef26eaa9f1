// Bitcell images (HFE 1 and 3, HxC MFM, 86F) and flux dumps (SCP,
// KryoFlux stream sets) of FAT floppies, made by the tests' own encoder
// from raw images that mkfs.fat and mtools made: the drive layer decodes
// each to the raw image's very bytes and reads the tree that mtools reads.
// The encoder itself is checked against floptool where floptool reads its
// output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "drive_walk.h"
#include "drives/flux_images.h"
#include "drives/flux_pll.h"
#include "drives/image_source.h"
#include "fat_images.h"
#include "floppy_encoder.h"
#include "platform/host_files.h"
#include "scratch.h"

namespace {

using namespace dsktest;

// A FAT floppy of `kb` KiB with a label, a file in many sectors of
// changing bytes, and a subdirectory; 8-inch single density for 250.
std::string make_floppy(const scratch_dir& scratch, unsigned kb) {
    const std::string f = scratch / "disk.img";
    std::string format = kb == 250 ? "truncate -s 256256 " + f + " && mformat -i " + f + " -t 77 -h 1 -s 26 -S 0 ::"
                                   : "mkfs.fat -C " + f + " " + std::to_string(kb) + " >/dev/null";
    const std::string sizes = kb == 250 ? "3000" : "40000";
    EXPECT_TRUE(mtools(format + " && mlabel -i " + f + " '::DISK 042' && seq 1 100000 | head -c " + sizes + " >" + f +
                       ".big && printf 'x\\r\\n' >" + f + ".x && mcopy -i " + f + " " + f + ".big ::BIG.BIN && mmd -i " +
                       f + " ::SUB && mcopy -i " + f + " " + f + ".x ::SUB/A.TXT"));
    return read_file(f);
}

// The whole of an image source.
std::string all_of(dsk::image_source& image) {
    std::string out(image.size(), '\0');
    if (!image.read(0, out.data(), out.size())) return "<unreadable>";
    return out;
}

enum class format { hfe1, hfe3, hxc_mfm, f86, scp, kryoflux };

// Writes the layout in the format; gives what the drive names.
std::string write_image(const scratch_dir& scratch, format f, const floppy_layout& layout, const flux_options& flux) {
    const std::string path = scratch / "image";
    switch (f) {
        case format::hfe1: write_file(path, hfe_file(layout, 1)); break;
        case format::hfe3: write_file(path, hfe_file(layout, 3)); break;
        case format::hxc_mfm: write_file(path, hxc_mfm_file(layout)); break;
        case format::f86: write_file(path, file_86f(layout)); break;
        case format::scp: write_file(path, scp_file(layout, flux)); break;
        case format::kryoflux: write_kryoflux_set(path, layout, flux); break;
    }
    return path;
}

// What the drive layer decodes of it: the image that the disk's volume
// is read from.
std::shared_ptr<dsk::image_source> decode(format f, const std::string& path) {
    if (f == format::kryoflux) return dsk::kryoflux_directory(path);
    auto file = dsk::open_read_only(path);
    if (!file) return nullptr;
    switch (f) {
        case format::hfe1:
        case format::hfe3: return dsk::hfe_image(*file);
        case format::hxc_mfm: return dsk::hxc_mfm_image(*file);
        case format::f86: return dsk::image_86f(*file);
        default: return dsk::scp_image(*file);
    }
}

struct image_case {
    const char* name;
    unsigned kb;
    format kind;
};
void PrintTo(const image_case& c, std::ostream* out) { *out << c.name; }

const image_case image_cases[] = {
    {"Hfe1_360K", 360, format::hfe1},       {"Hfe1_720K", 720, format::hfe1},
    {"Hfe1_1440K", 1440, format::hfe1},     {"Hfe3_360K", 360, format::hfe3},
    {"Hfe3_720K", 720, format::hfe3},       {"Hfe3_1440K", 1440, format::hfe3},
    {"HxcMfm360K", 360, format::hxc_mfm},   {"HxcMfm720K", 720, format::hxc_mfm},
    {"HxcMfm1440K", 1440, format::hxc_mfm}, {"Image86f360K", 360, format::f86},
    {"Image86f720K", 720, format::f86},     {"Image86f1440K", 1440, format::f86},
    {"Scp360K", 360, format::scp},          {"Scp720K", 720, format::scp},
    {"Scp1200K", 1200, format::scp},        {"Scp1440K", 1440, format::scp},
    {"KryoFlux360K", 360, format::kryoflux}, {"KryoFlux720K", 720, format::kryoflux},
    {"KryoFlux1440K", 1440, format::kryoflux},
    // FM, 77 cylinders of 26 sectors of 128 bytes.
    {"Hfe1EightInchFm", 250, format::hfe1}, {"ScpEightInchFm", 250, format::scp},
    {"KryoFluxEightInchFm", 250, format::kryoflux},
};

class DriveFluxImage : public testing::TestWithParam<image_case> {};

// Flux from a drive 5 % slow.
flux_options wobbly(const floppy_layout& layout) { return drive_flux(layout, 1.05); }

TEST_P(DriveFluxImage, DecodesToTheRawImageAndItsTree) {
    dsk::disk_drives drives;
    const image_case& c = GetParam();
    scratch_dir scratch;
    const std::string raw = make_floppy(scratch, c.kb);
    const floppy_layout layout = layout_of_image(raw);
    ASSERT_FALSE(layout.tracks.empty());
    const std::string image = write_image(scratch, c.kind, layout, wobbly(layout));

    auto decoded = decode(c.kind, image);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(all_of(*decoded) == raw) << "decoded " << decoded->size() << " bytes of " << raw.size();
    EXPECT_FALSE(decoded->unreadable_sectors());

    drive_variable drive('A', image);
    const mtools_view view = view_with_mtools(scratch / "disk.img");
    EXPECT_EQ(walk_drive(drives, 'A'), view.entries);
    EXPECT_EQ(drives.volume_label('A'), "DISK 042   ");
    EXPECT_EQ(drives.disk_free_bytes('A'), static_cast<std::int64_t>(view.free_bytes));
    EXPECT_EQ(read_drive_file(drives, "A:\\SUB\\A.TXT"), "x\r\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, DriveFluxImage, testing::ValuesIn(image_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The encoder's bitcell images read back by floptool as the raw image they
// were made from.  floptool reads them for DD disks only: it writes HD
// tracks at DD length, and takes a 40-track HFE for a double-stepped one.
TEST(FloppyEncoder, ItsBitcellImagesReadBackByFloptoolAsTheRawImage) {
    struct made {
        const char* floptool_format;
        unsigned kb;
        std::string (*write)(const floppy_layout&);
    };
    const made cases[] = {
        {"mfm", 360, [](const floppy_layout& l) { return hxc_mfm_file(l); }},
        {"mfm", 720, [](const floppy_layout& l) { return hxc_mfm_file(l); }},
        {"hfe", 720, [](const floppy_layout& l) { return hfe_file(l, 1); }},
    };
    for (const made& m : cases) {
        SCOPED_TRACE(std::string(m.floptool_format) + " " + std::to_string(m.kb));
        scratch_dir scratch;
        const std::string raw = make_floppy(scratch, m.kb);
        write_file(scratch / "image", m.write(layout_of_image(raw)));
        ASSERT_TRUE(shell(std::string("floptool flopconvert ") + m.floptool_format + " pc " + scratch / "image" +
                          " " + scratch / "back.img >/dev/null 2>&1"));
        EXPECT_TRUE(read_file(scratch / "back.img") == raw);
    }
}

}  // namespace

namespace {

// Flux dumps of damaged disks, each decoded from SCP and from KryoFlux
// streams: what reads in some revolution reads; what reads in none is
// an unreadable sector that holds what was read of it, or zeros.
struct damage_case {
    const char* name;
    unsigned kb;
    // Changes the layout (a sector left out, one added) and the flux.
    void (*damage)(floppy_layout& layout, flux_options& flux);
    bool unreadable;
    // The byte of the raw image that reads otherwise, and how it reads.
    std::size_t changed_at = 0;
    int changed_to = -1;
};
void PrintTo(const damage_case& c, std::ostream* out) { *out << c.name; }

// Track 4 of a 720K disk is cylinder 2, head 0: its sector 3 is the
// image's sector 38, inside BIG.BIN; the encoder changes the byte in the
// middle of a damaged sector's data (bit 4).
constexpr std::size_t damaged_byte = 38 * 512 + 256;

const damage_case damage_cases[] = {
    {"OneRevolutionDamagedAnotherHolds", 720,
     [](floppy_layout&, flux_options& f) {
         f.damage = {{1, 4, 9}, {}};
         f.damaged_tracks = {0, 4, 77, 159};
     },
     false},
    {"SectorDamagedInEveryRevolution", 720,
     [](floppy_layout&, flux_options& f) {
         f.damage = {{3}, {3}};
         f.damaged_tracks = {4};
     },
     true, damaged_byte, -2},
    {"SectorMissingFromItsTrack", 720,
     [](floppy_layout& l, flux_options&) { l.tracks[4].sectors.erase(l.tracks[4].sectors.begin() + 2); }, true,
     damaged_byte, 0},
    {"TrackWithAnExtraSectorOfAnotherSize", 720,
     [](floppy_layout& l, flux_options&) {
         l.tracks[3].sectors.push_back({1, 1, 19, 1, std::string(256, '\x5A')});
     },
     false},
};

class DriveFluxDamage : public testing::TestWithParam<damage_case> {};

TEST_P(DriveFluxDamage, ReadsEveryRevolutionBeforeASectorIsUnreadable) {
    const damage_case& c = GetParam();
    scratch_dir scratch;
    const std::string raw = make_floppy(scratch, c.kb);
    floppy_layout layout = layout_of_image(raw);
    flux_options flux = wobbly(layout);
    c.damage(layout, flux);
    std::string expected = raw;
    if (c.changed_to == -2) expected[c.changed_at] = static_cast<char>(expected[c.changed_at] ^ 0x10);
    if (c.changed_to >= 0) std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(c.changed_at & ~std::size_t{511}), 512, '\0');

    for (format f : {format::scp, format::kryoflux}) {
        SCOPED_TRACE(f == format::scp ? "SCP" : "KryoFlux");
        auto decoded = decode(f, write_image(scratch, f, layout, flux));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->unreadable_sectors(), c.unreadable);
        EXPECT_TRUE(all_of(*decoded) == expected);
        std::filesystem::remove_all(scratch / "image");
    }
}

INSTANTIATE_TEST_SUITE_P(Flux, DriveFluxDamage, testing::ValuesIn(damage_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An SCP file whose every revolution claims four thousand million
// intervals, all of them there up to the file's end: the decoder reads a
// bounded number of them and gives up, with no disk, soon.
TEST(DriveFluxHostile, AFluxDumpOfEndlessTransitionsIsCutOff) {
    scratch_dir scratch;
    std::string scp("SCP\x19\x80\x05\x00\xA7\x01\x00\x00\x00", 12);
    scp.resize(0x10 + 168 * 4, '\0');
    const std::size_t track_at = scp.size();
    for (int n = 0; n < 168; ++n)
        for (int k = 0; k < 4; ++k) scp[0x10 + 4 * n + k] = static_cast<char>((track_at >> (8 * k)) & 0xFF);
    scp += "TRK";
    scp += '\0';
    for (int r = 0; r < 5; ++r) {
        scp += std::string("\x00\x00\x00\x10\xFF\xFF\xFF\xFF", 8);
        const std::size_t data = 4 + 12 * 5;  // from the track's header
        for (int k = 0; k < 4; ++k) scp += static_cast<char>((data >> (8 * k)) & 0xFF);
    }
    std::string flux;
    for (int i = 0; i < 1 << 20; ++i) flux += i % 3 ? std::string("\x00\x50", 2) : std::string("\x00\x78", 2);
    while (scp.size() < (48u << 20)) scp += flux;
    write_file(scratch / "endless.scp", scp);

    auto started = std::chrono::steady_clock::now();
    auto file = dsk::open_read_only(scratch / "endless.scp");
    ASSERT_TRUE(file);
    EXPECT_FALSE(dsk::scp_image(*file));
    // Far more than the bench's figure: the sanitizer build is slow.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

}  // namespace

namespace {

// A directory is a KryoFlux stream set when its cylinder 0, head 0 file
// begins as a stream does and the set decodes to a disk; any other
// directory, stream-like names or not, is a host directory.
TEST(DriveStreamSetDirectory, IsAHostDirectoryUnlessItsStreamsHoldADisk) {
    dsk::disk_drives drives;
    struct listing_case {
        const char* name;
        std::string first_file;  // track00.0.raw
    };
    floppy_layout blank;  // an unformatted track: flux of a gap, no sector
    blank.fm = false, blank.heads = 1, blank.cell_ns = 2000, blank.track_cells = 100000;
    blank.tracks.push_back({0, 0, {}});
    const listing_case cases[] = {
        {"NamesOfStreamsHoldingText", "not a stream\n"},
        {"StreamsOfAnUnformattedDisk", kryoflux_stream(blank, 0, flux_options{})},
    };
    for (const listing_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir scratch;
        const std::string dir = scratch / "set";
        ASSERT_TRUE(shell("mkdir " + dir));
        write_file(dir + "/track00.0.raw", c.first_file);
        write_file(dir + "/track00.1.raw", c.first_file);
        drive_variable drive('A', dir);
        EXPECT_FALSE(dsk::kryoflux_directory(dir));
        EXPECT_EQ(walk_drive(drives, 'A').size(), 2u);
        EXPECT_EQ(read_drive_file(drives, "A:\\TRACK0~1.RAW").size(), c.first_file.size());
    }
}

}  // namespace
