// Any bytes as a master list and as a free list, line by line through the
// check that DSKCHECK makes: it must neither crash nor read outside a line,
// and every line it takes as readable must be one that the line format
// takes, every other one unreadable.  The quick looks at the usual master
// line (usual_lines.h) must pass only lines that the field checks pass.
// Then the same block through the walk that DSKCHECK makes of it, the
// usual master lines by the quick look: it must stop where the line walk
// stops, with the same findings on the same lines and the same first line
// of each disk.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/line_blocks.h"
#include "line_faults.h"
#include "list_check.h"
#include "usual_lines.h"

namespace {

struct seen {
    dsk::finding_kind kind;
    std::uint64_t line;
    dsk::line_fault fault;
    std::uint64_t other;
    std::string disk;
    bool operator==(const seen&) const = default;
};

void keep(const dsk::list_check& check, std::vector<seen>& out) {
    for (const dsk::finding& f : check.findings()) out.push_back({f.kind, f.line, f.fault, f.other, std::string(f.disk)});
}

// The quick looks at one line against the field checks.
void hold_quick_look(std::string_view line) {
    const dsk::line_fault by_fields = dsk::master_line_fault_by_fields(line);
    if (dsk::master_line_fault(std::string(line)) != by_fields) std::abort();
    // The look reads up to 16 bytes past the line end; a buffer of exactly that.
    auto look = [](const std::string& text, bool name_known) {
        std::string padded = text + "\r\n" + std::string(16, 'x');
        std::vector<char> own(padded.begin(), padded.end());
        std::size_t length = dsk::usual::master_line_length(own.data(), own.data() + own.size(), name_known);
        if (length != 0 && length != text.size()) std::abort();
        return length != 0;
    };
    if (look(std::string(line), false) && by_fields != dsk::line_fault::none) std::abort();
    // Taking the name as known: with a sound name in its place.
    if (line.size() < 12) return;
    std::string named = "A.com       " + std::string(line.substr(12));
    if (look(named, true) && dsk::master_line_fault_by_fields(named) != dsk::line_fault::none) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string block(reinterpret_cast<const char*>(data), size);
    if (block.empty() || block.back() != '\n') block += '\n';
    for (auto kind : {dsk::list_kind::master, dsk::list_kind::free}) {
        dsk::list_check check(kind);
        std::vector<seen> one_by_one;
        std::size_t taken = dsk::take_plain_lines(block, [&](std::string_view line) {
            // Each line in a buffer of its own, so that a read past its end is seen.
            std::string own(line);
            for (const dsk::checked_line& checked : check.take(own)) {
                // A piece is a line of the list: no Ctrl-Z in it.
                if (checked.text.find('\x1a') != std::string_view::npos) std::abort();
                bool readable = checked.verdict != dsk::line_verdict::unreadable;
                auto fault = kind == dsk::list_kind::master ? dsk::master_line_fault(checked.text)
                                                            : dsk::free_line_fault(checked.text);
                if (readable != (fault == dsk::line_fault::none)) std::abort();
            }
            if (kind == dsk::list_kind::master) hold_quick_look(line);
            keep(check, one_by_one);
            return true;
        });

        // The block in a buffer of its own, for the same reason.
        std::vector<char> own(block.begin(), block.end());
        dsk::list_check quick(kind);
        std::vector<seen> walked;
        std::size_t walked_to = dsk::check_lines(quick, std::string_view(own.data(), own.size()),
                                                 [&] { keep(quick, walked); });
        if (walked_to != taken || walked != one_by_one) std::abort();
        for (int disk = 0; disk < 1000; ++disk)
            if (quick.first_line_of(disk) != check.first_line_of(disk)) std::abort();
    }
    return 0;
}
