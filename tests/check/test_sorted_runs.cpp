// The sort of a list too large for memory: runs spilled into temporary
// files and merged, in several rounds when there are many, give every line
// in whole-line order, a run given as a file included.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "catalogue/catalogue_lines.h"
#include "platform/host_files.h"
#include "sorted_runs.h"

namespace {

TEST(SortedRuns, ManyRunsMergeIntoEveryLineInOrder) {
    std::mt19937 random(7);
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i) {
        // Short and long lines, prefixes of each other, and repeats.
        std::string line(1 + random() % 40, 'a');
        for (char& c : line) c = static_cast<char>(' ' + random() % 95);
        lines.push_back(line);
        if (i % 10 == 0) lines.push_back(line.substr(0, line.size() / 2));
        if (i % 7 == 0) lines.push_back(line);
    }
    lines.push_back(std::string(5000, 'z'));  // longer than a run and than a reader's first block
    // A run already in order, given as a file, as DSKCHECK gives the lines
    // it wrote before the first line out of order.
    std::vector<std::string> first(lines.begin(), lines.begin() + 5000);  // more than a reader's block
    std::sort(first.begin(), first.end());
    auto file = dsk::create_unlinked_temporary();
    ASSERT_TRUE(file);
    std::string text;
    for (const auto& l : first) text += l + "\r\n";
    ASSERT_TRUE(file->write_all(text.data(), text.size()));

    // Thousands of runs, merged in levels as they come: as many files open
    // at once would pass a limit of 200 open files.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit few = before;
    few.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    for (std::size_t run_bytes : {std::size_t(64), std::size_t(1) << 20}) {
        dsk::sorted_runs runs(run_bytes);
        auto again = dsk::create_unlinked_temporary();
        ASSERT_TRUE(again && again->write_all(text.data(), text.size()));
        runs.add_sorted(std::move(*again), text.size());
        for (std::size_t i = first.size(); i < lines.size(); ++i) ASSERT_TRUE(runs.add(lines[i]));
        std::vector<std::string> merged;
        ASSERT_TRUE(runs.merge([&](std::string_view line) {
            merged.emplace_back(line);
            return true;
        }));
        std::vector<std::string> want = lines;
        std::sort(want.begin(), want.end(),
                  [](const std::string& a, const std::string& b) { return dsk::compare_lines(a, b) < 0; });
        EXPECT_TRUE(merged == want) << "run size " << run_bytes;
        if (run_bytes == 64) EXPECT_GT(runs.spilled(), 2000u);
        else EXPECT_EQ(runs.spilled(), 0u);
    }
    setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace
