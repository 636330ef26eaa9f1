// Any bytes as a master list and as a free list, line by line through the
// check that DSKCHECK makes: it must neither crash nor read outside a line,
// and every line it takes as readable must be one that the line format
// takes, every other one unreadable.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalogue/line_blocks.h"
#include "line_faults.h"
#include "list_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string block(reinterpret_cast<const char*>(data), size);
    if (block.empty() || block.back() != '\n') block += '\n';
    for (auto kind : {dsk::list_kind::master, dsk::list_kind::free}) {
        dsk::list_check check(kind);
        dsk::take_plain_lines(block, [&](std::string_view line) {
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
            return true;
        });
    }
    return 0;
}
