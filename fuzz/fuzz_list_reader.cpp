// Reads any bytes as a list and copies every line, then compares the copy
// with what a plain reading of the same bytes gives: the list ended by a
// Ctrl-Z, lines split at line feeds, carriage returns before a line feed
// dropped, every other carriage return ending a line of its own (those
// alone at the very end ending nothing), every line written back with
// carriage return and line feed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "catalogue/line_reader.h"
#include "catalogue/list_writer.h"
#include "memory_files.h"

namespace {

std::string expected_copy(std::string bytes) {
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::string out, line;
    bool open = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            out += line + "\r\n";
            line.clear();
            open = false;
            continue;
        }
        if (c == '\r') {
            std::size_t after = i;
            while (after < bytes.size() && bytes[after] == '\r') ++after;
            if (after < bytes.size() && bytes[after] == '\n') {
                i = after - 1;  // the line feed ends the line
                continue;
            }
            if (after == bytes.size()) {
                if (open) out += line + "\r\n";
                return out;
            }
            out += line + "\r\n";  // the first ends the line, each other one an empty line
            for (std::size_t k = i + 1; k < after; ++k) out += "\r\n";
            line.clear();
            open = false;
            i = after - 1;
            continue;
        }
        line += c;
        open = true;
    }
    if (open) out += line + "\r\n";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte sets the reader's block size, so that lines cross
    // block boundaries and outgrow the block.
    if (size == 0) return 0;
    std::size_t block = 1 + data[0] % 64;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    int in = memfd_create("list", 0), out = memfd_create("copy", 0);
    if (in < 0 || out < 0) std::abort();
    if (write(in, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    lseek(in, 0, SEEK_SET);
    int out_copy = dup(out);
    {
        dsk::line_reader reader{dsk::file_handle(in), "FUZZ.DSK", block};
        dsk::list_writer writer{dsk::file_handle(out)};
        reader.feed(&writer);
        while (const dsk::list_line* line = reader.next())
            if (!writer.copy_line(*line)) std::abort();
        if (!writer.close(false)) std::abort();
    }
    if (dskfuzz::contents(out_copy) != expected_copy(bytes)) std::abort();
    close(out_copy);
    return 0;
}
