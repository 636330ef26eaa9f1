// How DSKFIND shows a master line that matched: the name, the size, the
// disk number, the disk's label and the directory as a path from the root
// of drive A:, either in columns for the screen or as RFC 4180 CSV with a
// header line.
#pragma once

#include <string>
#include <string_view>

#include "catalogue/list_writer.h"

namespace dsk {

enum class found_format { text, csv };

class found_writer {
public:
    // The CSV form writes its header line first.  `out` ends its lines
    // as the format wants them: a bare line feed for text, CR LF for CSV.
    found_writer(list_writer& out, found_format format);

    // Writes the master line (without its line end, at least 24
    // characters) with its disk's label.  False once a write has failed.
    bool write(std::string_view line, std::string_view label);

private:
    void add_csv_field(std::string_view field, bool last);

    list_writer& out_;
    found_format format_;
    std::string shown_;  // the line being made, kept to be reused
};

}  // namespace dsk
