// CD images that keep raw sectors or describe their tracks in a sheet:
// cue sheets, CloneCD, Alcohol and Nero images, made here from an ISO image
// that genisoimage writes.  bchunk and cd-info read them back as the
// reference for the track layout; isoinfo reads the ISO for the tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "catalogue_dir.h"
#include "cd_sectors.h"
#include "drive_walk.h"
#include "drives/disk_services.h"
#include "fat_images.h"
#include "iso_listing.h"
#include "scratch.h"

namespace {

using namespace dsktest;

std::string output_of(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) ::pclose(p);
    return out;
}

// An ISO image of a small tree with the label DISK 042; its bytes.
std::string make_iso(const scratch_dir& scratch) {
    put_file(scratch / "tree/IDENT.SYS", "Disk 042$\r\n");
    put_file(scratch / "tree/README.TXT", "read me\n");
    put_file(scratch / "tree/SUB/INNER/BIG.DAT", std::string(70000, 'x'));
    EXPECT_TRUE(shell("genisoimage -quiet -V 'DISK 042' -o " + scratch / "cd.iso" + " " + scratch / "tree"));
    return read_file(scratch / "cd.iso");
}

// The drive reads the CD of make_iso.
void expect_the_cd(dsk::disk_drives& drives, char drive, const std::string& iso_path) {
    EXPECT_EQ(walk_drive(drives, drive), isoinfo_view(iso_path, {}));
    EXPECT_EQ(drives.volume_label(drive), "DISK 042   ");
    EXPECT_EQ(drives.disk_free_bytes(drive), 0);
    EXPECT_EQ(read_drive_file(drives, std::string(1, drive) + ":\\IDENT.SYS"), "Disk 042$\r\n");
    EXPECT_TRUE(read_drive_file(drives, std::string(1, drive) + ":\\SUB\\INNER\\BIG.DAT") == std::string(70000, 'x'));
}

struct sheet_case {
    const char* name;
    cd_mode mode;
    // How the tracks lie: "data", "data+audio" (one file), "data|audio"
    // (a file each), "audio+data" (the data track second, after a pregap).
    std::string layout;
    bool drive_names_sheet;
};
void PrintTo(const sheet_case& c, std::ostream* out) { *out << c.name; }

class DriveCueSheet : public testing::TestWithParam<sheet_case> {};

TEST_P(DriveCueSheet, ReadsTheFirstDataTrackAsBchunkExtractsIt) {
    dsk::disk_drives drives;
    const sheet_case& c = GetParam();
    scratch_dir scratch;
    const std::string iso = make_iso(scratch);
    const std::string data = raw_data_sectors(iso, c.mode);
    const std::string mode = c.mode == cd_mode::mode1 ? "MODE1/2352" : "MODE2/2352";
    const std::uint32_t sectors = static_cast<std::uint32_t>(iso.size() / 2048);
    auto msf = [](std::uint32_t frames) {
        char text[16];
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 75 / 60, frames / 75 % 60, frames % 75);
        return std::string(text);
    };
    // The sheet names the file in lower case; it is spelt in upper case.
    std::string bin, sheet = "REM made for a test\r\nFILE \"cd.bin\" BINARY\r\n";
    if (c.layout == "audio+data") {
        bin = audio_sectors(300) + std::string(150 * 2352, '\0') + data;
        sheet += "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n  TRACK 02 " + mode + "\r\n    INDEX 00 " + msf(300) +
                 "\r\n    INDEX 01 " + msf(450) + "\r\n";
    } else {
        bin = data;
        sheet += "  TRACK 01 " + mode + "\r\n    INDEX 01 00:00:00\r\n";
        if (c.layout == "data+audio") {
            bin += audio_sectors(400);
            sheet += "  TRACK 02 AUDIO\r\n    INDEX 00 " + msf(sectors) + "\r\n    INDEX 01 " + msf(sectors + 150) + "\r\n";
        }
        if (c.layout == "data|audio") {
            put_file(scratch / "AUDIO.BIN", audio_sectors(400));
            sheet += "FILE \"audio.bin\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:00:00\r\n";
        }
    }
    put_file(scratch / "CD.BIN", bin);
    put_file(scratch / "cd.cue", sheet);

    // bchunk takes out of the file the data track that was put in.
    put_file(scratch / "bchunk.cue", sheet.substr(0, sheet.find("FILE \"audio.bin\"")));
    ASSERT_TRUE(shell("cd " + scratch.path() + " && bchunk CD.BIN bchunk.cue out >/dev/null 2>&1"));
    EXPECT_EQ(read_file(output_of("ls " + scratch.path() + "/out*.iso | tr -d '\\n'")), iso);

    drive_variable drive('A', scratch / (c.drive_names_sheet ? "cd.cue" : "CD.BIN"));
    expect_the_cd(drives, 'A', scratch / "cd.iso");
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, DriveCueSheet,
    testing::Values(sheet_case{"mode1", cd_mode::mode1, "data", true},
                    sheet_case{"mode2_form1", cd_mode::mode2_form1, "data", true},
                    sheet_case{"mode1_then_audio", cd_mode::mode1, "data+audio", true},
                    sheet_case{"mode2_then_audio_file", cd_mode::mode2_form1, "data|audio", true},
                    sheet_case{"audio_then_mode1", cd_mode::mode1, "audio+data", true},
                    // The raw sectors alone, named without their sheet.
                    sheet_case{"bin_alone_mode1", cd_mode::mode1, "data+audio", false},
                    sheet_case{"bin_alone_mode2", cd_mode::mode2_form1, "data", false}),
    [](const testing::TestParamInfo<sheet_case>& info) { return std::string(info.param.name); });

