// Replacement with backup on its own: the directory after each way a
// rewrite can end, and the messages on the error stream.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "catalogue/backup_replace.h"
#include "platform/file_layer.h"
#include "list_files.h"
#include "scratch.h"

using namespace dsk;
using namespace dsktest;

namespace {

// Runs each test in a scratch directory of its own, as the programs work on
// the current directory.
class BackupReplace : public testing::Test {
protected:
    void SetUp() override {
        old_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(old_dir_); }

    // Rewrites the list `name` ("DSKMAST.DSK") with `content` as the
    // programs do, and returns what the replacement wrote on the error stream.
    std::string rewrite(const std::string& name, const std::string& content) {
        std::string base = name.substr(0, name.size() - 3);
        auto old_file = open_for_reading(name);
        auto temp_file = create_for_writing(base + "$$$");
        EXPECT_TRUE(old_file && temp_file);
        if (!old_file || !temp_file) return {};
        line_reader in(std::move(*old_file), name);
        list_writer out(std::move(*temp_file));
        in.feed(&out);
        while (in.next()) {
        }
        out.write_line(content);
        testing::internal::CaptureStderr();
        replace_with_backup(in, out, base, "DSK");
        return testing::internal::GetCapturedStderr();
    }
    dir_snapshot files() { return snapshot(dir_.path()); }

    scratch_dir dir_;
    std::filesystem::path old_dir_;
};

}  // namespace

TEST_F(BackupReplace, FirstRewriteKeepsThePreviousContentWithoutAMessage) {
    write_file("DSKMAST.DSK", "one\r\n");
    EXPECT_EQ(rewrite("DSKMAST.DSK", "two"), "");
    EXPECT_EQ(files(), (dir_snapshot{{"DSKMAST.DSK", "two\r\n"}, {"DSKMAST.BAK", "one\r\n"}}));
}

TEST_F(BackupReplace, EachRewriteKeepsOneGenerationOnly) {
    write_file("DSKFREE.DSK", "one\r\n");
    EXPECT_EQ(rewrite("DSKFREE.DSK", "two"), "");
    EXPECT_EQ(rewrite("DSKFREE.DSK", "two"), "");  // unchanged: list and backup equal
    EXPECT_EQ(files(), (dir_snapshot{{"DSKFREE.DSK", "two\r\n"}, {"DSKFREE.BAK", "two\r\n"}}));
    EXPECT_EQ(rewrite("DSKFREE.DSK", "three"), "");
    EXPECT_EQ(files(), (dir_snapshot{{"DSKFREE.DSK", "three\r\n"}, {"DSKFREE.BAK", "two\r\n"}}));
}

TEST_F(BackupReplace, AReadOnlyBackupLeavesTheListAsItWas) {
    write_file("DSKMAST.DSK", "one\r\n");
    write_file("DSKMAST.BAK", "older\r\n");
    chmod("DSKMAST.BAK", 0444);
    EXPECT_EQ(rewrite("DSKMAST.DSK", "two"),
              "ERROR renaming DSKMAST.DSK to .BAK\nERROR renaming DSKMAST.$$$ to .DSK\n");
    EXPECT_EQ(files(), (dir_snapshot{{"DSKMAST.DSK", "one\r\n"},
                                     {"DSKMAST.BAK", "older\r\n"},
                                     {"DSKMAST.$$$", "two\r\n"}}));
}

TEST_F(BackupReplace, AReadOnlyListIsNotReplaced) {
    // Read-only forbids renaming another file onto the list's name: the
    // list and the backup before stay, the new content stays behind.
    write_file("DSKFREE.DSK", "one\r\n");
    write_file("DSKFREE.BAK", "older\r\n");
    chmod("DSKFREE.DSK", 0444);
    EXPECT_EQ(rewrite("DSKFREE.DSK", "two"), "ERROR renaming DSKFREE.$$$ to .DSK\n");
    EXPECT_EQ(files(), (dir_snapshot{{"DSKFREE.DSK", "one\r\n"},
                                     {"DSKFREE.BAK", "older\r\n"},
                                     {"DSKFREE.$$$", "two\r\n"}}));
}

TEST_F(BackupReplace, ABackupThatCannotBeMadeKeepsTheOneBefore) {
    // The new backup cannot take its name (a directory holds it): the
    // backup before is still there, and the list is not replaced.
    write_file("DSKMAST.DSK", "one\r\n");
    write_file("DSKMAST.BAK", "older\r\n");
    std::filesystem::create_directory("DSKMAST.BA$");
    EXPECT_EQ(rewrite("DSKMAST.DSK", "two"),
              "ERROR renaming DSKMAST.DSK to .BAK\nERROR renaming DSKMAST.$$$ to .DSK\n");
    std::filesystem::remove("DSKMAST.BA$");
    EXPECT_EQ(files(), (dir_snapshot{{"DSKMAST.DSK", "one\r\n"},
                                     {"DSKMAST.BAK", "older\r\n"},
                                     {"DSKMAST.$$$", "two\r\n"}}));
}

TEST_F(BackupReplace, FilesOfAnyCaseAreTheListsFiles) {
    write_file("dskfree.dsk", "one\r\n");
    write_file("DskFree.Bak", "older\r\n");
    EXPECT_EQ(rewrite("DSKFREE.DSK", "two"), "");
    // The backup before is replaced under its own spelling.
    EXPECT_EQ(files(), (dir_snapshot{{"dskfree.dsk", "two\r\n"}, {"DskFree.Bak", "one\r\n"}}));
}
