// DSKLIST's walk of the master list (index_builder::add_list: a block at a
// time while the lines are plain, then line by line) against a plain
// grouping of the lines that the reader gives one by one: each line cut or
// padded with blanks to 24 bytes, a new index line where offsets 0-19
// change, a number (21-23) added unless it repeats the one shown last, 14
// numbers a line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "catalogue/line_reader.h"
#include "catalogue/list_writer.h"
#include "index_model.h"
#include "memory_files.h"
#include "index_lines.h"

namespace {

std::string expected_index(const std::string& bytes, std::size_t block) {
    dsk::line_reader reader{dsk::file_handle(dskfuzz::memory_file(bytes)), "FUZZ.DSK", block};
    std::vector<std::string> texts;
    while (const dsk::list_line* line = reader.next()) texts.emplace_back(line->text.substr(0, 24));
    return dsktest::plain_index(texts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte sets the reader's block size, so that lines and groups
    // cross block boundaries.
    if (size == 0) return 0;
    std::size_t block = 1 + data[0] % 128;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    int out = memfd_create("index", 0);
    if (out < 0) std::abort();
    int out_copy = dup(out);
    {
        dsk::line_reader master{dsk::file_handle(dskfuzz::memory_file(bytes)), "FUZZ.DSK", block};
        dsk::list_writer writer{dsk::file_handle(out)};
        dsk::index_builder index(writer);
        if (!index.add_list(master)) std::abort();
        if (!index.finish() || !writer.close(false)) std::abort();
    }
    if (dskfuzz::contents(out_copy) != expected_index(bytes, block)) std::abort();
    close(out_copy);
    return 0;
}
