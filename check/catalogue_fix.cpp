#include "catalogue_fix.h"

#include <algorithm>
#include <array>
#include <vector>

#include "catalogue/catalogue_commit.h"
#include "catalogue/catalogue_lines.h"
#include "catalogue/catalogue_lock.h"
#include "catalogue/list_names.h"
#include "catalogue/list_rewrite.h"
#include "platform/file_layer.h"
#include "rejected_lines.h"
#include "sorted_runs.h"

namespace dsk {

namespace {

constexpr std::string_view master_rejects_name = "DSKMAST.REJ", free_rejects_name = "DSKFREE.REJ";
constexpr std::string_view spill_failed = "ERROR writing a temporary file.";

std::size_t disk_at(std::string_view line, std::size_t offset) {
    return static_cast<std::size_t>((line[offset] - '0') * 100 + (line[offset + 1] - '0') * 10 + (line[offset + 2] - '0'));
}

// Reads a list to its end, Ctrl-Zs and all: each line to the check, each
// line the check finds in it to `take`.  False as soon as `take` is.
template <class Take>
bool read_list(line_reader& list, std::string_view name, list_check& check, const findings_seen& seen,
               bool& found, Take&& take) {
    list.keep_ctrl_z();
    while (const list_line* line = list.next()) {
        for (const checked_line& piece : check.take(line->text))
            if (!take(piece)) return false;
        if (!check.findings().empty()) {
            found = true;
            seen(name, check);
        }
    }
    return true;
}

// The free list's lines, in memory: one line of at most 20 bytes per disk.
struct free_lines {
    std::array<std::string, 1000> of_disk;  // the disk's first line; empty: none
    std::vector<std::size_t> disks;          // in the order their lines stand
};

// The master list's lines in order as they come, each written once, or,
// for a disk that the free list does not hold, moved to the .REJ file.
class master_output {
public:
    master_output(const free_lines& free, rejected_lines& rejects, list_mended& counts)
        : free_(free), rejects_(rejects), counts_(counts) {}
    void write_to(list_writer& out) { out_ = &out; }
    // The lines so far are given again, from the start.
    void start_again() {
        any_ = false;
        counts_.lines = 0;
    }
    // False when a write failed; `error` says which.
    bool operator()(std::string_view line) {
        if (any_ && line == last_) {
            ++counts_.repeats;
            return true;
        }
        last_.assign(line);
        any_ = true;
        if (free_.of_disk[disk_at(line, master_number_offset)].empty()) {
            ++counts_.rejected;
            ++orphans;
            if (!rejects_.add(line)) error = spill_failed;
            return error.empty();
        }
        ++counts_.lines;
        if (!out_->write_line(line)) error = "ERROR writing DSKMAST.$$$";
        return error.empty();
    }

