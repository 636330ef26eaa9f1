// DSKFIND's quick looks against the drive layer's matcher.  The first line
// of the input is a pattern, the rest master lines.  A line that the quick
// look at its name field passes over must not match, and the walk of a
// block that gives only lines with a pattern's first character must give
// every such line that the walk of all lines gives, in the same order, and
// stop where it stops.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "candidate_lines.h"
#include "catalogue/line_blocks.h"
#include "drives/dos_patterns.h"
#include "name_patterns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t feed = input.find('\n');
    if (feed == std::string::npos) return 0;
    auto pattern = dsk::make_name_pattern(input.substr(0, feed));
    if (!pattern) return 0;
    std::string block = input.substr(feed + 1);
    if (block.empty() || block.back() != '\n') block += '\n';

    std::vector<std::string> all, candidates;
    std::size_t all_taken = dsk::take_plain_lines(block, [&](std::string_view line) {
        if (line.size() >= 24) {
            std::string name(line.substr(0, 12));
            name.resize(name.find_last_not_of(' ') == std::string::npos ? 0 : name.find_last_not_of(' ') + 1);
            bool exact = dsk::matches(*pattern, line);
            const bool by_fcb = dsk::fcb_matches(dsk::fcb_form(input.substr(0, feed)), dsk::fcb_form(name));
            if (!pattern->anchored && exact != by_fcb) std::abort();
            if (exact && !dsk::may_match(*pattern, line.data())) std::abort();
        }
        all.emplace_back(line);
        return true;
    });
    dsk::first_bytes first;
    if (pattern->name[0] == '?') return 0;
    first.folded[first.count++] = static_cast<char>(pattern->name[0] | 0x20);
    std::size_t candidate_taken = dsk::take_candidate_lines(block, first, [&](std::string_view line) {
        candidates.emplace_back(line);
        return true;
    });
    if (candidate_taken != all_taken) std::abort();
    // The lines given are some of all the lines, in order, with every one
    // that begins with the byte among them (a line end may let one more
    // through, as the walk looks at bytes before carriage returns go).
    std::size_t next = 0;
    for (const std::string& line : all) {
        if (next < candidates.size() && candidates[next] == line) {
            ++next;
            continue;
        }
        if (!line.empty() && first.admits(line[0])) std::abort();
    }
    if (next != candidates.size()) std::abort();
    return 0;
}
