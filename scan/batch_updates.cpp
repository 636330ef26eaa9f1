#include "batch_updates.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue_lines.h"
#include "catalogue/line_blocks.h"
#include "platform/console.h"

namespace dsk {

namespace {

// The disk numbers whose old lines go.
class number_set {
public:
    void add(std::string_view number) { held_[index(number.data())] = true; }
    // Whether the line carries one of the numbers at `offset`.
    bool holds(std::string_view line, std::size_t offset) const {
        if (line.size() < offset + 3) return false;
        const char* d = line.data() + offset;
        if (!digit(d[0]) || !digit(d[1]) || !digit(d[2])) return false;
        return held_[index(d)];
    }

private:
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    static std::size_t index(const char* d) {
        return static_cast<std::size_t>((d[0] - '0') * 100 + (d[1] - '0') * 10 + (d[2] - '0'));
    }
    std::array<bool, 1000> held_{};
};

// The master lines of all the disks in one order: each disk's lines in
// the order of its table, the disks' lines interleaved by whole-line order
// (a merge of the sorted runs, smallest first).
class merged_lines {
public:
    explicit merged_lines(const pending_disks& disks) : disks_(disks) {
        for (const read_disk& d : disks.disks())
            if (d.lines > 0) heap_.push_back({d.first_line, d.first_line + d.lines});
        std::make_heap(heap_.begin(), heap_.end(), later_);
    }
    bool done() const { return heap_.empty(); }
    std::string_view head() const { return disks_.line(heap_.front().next); }
    void pop() {
        std::pop_heap(heap_.begin(), heap_.end(), later_);
        if (++heap_.back().next == heap_.back().end)
            heap_.pop_back();
        else
            std::push_heap(heap_.begin(), heap_.end(), later_);
    }

private:
    struct run {
        std::size_t next, end;
    };
    const pending_disks& disks_;
    std::vector<run> heap_;
    // The heap keeps the smallest head on top.
    struct {
        const pending_disks* disks;
        bool operator()(const run& a, const run& b) const {
            return compare_lines(disks->line(a.next), disks->line(b.next)) > 0;
        }
    } later_{&disks_};
};

}  // namespace

void update_free_list(list_rewrite& free_list, const pending_disks& disks) {
    std::vector<std::string> new_lines;
    number_set numbers;
    for (const read_disk& d : disks.disks()) {
        new_lines.push_back(free_line(d.free_bytes, d.number, d.label));
        numbers.add(d.number);
    }
    // By free space; among equal ones in the order read.
    std::stable_sort(new_lines.begin(), new_lines.end(),
                     [](const std::string& a, const std::string& b) { return compare_free_space(a, b) < 0; });
    if (!free_list.create()) fatal("Can't open DSKFREE.$$$");
    line_reader& in = free_list.old_list();
    list_writer& out = free_list.new_list();

    std::size_t next = 0;
    while (const list_line* line = in.next()) {
        if (numbers.holds(line->text, free_number_offset)) continue;
        for (; next < new_lines.size() && compare_free_space(line->text, new_lines[next]) > 0; ++next)
            if (!out.write_line(new_lines[next])) fatal("ERROR writing DSKFREE.$$$");
        if (!out.copy_line(*line)) fatal("ERROR writing DSKFREE.$$$");
    }
    if (in.read_failed()) fatal("ERROR reading DSKFREE.DSK");
    for (; next < new_lines.size(); ++next)
        if (!out.write_line(new_lines[next])) fatal("ERROR writing DSKFREE.$$$");
    if (!out.written_out()) fatal("ERROR writing DSKFREE.$$$");
}

long long merge_master_list(list_rewrite& master, const pending_disks& disks) {
    number_set numbers;
    for (const read_disk& d : disks.disks())
        if (d.lines > 0) numbers.add(d.number);
    merged_lines pending(disks);
    if (!master.create()) fatal("Can't create DSKMAST.$$$ for output");
    line_reader& in = master.old_list();
    list_writer& out = master.new_list();

    // The new lines that come at or before an old line.
    auto write_up_to = [&](std::string_view old) {
        for (; !pending.done() && compare_lines(pending.head(), old) <= 0; pending.pop())
            if (!out.write_line(pending.head())) fatal("Can't write to DSKMAST.$$$");
    };
    long long kept = 0;
    // Block by block while the lines are plain: the runs of old lines that
    // stay, and come before no new line, are copied as they stand.
    for (;;) {
        std::string_view block = in.whole_lines();
        if (block.empty()) {
            if (!in.more()) break;
            continue;
        }
        std::size_t lines = 0;
        if (!plain_lines(block, lines)) break;
        long long gone = 0;
        std::size_t run = 0;  // the start of the old lines not yet copied
        auto copy_run = [&](std::size_t to) {
            if (to > run && !out.copy_lines(block.substr(run, to - run))) fatal("ERROR copying line to output file.");
        };
        for (std::size_t at = 0; at < block.size();) {
            const char* feed = static_cast<const char*>(std::memchr(block.data() + at, '\n', block.size() - at));
            std::size_t end = static_cast<std::size_t>(feed - block.data()) + 1;
            std::string_view text = block.substr(at, end - 2 - at);
            if (numbers.holds(text, master_number_offset)) {
                copy_run(at);
                ++gone;
                run = end;
            } else if (!pending.done() && compare_lines(pending.head(), text) <= 0) {
                copy_run(at);
                run = at;
                write_up_to(text);
            }
            at = end;
        }
        copy_run(block.size());
        kept += static_cast<long long>(lines) - gone;
        in.skip(block.size());
    }
    while (const list_line* line = in.next()) {
        if (numbers.holds(line->text, master_number_offset)) continue;
        write_up_to(line->text);
        if (!out.copy_line(*line)) fatal("ERROR copying line to output file.");
        ++kept;
    }
    if (in.read_failed()) fatal("ERROR reading DSKMAST.DSK");
    if (!out.written_out()) fatal("ERROR copying line to output file.");
    for (; !pending.done(); pending.pop())
        if (!out.write_line(pending.head())) fatal("can't write to DSKMAST.$$$");
    return kept + static_cast<long long>(disks.line_count());
}

}  // namespace dsk