    std::string error;
    std::uint64_t orphans = 0;

private:
    const free_lines& free_;
    rejected_lines& rejects_;
    list_mended& counts_;
    list_writer* out_ = nullptr;
    std::string last_;
    bool any_ = false;
};

// Closes a list's files and takes its temporary file away: the list stays.
void leave_as_it_is(list_rewrite& list) {
    list.old_list().close();
    list.new_list().close(false);
    delete_file(list.place().temp);
}

}  // namespace

catalogue_mended mend_catalogue(list_check& master_check, list_check& free_check, const findings_seen& seen) {
    catalogue_mended result;
    auto failed = [&result](std::string message) {
        result.error = std::move(message);
        return result;
    };
    // Both lists are there before anything is made, the lock file included.
    if (!list_can_be_opened(master_base)) return failed("Can't open DSKMAST.DSK");
    if (!list_can_be_opened(free_base)) return failed("Can't open DSKFREE.DSK");
    catalogue_lock lock;
    if (lock.refused()) return failed("ERROR locking the catalogue.");
    if (!lock.catalogue_whole()) return failed("ERROR finishing the change of the catalogue that was cut short.");
    list_rewrite free_list(free_base), master(master_base);
    if (!master.opened()) return failed("Can't open DSKMAST.DSK");
    if (!free_list.opened()) return failed("Can't open DSKFREE.DSK");
    if (!free_list.create()) return failed("Can't open DSKFREE.$$$");
    if (!master.create()) return failed("Can't create DSKMAST.$$$ for output");

    // The free list first: the master list keeps the disks it holds.
    free_lines free;
    rejected_lines free_rejects, master_rejects;
    bool free_found = false, master_found = false;
    bool read = read_list(free_list.old_list(), free_list_name, free_check, seen, free_found, [&](const checked_line& piece) {
        list_mended& counts = result.free;
        if (piece.verdict != line_verdict::unreadable) {
            const std::size_t disk = disk_at(piece.text, free_number_offset);
            if (piece.verdict != line_verdict::repeated) {
                free.of_disk[disk] = piece.text;
                free.disks.push_back(disk);
                return true;
            }
            if (piece.text == free.of_disk[disk]) {
                ++counts.repeats;
                return true;
            }
        }
        ++counts.rejected;
        return free_rejects.add(piece.text);
    });
    if (!read) return failed(std::string(spill_failed));
    if (free_list.old_list().read_failed()) return failed("ERROR reading DSKFREE.DSK");
    std::stable_sort(free.disks.begin(), free.disks.end(), [&free](std::size_t a, std::size_t b) {
        return compare_free_space(free.of_disk[a], free.of_disk[b]) < 0;
    });
    for (std::size_t disk : free.disks)
        if (!free_list.new_list().write_line(free.of_disk[disk])) return failed("ERROR writing DSKFREE.$$$");
    result.free.lines = free.disks.size();
    if (!free_list.new_list().written_out()) return failed("ERROR writing DSKFREE.$$$");

    // The master list: straight through while its lines stand in order.
    // From the first line out of order on, the lines written so far are
    // one sorted run and the rest go through sorted_runs.
    master_output output(free, master_rejects, result.master);
    output.write_to(master.new_list());
    sorted_runs runs;
    bool in_order = true;
    std::string error;
    auto start_sorting = [&] {
        in_order = false;
        if (!master.new_list().flush()) {
            error = "ERROR writing DSKMAST.$$$";
            return false;
        }
        // The temporary file's content stays readable under no name while
        // a new temporary file takes its name.
        auto written = open_for_reading(master.place().temp);
        auto length = written ? written->length() : std::nullopt;
        if (!length || !delete_file(master.place().temp) || !master.create()) {
            error = "Can't create DSKMAST.$$$ for output";
            return false;
        }
        runs.add_sorted(std::move(*written), *length);
        output.write_to(master.new_list());
        output.start_again();
        return true;
    };
    read = read_list(master.old_list(), master_list_name, master_check, seen, master_found, [&](const checked_line& piece) {
        if (piece.verdict == line_verdict::unreadable) {
            ++result.master.rejected;
            if (!master_rejects.add(piece.text)) error = spill_failed;
            return error.empty();
        }
        if (in_order && piece.verdict != line_verdict::out_of_order) return output(piece.text);
        if (in_order && !start_sorting()) return false;
        if (!runs.add(piece.text)) error = spill_failed;
        return error.empty();
    });
    if (read && !in_order && !runs.merge(std::ref(output)) && output.error.empty()) error = spill_failed;
    if (!output.error.empty()) error = output.error;
    if (!error.empty()) return failed(error);
    if (master.old_list().read_failed()) return failed("ERROR reading DSKMAST.DSK");
    if (!master.new_list().written_out()) return failed("ERROR writing DSKMAST.$$$");

    // A list in which nothing was found stays as it is.
    result.free.rewritten = free_found;
    result.master.rewritten = master_found || output.orphans > 0;
    if (!result.free.rewritten) leave_as_it_is(free_list);
    if (!result.master.rewritten) leave_as_it_is(master);
    if (!result.free.rewritten && !result.master.rewritten) return result;

    // Every line taken out is kept before a list changes.
    if (!free_rejects.append_to(free_rejects_name)) return failed("ERROR writing DSKFREE.REJ");
    if (!master_rejects.append_to(master_rejects_name)) return failed("ERROR writing DSKMAST.REJ");
    bool committed = result.free.rewritten && result.master.rewritten ? commit_lists(lock, {&free_list, &master})
                     : result.free.rewritten                          ? commit_lists(lock, {&free_list})
                                                                      : commit_lists(lock, {&master});
    result.commit_failed = !committed;
    return result;
}

}  // namespace dsk
