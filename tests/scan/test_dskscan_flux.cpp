// DSKSCAN on bitcell images and flux dumps of FAT floppies, made by the
// tests' own encoder from raw images: each is catalogued as mtools reads
// its raw image; KryoFlux stream sets come in a directory or an archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_dir.h"
#include "fat_images.h"
#include "floppy_encoder.h"

using namespace dsktest;

namespace {

// A floppy of `kb` KiB in `path`, labelled DISK <number>, with files.
std::string make_floppy(const std::string& path, unsigned kb, const std::string& number) {
    EXPECT_TRUE(mtools("mkfs.fat -C " + path + " " + std::to_string(kb) + " >/dev/null && mlabel -i " + path +
                       " '::DISK " + number + "' && seq 1 20000 | head -c 60000 >" + path +
                       ".data && mcopy -i " + path + " " + path + ".data ::NUMBERS.TXT && mmd -i " + path +
                       " ::SUB && mcopy -i " + path + " " + path + ".data ::SUB/INNER" + number + ".DAT"));
    return read_file(path);
}

// Flux from a drive 4 % fast.
flux_options wobbly(const floppy_layout& layout) { return drive_flux(layout, 0.96); }

struct flux_case {
    const char* name;
    unsigned kb;
    // Writes the disk's layout where the drive will name it.
    void (*write)(const std::string& path, const floppy_layout& layout);
};
void PrintTo(const flux_case& c, std::ostream* out) { *out << c.name; }

const flux_case flux_cases[] = {
    {"Hfe1", 720, [](const std::string& p, const floppy_layout& l) { write_file(p, hfe_file(l, 1)); }},
    {"Hfe3", 1440, [](const std::string& p, const floppy_layout& l) { write_file(p, hfe_file(l, 3)); }},
    {"HxcMfm", 360, [](const std::string& p, const floppy_layout& l) { write_file(p, hxc_mfm_file(l)); }},
    {"Image86f", 720, [](const std::string& p, const floppy_layout& l) { write_file(p, file_86f(l)); }},
    {"Scp", 1440, [](const std::string& p, const floppy_layout& l) { write_file(p, scp_file(l, wobbly(l))); }},
    {"KryoFluxDirectory", 720,
     [](const std::string& p, const floppy_layout& l) { write_kryoflux_set(p, l, wobbly(l)); }},
};

class DskscanFlux : public testing::TestWithParam<flux_case> {};

TEST_P(DskscanFlux, CataloguesTheDiskAsMtoolsReadsItsRawImage) {
    const flux_case& c = GetParam();
    catalogue_dir cat;
    const std::string raw = cat.scratch("disk.img"), image = cat.scratch("disk.flux");
    c.write(image, layout_of_image(make_floppy(raw, c.kb, "042")));
    const mtools_view view = view_with_mtools(raw);

    run_result r = cat.run("dskscan", "\n", drive_options({{"DSK_DRIVE_A", image}}, {"a"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Volume Label = DISK 042"), std::string::npos) << r.out;
    EXPECT_EQ(cat.master(), master_of(view));
    char free_field[40];
    std::snprintf(free_field, sizeof free_field, "%5lluK 042 DISK", static_cast<unsigned long long>(view.free_bytes / 1024));
    EXPECT_EQ(cat.free(), crlf(std::string(free_field) + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Formats, DskscanFlux, testing::ValuesIn(flux_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An archive holding two stream sets, an image and a text file: each set is
// one disk, in the archive's order, catalogued as its raw image is.
TEST(DskscanFluxArchive, EachStreamSetInTheArchiveIsOneDisk) {
    catalogue_dir cat;
    const std::string dir = cat.disk("box");
    std::vector<std::string> raws;
    for (int n = 1; n <= 3; ++n) {
        const std::string number = "00" + std::to_string(n);
        raws.push_back(dir + "/f" + number + ".img");
        const std::string raw = make_floppy(raws.back(), 360, number);
        if (n != 2) write_kryoflux_set(dir + "/set" + number, layout_of_image(raw), wobbly(layout_of_image(raw)));
    }
    write_file(dir + "/notes.txt", "three disks\n");
    ASSERT_TRUE(shell("cd " + dir + " && zip -q -r box.zip notes.txt set001 f002.img set003"));

    run_result r = cat.run("dskscan", "\n\n\n\n\n\n", drive_options({{"DSK_DRIVE_A", dir + "/box.zip"}}, {"a"}));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::size_t one = r.out.find("Label = DISK 001"), two = r.out.find("Label = DISK 002"),
                      three = r.out.find("Label = DISK 003");
    ASSERT_NE(three, std::string::npos) << r.out;
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);

    catalogue_dir expected;
    for (const std::string& raw : raws)
        EXPECT_EQ(expected.run("dskscan", "\n", drive_options({{"DSK_DRIVE_A", raw}}, {"a"})).status, 0);
    EXPECT_EQ(cat.master(), expected.master());
    EXPECT_EQ(cat.free(), expected.free());
}

}  // namespace
