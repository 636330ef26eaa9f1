// DSKSCAN where the disk or the machine fails it: a read error in the
// middle of the walk, a tree nested thousands of levels deep, memory that
// runs out (in all four programs), and lists that are symbolic links.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue_dir.h"
#include "fat_images.h"
#include "fault_seam.h"
#include "list_files.h"
#include "scratch.h"

using namespace dsktest;

namespace {

const std::string old_master = crlf("ALPHA.txt       1200 003/\nOLD.txt            1 007/gone\n");
const std::string old_free = crlf("  100K 003 \n");
const std::string read_error = "\tERROR reading disk in drive A: no update of DSKMAST.DSK.\n";

// A floppy with files in the root and in two levels of directories.
std::string make_floppy(const scratch_dir& scratch) {
    std::string image = scratch / "disk.img", f = scratch / "f";
    write_file(f, std::string(3000, 'x'));
    std::string make = "mkfs.fat -C " + image + " 360 >/dev/null && mmd -i " + image + " ::SUB ::SUB/INNER";
    for (const char* name : {"::ROOT.TXT", "::SUB/ONE.TXT", "::SUB/TWO.TXT", "::SUB/INNER/DEEP.TXT"})
        make += " && mcopy -i " + image + " " + f + " " + name;
    return mtools(make) ? image : "";
}

}  // namespace

TEST(DskscanMends, AReadErrorDuringTheWalkLeavesTheDisksLinesAsTheyWere) {
    scratch_dir scratch;
    const std::string image = make_floppy(scratch);
    ASSERT_FALSE(image.empty());
    catalogue_dir cat(old_master, old_free);
    run_options options = drive_options({{"DSK_DRIVE_A", image}}, {"a"});
    run_result normal = run_with_faults(cat.lists(), "dskscan", "7\n", "", options);
    ASSERT_EQ(normal.status, 0) << normal.err;
    const std::string new_master = cat.master();
    ASSERT_NE(new_master.find("DEEP.txt"), std::string::npos);

    // An I/O error on each read of the image in turn, until past the last
    // read the run makes (a run of normal runs: a failed read while the
    // kind of the image is still being told can pass unnoticed, rightly).
    int told = 0, normal_in_a_row = 0;
    for (int n = 1; n < 500 && normal_in_a_row < 50; ++n) {
        write_file(cat.file("DSKMAST.DSK"), old_master);
        write_file(cat.file("DSKFREE.DSK"), old_free);
        run_result r = run_with_faults(cat.lists(), "dskscan", "7\n", "pread:" + std::to_string(n) + ":5", options);
        const std::string master = cat.master();
        // Never a part of the disk passed off as the whole.
        ASSERT_TRUE(master == old_master || master == new_master) << "read " << n << "\n" << master;
        if (r.err.find(read_error) != std::string::npos) {
            ++told;
            EXPECT_EQ(r.status, 1) << "read " << n;
            EXPECT_EQ(master, old_master) << "read " << n;
            EXPECT_EQ(r.err.find(read_error), r.err.rfind(read_error));
        }
        const bool as_normal = r.status == 0 && r.out == normal.out && r.err == normal.err && master == new_master;
        normal_in_a_row = as_normal ? normal_in_a_row + 1 : 0;
    }
    EXPECT_GT(told, 0);
}

namespace {

// A FAT16 image made by mkfs.fat, with a chain of directories `depth`
// deep written into it ("D" in "D" in ...), one cluster each, every ".."
// right; a file TOP.TXT in the root and F.TXT at the levels `files_at`.
std::string make_deep_image(const scratch_dir& scratch, int depth, std::vector<int> files_at) {
    std::string image = scratch / "deep.img";
    if (!mtools("mkfs.fat -C -F 16 -s 1 -r 32 " + image + " 16384 >/dev/null")) return "";
    std::string b = read_file(image);
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
    };
    auto put16 = [&](std::size_t at, unsigned v) {
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>(v >> 8);
    };
    const std::size_t bps = u16(11), fat = u16(14) * bps, fats = static_cast<unsigned char>(b[16]);
    const std::size_t fat_bytes = u16(22) * bps, root = fat + fats * fat_bytes, data = root + u16(17) * 32;
    const std::size_t cluster_bytes = bps * static_cast<unsigned char>(b[13]);
    auto entry = [&](std::size_t at, const char* name11, unsigned attr, unsigned cluster) {
        std::memcpy(&b[at], name11, 11);
        b[at + 11] = static_cast<char>(attr);
        put16(at + 26, cluster);
    };
    entry(root, "TOP     TXT", 0x20, 0);
    entry(root + 32, "D          ", 0x10, 2);
    for (int level = 1; level <= depth; ++level) {
        const unsigned cluster = 1 + static_cast<unsigned>(level);
        const std::size_t at = data + (cluster - 2) * cluster_bytes;
        if (at + cluster_bytes > b.size()) return "";
        entry(at, ".          ", 0x10, cluster);
        entry(at + 32, "..         ", 0x10, level == 1 ? 0 : cluster - 1);
        std::size_t next = at + 64;
        if (level < depth) {
            entry(next, "D          ", 0x10, cluster + 1);
            next += 32;
        }
        if (std::find(files_at.begin(), files_at.end(), level) != files_at.end()) entry(next, "F       TXT", 0x20, 0);
        for (std::size_t f = 0; f < fats; ++f) put16(fat + f * fat_bytes + cluster * 2, 0xFFFF);
    }
    write_file(image, b);
    return image;
}

