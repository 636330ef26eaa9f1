// Bitcell and flux images of floppies, decoded by the drive layer's own FM
// and MFM decoder into the raw image of the disk they hold.  Each is told
// by its content; each gives nothing when the file is not of its format,
// is damaged beyond reading, or holds no sector.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drives/image_source.h"

namespace dsk {

// HFE of versions 1 ("HXCPICFE") and 3 ("HXCHFEV3").
std::shared_ptr<image_source> hfe_image(file_handle& file);
std::shared_ptr<image_source> decode_hfe(image_source& file);

// HxC MFM ("HXCMFM").
std::shared_ptr<image_source> hxc_mfm_image(file_handle& file);
std::shared_ptr<image_source> decode_hxc_mfm(image_source& file);

// 86F ("86BF").
std::shared_ptr<image_source> image_86f(file_handle& file);
std::shared_ptr<image_source> decode_86f(image_source& file);

// SuperCard Pro and Greaseweazle flux ("SCP").
std::shared_ptr<image_source> scp_image(file_handle& file);
std::shared_ptr<image_source> decode_scp(image_source& file);

// KryoFlux stream sets: one file a track, named NAMEcc.h.raw (cc the
// cylinder, two digits or more, h the head), each a stream of flux blocks
// and out-of-band blocks.
struct stream_file {
    unsigned cylinder = 0, head = 0;
    // The file's bytes (only as many as a track's stream may hold).
    std::shared_ptr<image_source> bytes;
};
// The cylinder and head that a stream file's name gives, and the part of
// the name before them; nothing when the name is not of that form.
struct stream_name {
    std::string prefix;
    unsigned cylinder = 0, head = 0;
};
std::optional<stream_name> parse_stream_name(const std::string& name);
// Whether bytes begin as a KryoFlux stream does: an out-of-band block.
bool looks_like_stream(image_source& bytes);
std::shared_ptr<image_source> decode_kryoflux(const std::vector<stream_file>& files);
// A track's stream file is read this far at most (five revolutions of a
// high-density track take about a megabyte).
inline constexpr std::size_t stream_file_limit = 4u << 20;

// A stream set gathered from files that come one after the other (the
// entries of an archive): their bytes kept together, in memory up to
// unpacked_image's limit and beyond it in a temporary file.
class stream_set_builder {
public:
    stream_set_builder() : kept_(0) {}
    // Adds the stream file of a cylinder and head (its first
    // stream_file_limit bytes); false when it cannot be kept.
    bool add(unsigned cylinder, unsigned head, image_source& bytes);
    // The disk that the files added hold; nothing when they hold none.
    std::shared_ptr<image_source> finish();

private:
    struct piece {
        unsigned cylinder, head;
        std::uint64_t at, size;
    };
    unpacked_image kept_;
    std::vector<piece> pieces_;
    std::uint64_t size_ = 0;
    bool failed_ = false;
};
// The stream set that a directory holds: its files NAMEcc.h.raw of the
// one NAME whose cylinder 0, head 0 file begins as a stream does; nothing
// when it holds none.
std::shared_ptr<image_source> kryoflux_directory(const std::string& path);

// The disk that `decode` finds in a file that begins with one of the
// `magics`; nothing for any other file.
std::shared_ptr<image_source> decode_file(file_handle& file, std::initializer_list<std::string_view> magics,
                                          std::shared_ptr<image_source> (*decode)(image_source&));

// A file as an image source for the time of one call, borrowed.
class borrowed_file : public image_source {
public:
    explicit borrowed_file(file_handle& file) : file_(file), size_(file.length().value_or(0)) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* buf, std::size_t n) override {
        return offset <= size_ && n <= size_ - offset && file_.read_at(offset, buf, n);
    }

private:
    file_handle& file_;
    std::uint64_t size_;
};

}  // namespace dsk
