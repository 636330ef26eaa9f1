// CD images that keep more of a CD than its 2048-byte data sectors: raw
// sectors of 2352 bytes (with or without subchannel data), the sheets that
// describe their tracks (cue sheet, CloneCD, Alcohol), and Nero's images.
// Each reader finds the first data track and gives its 2048-byte sectors,
// in which the CD file system reader then finds the CD.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "drives/image_source.h"

namespace dsk {

// The bytes a sector of a track of `mode` takes in its file, as cue sheets
// name modes (MODE1/2048, MODE1/2352, MODE2/2336, MODE2/2352, AUDIO...;
// any case); 0 for a mode it does not know.
std::uint32_t sector_bytes_of_mode(std::string_view mode);
// Whether a track of that mode holds data (2048-byte sectors of a file system).
bool is_data_mode(std::string_view mode);

// The data track whose sectors lie from `first_byte` of `file` up to
// `end_byte` (or the file's end), read as 2048-byte sectors: its sectors are of
// `sector_bytes` (2048, 2336, 2352 or 2448, the last with subchannel data
// after each), or where that is 0 of whichever size shows a CD there.
// Raw sectors tell their mode (1 or 2 form 1) in their header.  Nothing
// when the track's sixteenth sector holds no CD volume descriptor.
inline constexpr std::uint64_t to_the_end = UINT64_MAX;
std::shared_ptr<image_source> data_track_at(std::shared_ptr<image_source> file, std::uint64_t first_byte,
                                            std::uint64_t end_byte, std::uint32_t sector_bytes);

// The regular file (or block device) at `path`, its last part matched
// without regard to case, as sheets written on MS-DOS spell names in any
// case; nothing when there is none.
std::optional<file_handle> open_track_file(const std::string& path);
// The file beside `path` of the same name but the extension `ext`
// (".img", any case).
std::optional<file_handle> open_image_beside(const std::string& path, const std::string& ext);

// A file of raw sectors (2336, 2352 or 2448 bytes) whose data track begins
// it: told by the sync pattern that begins a raw sector and "CD001" in the
// data of its sixteenth sector.  Nothing for any other file.
std::shared_ptr<image_source> raw_cd_image(std::shared_ptr<image_source> file);

// The first data track of the cue sheet at `path` (a text file whose name
// ends in .cue), read from the file that the sheet names beside it.
// Nothing when the file is no cue sheet or the track cannot be found.
std::shared_ptr<image_source> cue_sheet_image(const std::string& path);
// Why a cue sheet gives no disk, for the banner; empty when `path` is no
// cue sheet, or one that gives a disk.
std::string cue_sheet_refusal(const std::string& path);

// The first data track of a CloneCD control file (it begins "[CloneCD]"),
// read from the .img beside it.
std::shared_ptr<image_source> clonecd_image(const std::string& path, image_source& file);

// The data of an Alcohol descriptor (it begins "MEDIA DESCRIPTOR"), read
// from the .mdf beside it.
std::shared_ptr<image_source> alcohol_image(const std::string& path, image_source& file);

// The first data track of a Nero image (its last bytes point at its list
// of tracks), read from the image itself.
std::shared_ptr<image_source> nero_image(std::shared_ptr<image_source> file);

}  // namespace dsk
