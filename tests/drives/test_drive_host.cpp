// Host directories as drives: MS-DOS names and aliases for every host name,
// attributes, links that must not loop a walk, directories that cannot be
// read, free space, and the label of the file system.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "catalogue_dir.h"
#include "drives/disk_services.h"
#include "drive_walk.h"
#include "fat_images.h"
#include "scratch.h"

namespace {

using namespace dsktest;
using names = std::vector<std::string>;

std::map<std::string, std::uint8_t> entries_of(dsk::disk_drives& drives, const std::string& pattern) {
    std::map<std::string, std::uint8_t> found;
    dsk::search_area area;
    for (int r = drives.find_first(pattern, area, dsk::search_everything); r == dsk::search_found;
         r = dsk::find_next(area))
        found[area.name] = area.attributes;
    return found;
}

TEST(DriveHostNames, LongAndOddNamesGetStableAliases) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    std::string disk = scratch / "disk";
    struct { const char* host; const char* reported; } cases[] = {
        {"long name one.txt", "LONGNA~1.TXT 1"},
        {"long name two.txt", "LONGNA~2.TXT 1"},
        {"another long.doc", "ANOTHE~1.DOC 1"},
        {"README.TXT", "README.TXT 1"},    // valid: kept
        {"readme.txt", "README~1.TXT 1"},  // the same but for case, later in byte order
        {"ok.txt", "ok.txt 1"},            // valid in any case
        {".profile", "PROFIL~1 1"},        // a leading dot is never valid
        {"my file.c", "MYFILE~1.C 1"},
        {"a.b.c.txt", "ABC~1.TXT 1"},
        {"page.html", "PAGE~1.HTM 1"},
        {"bell\x07name", "BELL_N~1 1"},
        {"line\nend.txt", "LINE_E~1.TXT 1"},
        {"verylongname", "VERYLO~1 1"},
        {"a+b,c;d=e[f].x", "A_B_C_~1.X 1"},
        {"Program Files/setup.ini", "PROGRA~1\\setup.ini 1"},
        // An alias never takes a name that a file has.
        {"clash/LONGNA~1.TXT", "clash\\LONGNA~1.TXT 1"},
        {"clash/long name one.txt", "clash\\LONGNA~2.TXT 1"},
        // Past ~9 the base gives up a character for the number.
        {"ten/long name 01.txt", "ten\\LONGNA~1.TXT 1"},
        {"ten/long name 09.txt", "ten\\LONGNA~9.TXT 1"},
        {"ten/long name 10.txt", "ten\\LONGN~10.TXT 1"},
        // The limits count bytes, and a character that does not fit whole
        // goes whole: "\u00e9" is two bytes, "\u20ac" three.
        {"utf/abcde\u00e9fgh.txt", "utf\\ABCDE~1.TXT 1"},
        {"utf/abcd\u00e9fgh.txt", "utf\\ABCD\u00e9~1.TXT 1"},
        {"utf/abcd\u20acxyz.txt", "utf\\ABCD~1.TXT 1"},
        {"utf/abc\u20acxyz.txt", "utf\\ABC\u20ac~1.TXT 1"},
        {"utf/long.a\u20ac", "utf\\LONG~1.A 1"},
    };
    for (const auto& c : cases) put_file(disk + "/" + c.host, "x");
    for (int i = 2; i <= 8; ++i) put_file(disk + "/ten/long name 0" + std::to_string(i) + ".txt", "x");

    drive_variable drive('A', disk);
    names first = walk_drive(drives, 'A');
    for (const auto& c : cases)
        EXPECT_NE(std::find(first.begin(), first.end(), c.reported), first.end()) << c.host << " -> " << c.reported;
    EXPECT_EQ(first.size(), std::size(cases) + 7 + 4);  // the other seven of ten/, and four directories
    EXPECT_EQ(walk_drive(drives, 'a'), first);

    // Reading goes by the same names, in any case.
    EXPECT_EQ(read_drive_file(drives, "a:\\progra~1\\SETUP.INI"), "x");
    EXPECT_EQ(read_drive_file(drives, "A:\\LONGNA~2.TXT"), "x");
    EXPECT_EQ(read_drive_file(drives, "A:\\Ok.Txt"), "x");
}

