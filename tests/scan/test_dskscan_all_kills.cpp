// Kills at random instants during a run of DSKSCAN --all over 1000 disks
// that commits many times on its way: after the next program that takes
// the lock, the two lists are always those of a whole number of commits,
// both of the same disks, never a part of one.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "catalogue_dir.h"

using namespace dsktest;

namespace {

constexpr int disks = 1000;

// The master lines of `master` whose disk numbers `keep` says to keep.
template <class Keep>
std::string master_lines_of(const std::string& master, Keep keep) {
    std::string out;
    for (std::size_t at = 0, end; (end = master.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = master.substr(at, end + 1 - at);
        if (keep(std::stoi(line.substr(21, 3)))) out += line;
    }
    return out;
}

// The disk numbers of the free list, in the list's order.
std::vector<int> free_numbers(const std::string& free) {
    std::vector<int> numbers;
    for (std::size_t at = 0, end; (end = free.find('\n', at)) != std::string::npos; at = end + 1)
        numbers.push_back(std::stoi(free.substr(at + 7, 3)));
    return numbers;
}

}  // namespace

TEST(DskscanAllKills, ListsAreAlwaysThoseOfWholeCommits) {
    catalogue_dir cat;
    std::string list;
    for (int n = 0; n < disks; ++n) {
        std::string disk = cat.disk("disks/d" + std::to_string(n));
        put_file(disk + "/A" + std::to_string(n % 7) + ".TXT", std::string(static_cast<std::size_t>(n % 13), 'x'));
        put_file(disk + "/SUB/B.DAT", "b");
        list += disk + "\n";
    }
    write_file(cat.scratch("all.m3u"), list);
    // Numbers 000 to 999 in the order read; a commit every 20 ms of work.
    run_options options = drive_options({{"DSK_DRIVE_A", cat.scratch("all.m3u")}, {"DSK_COMMIT_SECONDS", "0.02"}},
                                        {"--all", "--free-numbers", "a"});
    options.cwd = cat.lists();

    auto start = std::chrono::steady_clock::now();
    run_result whole = run_program("dskscan", options);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string full = cat.master();
    ASSERT_EQ(free_numbers(cat.free()).size(), static_cast<std::size_t>(disks));

    std::mt19937 random(12345);
    std::uniform_int_distribution<long long> instant(0, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    std::set<std::size_t> seen;
    for (int round = 0; round < 12; ++round) {
        write_file(cat.file("DSKMAST.DSK"), "");
        write_file(cat.file("DSKFREE.DSK"), "");
        {
            interactive_program scan("dskscan", options);
            std::this_thread::sleep_for(std::chrono::microseconds(instant(random)));
            scan.send_signal(SIGKILL);
            scan.finish();
        }
        // The next writer finishes or drops a commit the kill cut short; it
        // drops disk 999, which only a whole run holds.
        run_options drop = options;
        drop.args = {"999"};
        ASSERT_EQ(run_program("dskdrop", drop).status, 0);

        std::vector<int> numbers = free_numbers(cat.free());
        std::set<int> held(numbers.begin(), numbers.end());
        std::size_t read = held.size() + (held.size() == disks - 1 ? 1 : 0);
        ASSERT_EQ(held.size(), numbers.size()) << "a number twice in the free list, round " << round;
        for (int n : held) ASSERT_LT(static_cast<std::size_t>(n), read) << "not the first disks read, round " << round;
        EXPECT_EQ(cat.master(), master_lines_of(full, [&](int n) { return held.count(n) > 0; }))
            << "the master list is not of the disks of the free list, round " << round;
        seen.insert(read);
    }
    // The kills fell before, between and after commits.
    EXPECT_GE(seen.size(), 3u);
}
