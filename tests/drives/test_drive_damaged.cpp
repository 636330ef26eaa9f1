// Damaged images: a floppy made by mkfs.fat and mtools, then broken in one
// place.  The reader gives fewer entries or no drive, and always ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "drives/disk_services.h"
#include "drive_walk.h"
#include "fat_images.h"
#include "scratch.h"

namespace {

using namespace dsktest;
using names = std::vector<std::string>;

// The floppy's layout, read from its boot sector, and ways to break it.
struct floppy {
    std::string bytes;
    std::size_t fat = 0, root = 0, data = 0;

    unsigned u16(std::size_t at) const {
        return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
    }
    void put16(std::size_t at, unsigned v) {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>(v >> 8);
    }
    void layout() {
        fat = u16(14) * 512;
        root = fat + bytes[16] * u16(22) * 512;
        data = root + u16(17) * 32;
    }
    // The directory entry with this 11-byte name.
    std::size_t entry(const std::string& name) const {
        for (std::size_t at = root; at + 32 <= bytes.size(); at += 32)
            if (bytes.compare(at, 11, name) == 0) return at;
        throw std::runtime_error("no entry " + name);
    }
    unsigned cluster_of(const std::string& name) const { return u16(entry(name) + 26); }
    void set_cluster(const std::string& name, unsigned cluster) { put16(entry(name) + 26, cluster); }
    unsigned fat12(unsigned cluster) const {
        unsigned v = u16(fat + cluster + cluster / 2);
        return cluster & 1 ? v >> 4 : v & 0xFFF;
    }
    void set_fat12(unsigned cluster, unsigned value) {
        std::size_t at = fat + cluster + cluster / 2;
        unsigned v = u16(at);
        v = cluster & 1 ? (v & 0x000F) | (value << 4) : (v & 0xF000) | value;
        put16(at, v);
    }
};

struct damage {
    const char* what;
    void (*apply)(floppy&);
    std::optional<names> walk;  // none: the drive does not exist
};
// gtest shows a case by what it does to the image.
void PrintTo(const damage& d, std::ostream* os) { *os << d.what; }

names all_of_it() {
    names n{"A.TXT 2", "BIG.BIN 2500", "SUB\\", "SUB\\INNER\\", "SUB\\INNER\\DEEP.TXT 1"};
    for (int i = 1; i <= 20; ++i) n.push_back("SUB\\F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " 1");
    std::sort(n.begin(), n.end());
    return n;
}

names without(names n, const std::string& prefix) {
    n.erase(std::remove_if(n.begin(), n.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }),
            n.end());
    return n;
}

// The walk with the entries under one directory moved to another name.
names moved(const std::string& from, const std::string& to) {
    names n;
    for (const std::string& e : all_of_it())
        if (e.rfind(from, 0) == 0) n.push_back(to + e.substr(from.size()));
        else if (e.rfind(to.substr(0, to.size() - 1), 0) != 0) n.push_back(e);
    std::sort(n.begin(), n.end());
    return n;
}

const damage damages[] = {
    {"nothing", [](floppy&) {}, all_of_it()},
    {"file chain loops on itself",
     [](floppy& f) { f.set_fat12(f.cluster_of("BIG     BIN"), f.cluster_of("BIG     BIN")); }, all_of_it()},
    {"directory chain loops back to its start",
     [](floppy& f) {
         unsigned first = f.cluster_of("SUB        ");
         f.set_fat12(f.fat12(first), first);
     },
     all_of_it()},
    // With no end mark in the directory, the reader follows the chain to
    // where it comes back: each entry is still read once.
    {"directory chain loops back to its start, no end mark",
     [](floppy& f) {
         unsigned first = f.cluster_of("SUB        "), second = f.fat12(first);
         f.set_fat12(second, first);
         for (std::size_t e = f.data + (second - 2) * 512; e < f.data + (second - 1) * 512; e += 32)
             if (f.bytes[e] == 0) f.bytes[e] = '\xE5';
     },
     all_of_it()},
    // A file whose chain loops and whose size is larger than the disk: its
    // reading ends within the disk's clusters.
    {"file chain loops, its size more than the disk holds",
     [](floppy& f) {
         f.set_fat12(f.cluster_of("BIG     BIN"), f.cluster_of("BIG     BIN"));
         std::size_t at = f.entry("BIG     BIN") + 28;
         f.put16(at, 0);
         f.put16(at + 2, 0x0640);  // 100 MiB + 0
     },
     moved("BIG.BIN 2500", "BIG.BIN 104857600")},
    {"directory names its own parent as a child",
     [](floppy& f) { f.set_cluster("INNER      ", f.cluster_of("SUB        ")); }, without(all_of_it(), "SUB\\INNER\\")},
    // The first entry that names a directory keeps it.
    {"a second entry for the same directory",
     [](floppy& f) {
         f.bytes[f.entry("A       TXT") + 11] = 0x10;
         f.set_cluster("A       TXT", f.cluster_of("SUB        "));
     },
     moved("SUB\\", "A.TXT\\")},
    {"directory cluster out of range", [](floppy& f) { f.set_cluster("SUB        ", 0xFF0); },
     without(all_of_it(), "SUB\\")},
    // A line end in a name would break a catalogue line.
    {"control character in a name", [](floppy& f) { f.bytes[f.entry("A       TXT") + 1] = '\n'; },
     moved("A.TXT ", "A_.TXT ")},
    {"file cluster out of range", [](floppy& f) { f.set_cluster("BIG     BIN", 0xFF0); }, all_of_it()},
    {"free cluster in a chain", [](floppy& f) { f.set_fat12(f.cluster_of("BIG     BIN"), 0); }, all_of_it()},
    // An image cut short reads as far as it goes: entries past its end are
    // missing, clusters past it read as empty.
    {"cut off after the root directory", [](floppy& f) { f.bytes.resize(f.data + 512); },
     names{"A.TXT 2", "BIG.BIN 2500", "SUB\\"}},
    {"cut off in the FAT", [](floppy& f) { f.bytes.resize(f.fat + 1000); }, names{}},
    {"cut off in the boot sector", [](floppy& f) { f.bytes.resize(100); }, std::nullopt},
    {"empty", [](floppy& f) { f.bytes.clear(); }, std::nullopt},
    {"sector size 0", [](floppy& f) { f.put16(11, 0); }, std::nullopt},
    {"sector size 700", [](floppy& f) { f.put16(11, 700); }, std::nullopt},
    {"3 sectors per cluster", [](floppy& f) { f.bytes[13] = 3; }, std::nullopt},
    {"no FAT", [](floppy& f) { f.bytes[16] = 0; }, std::nullopt},
    {"FAT of size 0", [](floppy& f) { f.put16(22, 0); }, std::nullopt},
    {"no sectors", [](floppy& f) { f.put16(19, 0); }, std::nullopt},
    {"more tables than sectors", [](floppy& f) { f.put16(14, 0xFFFF); }, std::nullopt},
    {"boot sector all ones", [](floppy& f) { std::fill(f.bytes.begin(), f.bytes.begin() + 512, '\xFF'); },
     std::nullopt},
};

class DriveDamagedImage : public ::testing::TestWithParam<damage> {};

TEST_P(DriveDamagedImage, GivesFewerEntriesOrNoDriveAndEnds) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    std::string image = scratch / "floppy.img", big = scratch / "big", one = scratch / "one";
    std::string make = "mkfs.fat -C " + image + " 1440 && printf 'a\\n' >" + scratch / "a" + " && printf x >" + one +
                       " && head -c 2500 /dev/zero >" + big + " && mcopy -i " + image + " " + scratch / "a" +
                       " ::A.TXT && mcopy -i " + image + " " + big + " ::BIG.BIN && mmd -i " + image +
                       " ::SUB ::SUB/INNER && mcopy -i " + image + " " + one + " ::SUB/INNER/DEEP.TXT";
    for (int i = 1; i <= 20; ++i)
        make += " && mcopy -i " + image + " " + one + " ::SUB/F" + (i < 10 ? "0" : "") + std::to_string(i);
    ASSERT_TRUE(mtools(make));
    floppy f{read_file(image)};
    f.layout();
    GetParam().apply(f);
    write_file(image, f.bytes);

    drive_variable drive('A', image);
    if (!GetParam().walk) {
        EXPECT_EQ(drives.disk_free_bytes('A'), -1);
        EXPECT_EQ(walk_drive(drives, 'A'), names{});
        EXPECT_FALSE(drives.volume_label('A'));
        EXPECT_FALSE(drives.open_drive_file("A:\\A.TXT"));
        return;
    }
    EXPECT_GE(drives.disk_free_bytes('A'), 0);
    names walked = walk_drive(drives, 'A');
    EXPECT_EQ(walked, *GetParam().walk);
    // Every file reads to an end, however its chain is broken.
    for (const std::string& e : walked) {
        if (e.back() == '\\') continue;
        std::string content = read_drive_file(drives, "A:\\" + e.substr(0, e.find(' ')));
        EXPECT_LE(content.size(), 2500u) << e;
    }
}

INSTANTIATE_TEST_SUITE_P(Drive, DriveDamagedImage, ::testing::ValuesIn(damages), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

}  // namespace
