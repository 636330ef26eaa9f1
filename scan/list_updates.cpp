#include "list_updates.h"

#include <string>

#include "catalogue/catalogue_lines.h"
#include "catalogue/line_blocks.h"
#include "catalogue/list_names.h"
#include "platform/console.h"

namespace dsk {

void update_free_list(list_rewrite& free_list, std::uint64_t free_bytes, std::string_view number,
                      std::string_view label) {
    const std::string new_line = free_line(free_bytes, number, label);
    if (!free_list.create()) fatal("Can't open DSKFREE.$$$");
    line_reader& in = free_list.old_list();
    list_writer& out = free_list.new_list();

    bool written = false;
    while (const list_line* line = in.next()) {
        if (belongs_to_disk(line->text, free_number_offset, number)) continue;
        if (!written && compare_free_space(line->text, new_line) > 0) {
            if (!out.write_line(new_line)) fatal("ERROR writing DSKFREE.$$$");
            written = true;
        }
        if (!out.copy_line(*line)) fatal("ERROR writing DSKFREE.$$$");
    }
    if (in.read_failed()) fatal("ERROR reading DSKFREE.DSK");
    if (!written && !out.write_line(new_line)) fatal("ERROR writing DSKFREE.$$$");
    if (!out.written_out()) fatal("ERROR writing DSKFREE.$$$");
}

void merge_master_list(list_rewrite& master, const entry_table& table, std::string_view number) {
    if (!master.create()) fatal("Can't create DSKMAST.$$$ for output");
    line_reader& in = master.old_list();
    list_writer& out = master.new_list();

    auto line_of = [&](std::size_t i) {
        const file_entry& e = table[i];
        return master_line(e.name, e.size, number, e.path);
    };
    long long deletions = 0, kept = 0;
    std::size_t next = 0;
    std::string pending = line_of(0);
    // Block by block while the lines are plain: only the lines of the disk
    // and those that may come at or after the pending line are looked at,
    // the runs between them are copied as they stand.
    bool digits = number.size() == 3;
    for (char c : number) digits = digits && c >= '0' && c <= '9';
    while (digits) {
        std::string_view block = in.whole_lines();
        if (block.empty()) {
            if (!in.more()) break;
            continue;
        }
        std::size_t lines = 0;
        if (!plain_lines(block, lines)) break;
        std::size_t run = 0, from = 0, at = 0;
        long long gone = 0;
        auto key = [&] { return next < table.size() ? std::string_view(pending) : std::string_view(); };
        while ((at = next_marked_line(block, from, master_number_offset, number, key())) < block.size()) {
            std::size_t end = block.find('\n', at) + 1;
            std::string_view text = block.substr(at, end - 2 - at);
            from = end;
            if (belongs_to_disk(text, master_number_offset, number)) {
                if (at > run && !out.copy_lines(block.substr(run, at - run)))
                    fatal("ERROR copying line to output file.");
                ++gone;
                run = end;
                continue;
            }
            if (next >= table.size() || compare_lines(pending, text) > 0) continue;
            if (at > run && !out.copy_lines(block.substr(run, at - run)))
                fatal("ERROR copying line to output file.");
            run = at;
            while (next < table.size() && compare_lines(pending, text) <= 0) {
                if (!out.write_line(pending)) fatal("Can't write to DSKMAST.$$$");
                if (++next < table.size()) pending = line_of(next);
            }
        }
        if (run < block.size() && !out.copy_lines(block.substr(run)))
            fatal("ERROR copying line to output file.");
        deletions += gone;
        kept += static_cast<long long>(lines) - gone;
        in.skip(block.size());
    }
    while (const list_line* line = in.next()) {
        if (belongs_to_disk(line->text, master_number_offset, number)) {
            ++deletions;
            continue;
        }
        while (next < table.size() && compare_lines(pending, line->text) <= 0) {
            if (!out.write_line(pending)) fatal("Can't write to DSKMAST.$$$");
            if (++next < table.size()) pending = line_of(next);
        }
        if (!out.copy_line(*line)) fatal("ERROR copying line to output file.");
        ++kept;
    }
    if (in.read_failed()) fatal("ERROR reading DSKMAST.DSK");
    if (!out.written_out()) fatal("ERROR copying line to output file.");
    for (; next < table.size(); ++next)
        if (!out.write_line(line_of(next))) fatal("can't write to DSKMAST.$$$");

    const long long additions = static_cast<long long>(table.size());
    print(" %lld deletions, %lld additions: %lld net.\t", deletions, additions, additions - deletions);
    print("DSKMAST.DSK now has %lld entries.\n", kept + additions);
}

}  // namespace dsk
