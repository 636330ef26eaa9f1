// The label of each disk, from the free list, so that DSKFIND shows it
// beside each line of the master list without looking the line up: a
// table of the 1000 disk numbers, filled in one pass over the free list.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "catalogue/line_reader.h"

namespace dsk {

class disk_labels {
public:
    // Takes the label of every free line that holds a disk number at
    // offsets 7-9; of two lines of one disk the first counts.  False when
    // the list could not be read to its end.
    bool read(line_reader& free_list);

    // The label of the disk (three digits); empty for a disk without one,
    // or with no line in the free list.
    std::string_view of(std::string_view number) const;

private:
    std::array<std::string, 1000> labels_;
    std::array<bool, 1000> known_{};
};

}  // namespace dsk
