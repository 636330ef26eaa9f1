// Helpers for the tests of the list programs: what a directory holds, the
// header stamps a report may carry, and small file systems mounted for one
// test (full or read-only).
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "run_program.h"

namespace dsktest {

// Runs one of the programs in `dir` with the typed replies.
run_result run_in(const std::string& dir, const std::string& program, const std::string& input,
                  run_options options = {});

// Every regular file of a directory (not its subdirectories), name -> content.
using dir_snapshot = std::map<std::string, std::string>;
dir_snapshot snapshot(const std::string& dir);

// The "date, time" texts of the report headers ("11-02-85, 14:30:05") for
// every second of the local clock from `from` to `to`.
std::vector<std::string> stamps_between(std::time_t from, std::time_t to);

// True when `text` holds one of the stamps at `at`; `at` is moved past it.
bool stamp_at(const std::string& text, std::size_t& at, const std::vector<std::string>& stamps);

// A tmpfs mounted on a new directory for the life of the object, unmounted
// in the destructor whatever became of the test.  Needs root.
class small_fs {
public:
    small_fs(const std::string& where, const std::string& size);
    ~small_fs();
    small_fs(const small_fs&) = delete;
    small_fs& operator=(const small_fs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& path() const { return path_; }
    // Makes the file system read-only (root cannot write there either).
    bool remount_read_only();
    // Fills the file system until at most `leave` bytes remain free.
    void fill_leaving(long long leave);
    long long free_bytes() const;

private:
    std::string path_;
    bool mounted_ = false;
};

// The reason to skip a test that must mount a file system, or empty.
std::string why_no_mount();

}  // namespace dsktest
