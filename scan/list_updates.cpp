#include "list_updates.h"

#include <string>

#include "backup_replace.h"
#include "catalogue_lines.h"
#include "console.h"
#include "file_layer.h"
#include "line_reader.h"
#include "list_writer.h"

namespace dsk {

void update_free_list(std::uint64_t free_bytes, std::string_view number, std::string_view label) {
    const std::string new_line = free_line(free_bytes, number, label);
    auto old_file = open_for_reading("dskfree.dsk");
    if (!old_file) fatal("Can't open DSKFREE.DSK");
    auto temp_file = create_for_writing("dskfree.$$$");
    if (!temp_file) fatal("Can't open DSKFREE.$$$");
    line_reader in(std::move(*old_file), free_list_name);
    list_writer out(std::move(*temp_file));
    in.feed(&out);

    bool written = false;
    while (const list_line* line = in.next()) {
        if (belongs_to_disk(line->text, free_number_offset, number)) continue;
        if (!written && compare_free_space(line->text, new_line) > 0) {
            if (!out.write_line(new_line)) fatal("ERROR writing DSKFREE.$$$");
            written = true;
        }
        if (!out.copy_line(*line)) fatal("ERROR writing DSKFREE.$$$");
    }
    if (!written && !out.write_line(new_line)) fatal("ERROR writing DSKFREE.$$$");
    if (out.failed()) fatal("ERROR writing DSKFREE.$$$");
    replace_with_backup(in, out, free_base, list_extension);
}

void merge_master_list(const entry_table& table, std::string_view number) {
    auto old_file = open_for_reading(master_list_name);
    if (!old_file) fatal("Can't open DSKMAST.DSK");
    auto temp_file = create_for_writing(master_temp_name);
    if (!temp_file) fatal("Can't create DSKMAST.$$$ for output");
    line_reader in(std::move(*old_file), master_list_name);
    list_writer out(std::move(*temp_file));
    in.feed(&out);

    auto line_of = [&](std::size_t i) {
        const file_entry& e = table[i];
        return master_line(e.name, e.size, number, e.path);
    };
    long long deletions = 0, kept = 0;
    std::size_t next = 0;
    std::string pending = line_of(0);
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
    if (out.failed()) fatal("ERROR copying line to output file.");
    for (; next < table.size(); ++next)
        if (!out.write_line(line_of(next))) fatal("can't write to DSKMAST.$$$");

    const long long additions = static_cast<long long>(table.size());
    print(" %lld deletions, %lld additions: %lld net.\t", deletions, additions, additions - deletions);
    print("DSKMAST.DSK now has %lld entries.\n", kept + additions);
    replace_with_backup(in, out, master_base, list_extension);
}

}  // namespace dsk