// The largest resident size of the runs of a test.
long max_child_rss_kib() {
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// The processor time the finished runs of a test have taken, user and
// system: unlike the time on the clock, it does not grow when other work
// on the machine takes the processors.
std::chrono::microseconds child_cpu_time() {
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto micros = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build is unoptimised, checks every access and keeps freed
// memory in quarantine: the ceilings hold for the programs as built.
constexpr int ceiling_factor = 10;
#else
constexpr int ceiling_factor = 1;
#endif

}  // namespace

TEST(DskscanMends, SixteenThousandNestedDirectoriesEndWithinTwoSecondsAnd64MiB) {
    scratch_dir scratch;
    // "d\d\...": 2048 levels make a path text of 4095 characters, the
    // next level would pass 4096 and is not entered.
    const std::string image = make_deep_image(scratch, 16000, {2048, 2049});
    ASSERT_FALSE(image.empty());
    catalogue_dir cat("", "");
    const long rss_before = max_child_rss_kib();
    const auto cpu_before = child_cpu_time();
    run_result r = cat.run("dskscan", "7\n", drive_options({{"DSK_DRIVE_A", image}}, {"a"}));
    const auto took = child_cpu_time() - cpu_before;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LT(took, std::chrono::seconds(2 * ceiling_factor));
    const long rss = max_child_rss_kib();
    if (rss > rss_before) {
        EXPECT_LT(rss, 64 * 1024 * ceiling_factor) << "KiB";
    }

    std::string deepest;
    for (int level = 1; level <= 2048; ++level) deepest += level == 1 ? "d" : "\\d";
    EXPECT_EQ(cat.master(), crlf("F.txt              0 007/" + deepest + "\nTOP.txt            0 007/\n"));
    const std::string told = "\tDirectories nested too deep in drive A: not catalogued below 4096 characters of path.\n";
    ASSERT_NE(r.err.find(told), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(told), r.err.rfind(told));  // once for the disk
}

TEST(DskscanMends, MemoryThatRunsOutEndsEveryProgramWithItsMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' allocator reserves far more address space than the limit";
#endif
    // One line of 60 MB in each list, read under an address-space limit
    // of 60 MB.
    catalogue_dir cat;
    std::string huge(60'000'000, 'x');
    write_file(cat.file("DSKMAST.DSK"), huge);
    write_file(cat.file("DSKFREE.DSK"), huge);
    std::string disk = cat.disk("a");
    put_file(disk + "/A.TXT", "a");
    struct { const char* program; const char* args; const char* input; } cases[] = {
        {"dskscan", " a", "7\n"}, {"dsklist", "", "\n"}, {"dskdrop", "", "3\n"}, {"dskhole", "", "\n"}};
    for (const auto& c : cases) {
        run_options o = drive_options({{"DSK_DRIVE_A", disk}});
        o.cwd = cat.lists();
        o.input = c.input;
        run_result r = run_command({"sh", "-c", "ulimit -v 60000 && exec " + program_path(c.program) + c.args}, o);
        EXPECT_EQ(r.status, 1) << c.program;
        EXPECT_TRUE(r.err.ends_with("ERROR allocating memory.\n")) << c.program << "\n" << r.err.substr(0, 300);
    }
}

TEST(DskscanMends, ListsThatAreSymbolicLinksAreRewrittenWhereTheyPoint) {
    catalogue_dir cat;
    std::string elsewhere = cat.scratch("kept");
    ASSERT_TRUE(shell("mkdir -p " + elsewhere));
    write_file(elsewhere + "/master.txt", old_master);
    write_file(elsewhere + "/free.txt", old_free);
    ASSERT_TRUE(shell("cd " + cat.lists() + " && rm -f DSKMAST.DSK DSKFREE.DSK && ln -s ../kept/master.txt DSKMAST.DSK && "
                      "ln -s " + elsewhere + "/free.txt DSKFREE.DSK"));
    std::string disk = cat.disk("a");
    put_file(disk + "/NEW.TXT", "12345");
    run_result r = cat.run("dskscan", "7\n", drive_options({{"DSK_DRIVE_A", disk}}, {"a"}));
    ASSERT_EQ(r.status, 0) << r.err;
    run_result d = cat.run("dskdrop", "3\n");
    ASSERT_EQ(d.status, 0) << d.err;

    // The links stay links, and the files they name hold the new lists.
    for (const char* name : {"DSKMAST.DSK", "DSKFREE.DSK"}) {
        struct stat st {};
        ASSERT_EQ(lstat(cat.file(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    }
    EXPECT_EQ(read_file(elsewhere + "/master.txt"), crlf("NEW.txt            5 007/\n"));
    EXPECT_TRUE(read_file(elsewhere + "/free.txt").ends_with(" 007 \r\n"));
    EXPECT_EQ(read_file(elsewhere + "/free.txt").find("003"), std::string::npos);
    // Temporary and backup files beside the files, none beside the links.
    EXPECT_EQ(read_file(elsewhere + "/DSKMAST.BAK"), crlf("ALPHA.txt       1200 003/\nNEW.txt            5 007/\n"));
    EXPECT_TRUE(exists(elsewhere + "/DSKFREE.BAK"));
    dir_snapshot here = snapshot(cat.lists());
    for (const char* name : {"DSKMAST.BAK", "DSKFREE.BAK", "DSKMAST.$$$", "DSKFREE.$$$"})
        EXPECT_EQ(here.count(name), 0u) << name;
}
