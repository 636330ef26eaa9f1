// Lines put in whole-line order (compare_lines) in bounded memory, for a
// list far larger than the memory it may take: the lines are gathered up
// to `run_bytes`, sorted, and written out as a run into a spill file;
// at the end the runs are merged, at most `merge_width` at a time, the
// last run straight from memory.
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
    // each ended by a line feed, as a run of its own.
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
    };
    struct place {
        std::size_t at, size;
    };

    void sort_gathered();
    bool spill_gathered();
    bool merge_into(std::vector<run*> inputs, bool with_gathered, const std::function<bool(std::string_view)>& each);

    std::size_t run_bytes_;
    std::string text_;            // the gathered lines, one after the other
    std::vector<place> places_;   // where each stands in text_
    std::vector<run> runs_;       // in the order they were made
    std::size_t spilled_ = 0;
};

}  // namespace dsk