TEST(DriveHostNames, AttributesAndDotEntries) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    std::string disk = scratch / "disk";
    put_file(disk + "/LOCKED.TXT", "12345");
    put_file(disk + "/.hidden", "");
    put_file(disk + "/SUB/IN.TXT", "");
    ASSERT_EQ(::chmod((disk + "/LOCKED.TXT").c_str(), 0444), 0);
    drive_variable drive('A', disk);

    auto root = entries_of(drives, "A:\\*.*");
    EXPECT_EQ(root, (std::map<std::string, std::uint8_t>{
                        {"HIDDEN~1", dsk::attr_hidden}, {"LOCKED.TXT", dsk::attr_read_only}, {"SUB", dsk::attr_directory}}));
    auto sub = entries_of(drives, "A:\\SUB\\*.*");
    EXPECT_EQ(sub, (std::map<std::string, std::uint8_t>{
                       {".", dsk::attr_directory}, {"..", dsk::attr_directory}, {"IN.TXT", 0}}));
    dsk::search_area area;
    ASSERT_EQ(drives.find_first("A:\\LOCKED.TXT", area, 0), dsk::search_found);
    EXPECT_EQ(area.size, 5u);
    // A mask without the hidden bit does not find the hidden file.
    EXPECT_EQ(drives.find_first("A:\\HIDDEN~1", area, dsk::attr_directory), dsk::search_file_not_found);
}

TEST(DriveHostLinks, LinksToFilesCountAndNoOtherLinkIsFollowed) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    std::string disk = scratch / "disk";
    put_file(disk + "/REAL.TXT", "abc");
    put_file(disk + "/SUB/FILE.TXT", "");
    ASSERT_TRUE(shell("cd '" + disk + "' && ln -s REAL.TXT TOFILE.TXT && ln -s SUB TODIR && ln -s NOWHERE DANGLE"
                      " && ln -s SELF SELF && cd SUB && ln -s .. UP && ln -s ../SUB AGAIN"));
    drive_variable drive('A', disk);
    EXPECT_EQ(walk_drive(drives, 'A'), (names{"REAL.TXT 3", "SUB\\", "SUB\\FILE.TXT 0", "TOFILE.TXT 3"}));
    EXPECT_EQ(read_drive_file(drives, "A:\\TOFILE.TXT"), "abc");
}

TEST(DriveHostLinks, ABindMountOfAnAncestorIsNotEntered) {
    dsk::disk_drives drives;
    if (!running_as_root()) GTEST_SKIP() << "a bind mount needs root";
    scratch_dir scratch;
    std::string disk = scratch / "disk";
    put_file(disk + "/TOP.TXT", "");
    put_file(disk + "/SUB/LOOP/.keep", "");
    if (!shell("mount --bind '" + disk + "' '" + disk + "/SUB/LOOP' 2>/dev/null")) GTEST_SKIP() << "no bind mount here";
    struct unmount {
        std::string at;
        ~unmount() { shell("umount '" + at + "'"); }
    } guard{disk + "/SUB/LOOP"};
    drive_variable drive('A', disk);
    EXPECT_EQ(walk_drive(drives, 'A'), (names{"SUB\\", "TOP.TXT 0"}));
}

