// Lines put in whole-line order (compare_lines) in bounded memory, for a
// list far larger than the memory it may take: the lines are gathered up
// to `run_bytes`, sorted, and written out as a run into a spill file.
// Whenever `merge_width` runs of one size stand, they are merged into one
// (so that a list of any length has a few dozen runs, each an open file,
// and each line is copied once a level); at the end the runs left are
// merged, the last one straight from memory.
//
// Memory: the gathered lines and their places (at most run_bytes, or one
// line where a line is longer), one spill file's buffer (256 KiB) while a
// run is written, and a reader's buffer (64 KiB, or the longest line) for
// each run merged: about 10 MiB with the defaults, whatever the number of
// lines.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_layer.h"
#include "spill_file.h"

namespace dsk {

class sorted_runs {
public:
    static constexpr std::size_t default_run_bytes = 8 * 1024 * 1024;
    static constexpr std::size_t merge_width = 16;

    explicit sorted_runs(std::size_t run_bytes = default_run_bytes) : run_bytes_(run_bytes) {}

    // Takes a line (without its line end, and holding no line feed).
    // False when a run could not be written out.
    bool add(std::string_view line);
    // Takes the first `length` bytes of a file of lines already in order,
    // each ended by a line feed, as a run of its own; before any line is
    // added.
    void add_sorted(file_handle file, std::uint64_t length);

    // Gives `each` every line taken, in order (equal lines one after the
    // other).  False when a run could not be written or read back, or when
    // `each` gave false; the runs are used up either way.
    bool merge(const std::function<bool(std::string_view)>& each);

    // How many runs went into spill files so far.
    std::size_t spilled() const { return spilled_; }

private:
    struct run {
        file_handle file;
        std::uint64_t length = 0;
        int level = 0;  // 0: spilled from memory; n + 1: merged from runs of level n
    };
    struct place {
        std::size_t at, size;
    };

    void sort_gathered();
    bool spill_gathered();
    bool merge_lowest(std::size_t count);
    bool merge_into(std::vector<run*> inputs, bool with_gathered, const std::function<bool(std::string_view)>& each);

    std::size_t run_bytes_;
    std::string text_;            // the gathered lines, one after the other
    std::vector<place> places_;   // where each stands in text_
    std::vector<run> runs_;       // by level, the highest first
    std::size_t spilled_ = 0;
};

}  // namespace dsk