// cd-info reads a sheet with a data and an audio track as two tracks, the
// first of them data: the sheets above are what CD tools take them for.
TEST(DriveCueSheet, CdInfoReadsTheSheetsTracks) {
    scratch_dir scratch;
    const std::string iso = make_iso(scratch);
    put_file(scratch / "cd.bin", raw_data_sectors(iso, cd_mode::mode1) + audio_sectors(400));
    // 213 sectors of data: the audio track begins at 00:02:63.
    ASSERT_EQ(iso.size() / 2048, 213u);
    put_file(scratch / "cd.cue", "FILE \"cd.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    INDEX 01 00:02:63\n");
    const std::string info =
        output_of("cd-info --no-device-info --no-cddb --no-header -q --cue-file " + scratch / "cd.cue" + " 2>&1");
    EXPECT_NE(info.find("  1: 00:02:00  000000 data "), std::string::npos) << info;
    EXPECT_NE(info.find("  2: 00:04:63  000213 audio"), std::string::npos) << info;
    EXPECT_NE(info.find("ISO 9660: " + std::to_string(iso.size() / 2048) + " blocks, label `DISK 042"),
              std::string::npos)
        << info;
}

// A sheet may name files only in its own folder: a name that climbs out
// of it or is absolute makes the sheet refused, even where the file it
// names is a CD, and the banner says why.
TEST(DriveCueSheet, SheetNamingAFileOutsideItsFolderIsRefusedWithTheReason) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    const std::string iso = make_iso(scratch);
    put_file(scratch / "elsewhere/cd.bin", raw_data_sectors(iso, cd_mode::mode1));
    put_file(scratch / "sheets/tracks/cd.bin", raw_data_sectors(iso, cd_mode::mode1));
    const std::string outside = "no disk in it: its cue sheet names a file outside its folder";
    struct {
        std::string name;
        std::string reason;  // empty: the sheet is read
    } cases[] = {
        {"tracks/cd.bin", ""},
        {"tracks\\cd.bin", ""},
        {"../elsewhere/cd.bin", outside},
        {"..\\elsewhere\\cd.bin", outside},
        {"tracks/../../elsewhere/cd.bin", outside},
        {scratch / "elsewhere/cd.bin", outside},
        {scratch / "sheets/tracks/cd.bin", outside},
        {"C:\\CD\\cd.bin", outside},
        {"missing.bin", "no disk in it: the file its cue sheet names is not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put_file(scratch / "sheets/cd.cue", "FILE \"" + c.name + "\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
        drive_variable drive('C', scratch / "sheets/cd.cue");
        if (c.reason.empty()) {
            expect_the_cd(drives, 'C', scratch / "cd.iso");
            continue;
        }
        EXPECT_EQ(drives.disk_free_bytes('C'), -1);
        EXPECT_EQ(drives.describe_drives(), "Drives: C: " + c.reason + ": " + scratch / "sheets/cd.cue");
    }
}

