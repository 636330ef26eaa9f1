// The check of one list, line by line, in one pass and constant memory:
// a byte order mark before the first line, a Ctrl-Z before the end (after
// which the programs read nothing), each line out of its format, out of
// order, or repeated, and the line where each disk number first stands.
//
// Every line gets a verdict, so that a pass that mends the list can take
// the same look at it: which lines to keep, which to sort into place,
// which to drop as repeats, and which it cannot read.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/line_blocks.h"
#include "line_faults.h"

namespace dsk {

enum class list_kind { master, free };

enum class finding_kind {
    byte_order_mark,  // before the first line
    ctrl_z,           // a Ctrl-Z with more of the list after it
    not_in_format,    // `fault` says which field
    out_of_order,     // sorts before line `other`, the readable line before it
    repeated,         // master: equal to line `other`; free: its disk number stands on line `other`
};

struct finding {
    finding_kind kind;
    std::uint64_t line;        // counted from 1
    line_fault fault = line_fault::none;
    std::uint64_t other = 0;
    std::string_view disk = {};  // repeated free line: its disk number
};

enum class line_verdict {
    in_order,      // a line of the list, where it belongs
    out_of_order,  // a line of the list, in the wrong place
    repeated,      // a repeat of a line (master) or of a disk (free) before it
    unreadable,    // not in the list's format
};

struct checked_line {
    line_verdict verdict;
    // The line as the catalogue takes it: without a byte order mark before
    // it, and without Ctrl-Zs.
    std::string_view text;
};

class list_check {
public:
    explicit list_check(list_kind kind) : kind_(kind) {}

    // Looks at the next line of the list, read with its Ctrl-Zs kept and
    // without its line end, and gives the lines that it holds: itself, a
    // byte order mark before the first line taken off; where Ctrl-Zs stand
    // in it, each piece between them that is not empty, as a line of its
    // own (a Ctrl-Z once ended the file, so what follows it was written
    // after it).  A line of nothing but a byte order mark and Ctrl-Zs
    // holds none, and so does an empty line after a Ctrl-Z.  The pieces
    // point into `line`; they and what the check found (findings()) stay
    // until the next call.
    std::span<const checked_line> take(std::string_view line);
    const std::vector<finding>& findings() const { return findings_; }

    // The quick walk: takes the lines at the start of `block` (whole lines
    // of the list as line_reader::whole_lines gives them) for as long as
    // each is a usual master line (usual_lines.h) that sorts after the
    // readable line before it.  Such a line has nothing to report, and
    // take() would find nothing in it either.  Returns how much of the
    // block it took: the start of the first line it left, which take()
    // looks at.  Takes nothing of a free list, before the first readable
    // line, or while a Ctrl-Z waits for the line that shows it was no end.
    std::size_t take_usual_lines(std::string_view block);

    // The first readable line that holds the disk number (0-999), or 0.
    std::uint64_t first_line_of(int disk) const { return first_line_[static_cast<std::size_t>(disk)]; }

    list_kind kind() const { return kind_; }

private:
    line_fault format_fault(std::string_view text) const;
    line_verdict place(std::string_view text);
    void past_ctrl_z();
    std::span<const checked_line> take_pieces(std::string_view text);

    list_kind kind_;
    std::uint64_t line_ = 0;
    std::vector<finding> findings_;
    checked_line piece_{};                 // the usual line: one piece
    std::vector<checked_line> pieces_;     // a line with Ctrl-Zs in it
    std::string previous_;                 // the last readable line
    std::uint64_t previous_line_ = 0;
    std::uint64_t ctrl_z_line_ = 0;        // the line of the first Ctrl-Z, or 0
    bool ctrl_z_reported_ = false;
    std::array<std::uint64_t, 1000> first_line_{};
};

// Checks the lines of `block` (whole lines, line_reader::whole_lines) as
// take() takes them one by one, the usual lines of a master list by the
// quick walk, and calls `report` after each line that take() looked at,
// which may have findings.  Stops where take_plain_lines would stop (at a
// line that holds a carriage return other than before its line feed) and
// returns how much of the block it took.
template <class Report>
std::size_t check_lines(list_check& check, std::string_view block, Report&& report) {
    std::size_t at = 0;
    while (at < block.size()) {
        at += check.take_usual_lines(block.substr(at));
        if (at == block.size()) break;
        std::size_t taken = take_plain_lines(block.substr(at), [&](std::string_view line) {
            check.take(line);
            report();
            return false;  // one line, then the quick walk again
        });
        if (taken == 0) break;
        at += taken;
    }
    return at;
}

}  // namespace dsk