// A walk in which one directory cannot be read: the rest is reported.
names walk_as_nobody(const std::string& /*disk*/) {
    int fds[2];
    if (pipe(fds) != 0) return {"<no pipe>"};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        dsk::disk_drives drives;
        std::string out;
        for (const std::string& e : walk_drive(drives, 'A')) out += e + "\n";
        if (write(fds[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"<child failed>"};
    names out;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        out.push_back(text.substr(at, end - at));
    return out;
}

TEST(DriveHostUnreadable, AnUnreadableDirectoryLeavesTheRestReadable) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    std::string disk = scratch / "disk";
    put_file(disk + "/A.TXT", "a");
    put_file(disk + "/LOCKED/SECRET.TXT", "s");
    put_file(disk + "/OPEN/B.TXT", "b");
    ASSERT_TRUE(shell("chmod 755 '" + scratch.path() + "' '" + disk + "' && chmod 644 '" + disk + "/A.TXT' '" +
                      disk + "/OPEN/B.TXT' && chmod 000 '" + disk + "/LOCKED'"));
    drive_variable drive('A', disk);
    names expected{"A.TXT 1", "LOCKED\\", "OPEN\\", "OPEN\\B.TXT 1"};
    EXPECT_EQ(running_as_root() ? walk_as_nobody(disk) : walk_drive(drives, 'A'), expected);
}

TEST(DriveHostUnreadable, ADirectoryThatVanishesDuringTheWalk) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    std::string disk = scratch / "disk";
    put_file(disk + "/GONE/X.TXT", "");
    put_file(disk + "/STAYS/Y.TXT", "");
    drive_variable drive('A', disk);
    dsk::search_area root;
    ASSERT_EQ(drives.find_first("A:\\*.*", root, dsk::search_everything), dsk::search_found);
    EXPECT_EQ(root.name, "GONE");
    ASSERT_TRUE(shell("rm -r '" + disk + "/GONE'"));
    dsk::search_area gone;
    EXPECT_NE(drives.find_first("A:\\GONE\\*.*", gone, dsk::search_everything), dsk::search_found);
    ASSERT_EQ(dsk::find_next(root), dsk::search_found);
    EXPECT_EQ(root.name, "STAYS");
    EXPECT_EQ(entries_of(drives, "A:\\STAYS\\*.*").count("Y.TXT"), 1u);
}

TEST(DriveHostSpace, FreeSpaceAndDrivesThatDoNotExist) {
    dsk::disk_drives drives;
    scratch_dir scratch;
    std::string disk = scratch / "disk";
    put_file(disk + "/X", "");
    put_file(scratch / "notes.txt", "not an image\n");
    ASSERT_TRUE(shell("mkfifo '" + scratch / "fifo" + "'"));
    drive_variable a('A', disk);
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(disk.c_str(), &vfs), 0);
    const double expected = static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
    // Other tests may write to the same file system meanwhile.
    EXPECT_NEAR(static_cast<double>(drives.disk_free_bytes('A')), expected, 64.0 * 1024 * 1024);
    EXPECT_NEAR(static_cast<double>(drives.disk_free_bytes('a')), expected, 64.0 * 1024 * 1024);

    EXPECT_EQ(drives.disk_free_bytes('0'), -1);
    EXPECT_EQ(drives.disk_free_bytes('\0'), -1);
    EXPECT_EQ(drives.disk_free_bytes('Q'), -1);  // unset
    for (std::string place : {std::string(), scratch / "missing", scratch / "notes.txt", scratch / "fifo"}) {
        drive_variable b('B', place);
        EXPECT_EQ(drives.disk_free_bytes('B'), -1) << place;
        dsk::search_area area;
        EXPECT_EQ(drives.find_first("B:\\*.*", area, dsk::search_everything), dsk::search_path_not_found);
        EXPECT_FALSE(drives.volume_label('B'));
        EXPECT_FALSE(drives.open_drive_file("B:\\IDENT.SYS"));
    }
}

TEST(DriveHostLabel, TheLabelOfTheFileSystemThatHoldsTheDirectory) {
    dsk::disk_drives drives;
    if (!running_as_root()) GTEST_SKIP() << "mounting a labelled file system needs root";
    scratch_dir scratch;
    std::string mnt = scratch / "mnt";
    if (!shell("mkfs.ext4 -q -L 'VOL 123' '" + scratch / "ext4.img" + "' 2M >/dev/null 2>&1 && mkdir '" + mnt +
               "' && mount -o loop '" + scratch / "ext4.img" + "' '" + mnt + "' 2>/dev/null"))
        GTEST_SKIP() << "no loop mount of an ext4 image here";
    drive_variable drive('A', mnt);
    EXPECT_EQ(drives.volume_label('A'), "VOL 123    ");
    shell("umount '" + mnt + "'");
}

}  // namespace
