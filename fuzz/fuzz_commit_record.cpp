// Reads any bytes as the commit record of a lock file: a text that parses
// must name lists of the catalogue only, each once, and format back to
// exactly the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/catalogue_commit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto record = dsk::parse_commit_record(text);
    if (!record) return 0;
    if (record->lists.empty() || record->lists.size() > 2) std::abort();
    for (const auto& list : record->lists)
        if (list.base != "DSKFREE." && list.base != "DSKMAST.") std::abort();
    if (dsk::format_commit_record(*record) != text) std::abort();
    return 0;
}
