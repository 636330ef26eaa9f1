// Raw CD sectors made from an ISO image, and the files that describe them
// (cue sheet, CloneCD control file, Alcohol descriptor, Nero chunks), for
// the CD image tests.  What is written is what the reading tools need:
// sync pattern, header and subheader, the data; the error codes are left
// as zeros, which no reader checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dsktest {

enum class cd_mode { mode1, mode2_form1 };

// The 2048-byte sectors of `iso` as raw sectors of 2352 bytes, numbered
// from `first_lba`; with `subchannel` each is followed by 96 bytes of
// subchannel data (2448 bytes a sector).
std::string raw_data_sectors(const std::string& iso, cd_mode mode, std::uint32_t first_lba = 0,
                             bool subchannel = false);
// `count` raw sectors of audio: a tone, never a sync pattern.
std::string audio_sectors(std::uint32_t count);

// One track of a Nero image: where its sectors lie in the image and how
// large each is.
struct nero_track {
    std::uint64_t first_byte;
    std::uint64_t end_byte;
    std::uint16_t sector_bytes;
    std::uint8_t mode;  // Nero's mode byte, as cd-info reads it: 0 mode 1, 6 mode 2, 7 audio
};
// A Nero image of `sectors` with a chain describing `tracks`: disc-at-once
// (DAOX, "NER5" footer) or track-at-once of the first version (ETNF,
// "NERO" footer).
std::string nero_image(const std::string& sectors, const std::vector<nero_track>& tracks, bool version2);

// A CloneCD control file for an image of one data track of `sectors`
// sectors followed by an audio track of `audio` sectors (none when 0).
std::string clonecd_control(cd_mode mode, std::uint32_t sectors, std::uint32_t audio);

// An Alcohol descriptor: its header, which is what tells it.
std::string alcohol_descriptor();

}  // namespace dsktest
