// The sectors of a floppy archive as its reader finds them, laid out as a
// raw image of the disk: tracks in order of cylinder then head, the sectors
// of each track in ascending sector number.  Shared by the ImageDisk and
// TeleDisk readers.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace dsk {

class floppy_tracks {
public:
    explicit floppy_tracks(std::size_t limit) : limit_(limit) {}

    // Adds sector `number` (0-255) of `size` bytes, every one `fill`; false when the
    // image would grow past the limit.  A sector number met twice on one
    // track keeps its first content.
    bool add_filled(unsigned cylinder, unsigned head, unsigned number, std::size_t size, std::uint8_t fill);
    // Adds a sector of `size` bytes from `data`; false past the limit.
    bool add_bytes(unsigned cylinder, unsigned head, unsigned number, const std::uint8_t* data, std::size_t size);

    // The raw image; nothing is kept.
    std::vector<std::uint8_t> take_image();

private:
    struct sector {
        unsigned number;
        std::size_t at, size;  // in bytes_
    };
    std::uint8_t* add(unsigned cylinder, unsigned head, unsigned number, std::size_t size);

    // The most a floppy holds (2.88 MB): the room taken at the first sector.
    static constexpr std::size_t first_room = 2949120;

    std::size_t limit_;
    std::vector<std::uint8_t> bytes_;
    struct track {
        std::bitset<256> numbers;  // the sector numbers met (each one byte)
        std::vector<sector> sectors;
    };
    std::map<std::pair<unsigned, unsigned>, track> tracks_;
    std::vector<std::uint8_t> dropped_;  // where a repeated sector is read to
};

}  // namespace dsk