// CloneCD keeps raw sectors in .img beside its control file; Alcohol in
// .mdf beside its descriptor, with or without subchannel data after each
// sector.  The drive names the sheet or the image.
TEST(DriveCdSheets, CloneCdAndAlcoholImagesReadTheirDataTrack) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    const std::string iso = make_iso(scratch);
    const std::uint32_t sectors = static_cast<std::uint32_t>(iso.size() / 2048);
    struct {
        const char* sheet;
        std::string sheet_text;
        const char* image;
        std::string image_bytes;
    } cases[] = {
        {"game.ccd", clonecd_control(cd_mode::mode1, sectors, 300), "game.img",
         raw_data_sectors(iso, cd_mode::mode1) + audio_sectors(300)},
        {"GAME2.CCD", clonecd_control(cd_mode::mode2_form1, sectors, 0), "GAME2.IMG",
         raw_data_sectors(iso, cd_mode::mode2_form1)},
        {"disc.mds", alcohol_descriptor(), "disc.mdf", raw_data_sectors(iso, cd_mode::mode1)},
        {"disc2.mds", alcohol_descriptor(), "disc2.MDF", raw_data_sectors(iso, cd_mode::mode1, 0, true)},
        {"disc3.mds", alcohol_descriptor(), "disc3.mdf", iso},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        put_file(scratch / c.sheet, c.sheet_text);
        put_file(scratch / c.image, c.image_bytes);
        for (const char* named : {c.sheet, c.image}) {
            drive_variable drive('D', scratch / named);
            expect_the_cd(drives, 'D', scratch / "cd.iso");
        }
    }
    // A sheet whose image is missing holds no disk.
    put_file(scratch / "lost.ccd", clonecd_control(cd_mode::mode1, sectors, 0));
    put_file(scratch / "lost.mds", alcohol_descriptor());
    for (const char* named : {"lost.ccd", "lost.mds"}) {
        drive_variable drive('D', scratch / named);
        EXPECT_EQ(drives.disk_free_bytes('D'), -1) << named;
    }
}

// Nero images: disc-at-once (64-bit chunks) with a raw data track of mode
// 1 and an audio track, or one of mode 2; track-at-once (32-bit chunks)
// with one track of 2048-byte sectors.  cd-info reads the same tracks.
TEST(DriveCdSheets, NeroImagesReadTheirDataTrackAsCdInfoFindsIt) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    const std::string iso = make_iso(scratch);
    const std::string raw = raw_data_sectors(iso, cd_mode::mode1), audio = audio_sectors(300);
    const std::string raw2 = raw_data_sectors(iso, cd_mode::mode2_form1);
    struct {
        const char* name;
        std::string image;
        const char* first_type;  // what cd-info lists
        int tracks;
    } cases[] = {
        {"dao.nrg",
         nero_image(raw + audio, {{0, raw.size(), 2352, 0}, {raw.size(), raw.size() + audio.size(), 2352, 7}}, true),
         "data", 2},
        {"dao_mode2.nrg", nero_image(raw2, {{0, raw2.size(), 2352, 6}}, true), "XA", 1},
        {"tao.nrg", nero_image(iso, {{0, iso.size(), 2048, 0}}, false), "data", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put_file(scratch / c.name, c.image);
        const std::string info = output_of("cd-info --no-device-info --no-cddb --no-header -q --no-analyze --nrg-file " +
                                           scratch / c.name + " 2>&1");
        EXPECT_NE(info.find("Track List (1 - " + std::to_string(c.tracks) + ")"), std::string::npos) << info;
        EXPECT_NE(info.find("  1: 00:02:00  000000 " + std::string(c.first_type) + " "), std::string::npos) << info;
        drive_variable drive('N', scratch / c.name);
        expect_the_cd(drives, 'N', scratch / "cd.iso");
    }
}

}  // namespace
