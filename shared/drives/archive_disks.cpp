// libarchive reads the archive through callbacks over a file handle, so
// every call of the system stays in the platform layer (the library is
// loaded on first need, see archive_library.h); only the formats
// and compressions named here are enabled (none that would start another
// program), and every entry is bounded in size.
#include "drives/archive_disks.h"
#include "drives/archive_library.h"

#include <archive.h>
#include <archive_entry.h>

#include <vector>

#include "drives/flux_images.h"
#include "drives/packed_signatures.h"
#include "platform/console.h"
#include "platform/host_files.h"

namespace dsk {

namespace {

std::uint64_t entry_limit = 16ull << 30;
// Headers of an archive read at most (entries, including skipped ones).
constexpr std::size_t header_limit = 1000000;
// Entries read past when an archive is opened again after damage.
constexpr std::size_t reopen_limit = 10000;

// The archive's bytes (a file, or an image taken out of another archive)
// as libarchive's callbacks read them.
struct file_reader {
    std::shared_ptr<image_source> source;
    std::uint64_t size = 0;
    std::uint64_t at = 0;
    std::vector<char> block = std::vector<char>(64 * 1024);
};

la_ssize_t read_block(struct archive*, void* data, const void** buffer) {
    auto& f = *static_cast<file_reader*>(data);
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(f.block.size(), f.size - f.at));
    *buffer = f.block.data();
    if (n == 0) return 0;
    if (!f.source->read(f.at, f.block.data(), n)) return -1;
    f.at += n;
    return static_cast<la_ssize_t>(n);
}

la_int64_t skip_bytes(struct archive*, void* data, la_int64_t request) {
    auto& f = *static_cast<file_reader*>(data);
    if (request <= 0) return 0;
    std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(request), f.size - f.at);
    f.at += n;
    return static_cast<la_int64_t>(n);
}

la_int64_t seek_to(struct archive*, void* data, la_int64_t offset, int whence) {
    auto& f = *static_cast<file_reader*>(data);
    la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<la_int64_t>(f.at)
                                                                   : static_cast<la_int64_t>(f.size);
    la_int64_t to = base + offset;
    if (to < 0 || static_cast<std::uint64_t>(to) > f.size) return ARCHIVE_FATAL;
    f.at = static_cast<std::uint64_t>(to);
    return to;
}

struct archive_closer {
    void operator()(struct archive* a) const { archive_read_free(a); }
};
using archive_ptr = std::unique_ptr<struct archive, archive_closer>;

void enable_filters(struct archive* a) {
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_lzip(a);
    archive_read_support_filter_zstd(a);
}

// libarchive open over the bytes, with archive formats or (`whole`) the
// one raw entry of a compressed file; nothing when it cannot be opened.
// A zip is read from its start, entry by entry, so that one cut short
// still gives the entries before the cut; a zip with a program before it
// (a self-extracting archive) is found by its central directory instead.
struct opened_archive {
    std::unique_ptr<file_reader> file;
    archive_ptr a;
};
enum class archive_formats { archives, zip_by_directory, compressed };
std::optional<opened_archive> open_archive(std::shared_ptr<image_source> source, archive_formats formats) {
    // Bytes that no enabled reader can take are told so without libarchive,
    // which is loaded only for those that one may.
    bool may = formats == archive_formats::compressed ? may_be_compressed(*source)
               : formats == archive_formats::archives ? may_be_archive(*source)
                                                      : may_end_in_zip_directory(*source);
    if (!may) {
        if (formats != archive_formats::archives) return std::nullopt;
        return open_archive(std::move(source), archive_formats::zip_by_directory);
    }
    if (!archive_library_ready()) return std::nullopt;
    opened_archive o;
    o.file = std::make_unique<file_reader>();
    o.file->size = source->size();
    o.file->source = std::move(source);
    o.a.reset(archive_read_new());
    if (!o.a) return std::nullopt;
    struct archive* a = o.a.get();
    enable_filters(a);
    switch (formats) {
        case archive_formats::compressed: archive_read_support_format_raw(a); break;
        case archive_formats::zip_by_directory: archive_read_support_format_zip_seekable(a); break;
        case archive_formats::archives:
            archive_read_support_format_zip_streamable(a);
            archive_read_support_format_7zip(a);
            archive_read_support_format_tar(a);
            archive_read_support_format_rar(a);
            archive_read_support_format_rar5(a);
            archive_read_support_format_cab(a);
            break;
    }
    archive_read_set_callback_data(a, o.file.get());
    archive_read_set_read_callback(a, read_block);
    archive_read_set_skip_callback(a, skip_bytes);
    archive_read_set_seek_callback(a, seek_to);
    if (archive_read_open1(a) != ARCHIVE_OK) {
        if (formats != archive_formats::archives) return std::nullopt;
        return open_archive(std::move(o.file->source), archive_formats::zip_by_directory);
    }
    return o;
}

std::shared_ptr<image_source> file_source(const std::string& path) {
    auto handle = open_read_only(path);
    if (!handle) return nullptr;
    return raw_image(std::move(*handle));
}

std::optional<opened_archive> open_archive(const std::string& path, bool whole) {
    auto source = file_source(path);
    if (!source) return std::nullopt;
    return open_archive(std::move(source), whole ? archive_formats::compressed : archive_formats::archives);
}

// The data of the entry just read as an image; nothing (and `problem`
// set) when it cannot be read whole.
std::shared_ptr<image_source> entry_data(struct archive* a, struct archive_entry* entry, std::string& problem,
                                         bool& fatal) {
    std::uint64_t expected = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0
                                 ? static_cast<std::uint64_t>(archive_entry_size(entry))
                                 : 0;
    if (expected > entry_limit) {
        problem = "too large";
        return nullptr;
    }
    unpacked_image image(expected);
    std::uint64_t total = 0;
    static thread_local std::vector<char> buf(256 * 1024);
    for (;;) {
        la_ssize_t n = archive_read_data(a, buf.data(), buf.size());
        if (n == 0) break;
        if (n < 0) {
            const char* why = archive_error_string(a);
            problem = why ? why : "read error";
            fatal = n == ARCHIVE_FATAL;
            return nullptr;
        }
        total += static_cast<std::uint64_t>(n);
        if (total > entry_limit) {
            problem = "too large";
            return nullptr;
        }
        if (!image.append(buf.data(), static_cast<std::size_t>(n))) {
            problem = "no room for a temporary copy";
            return nullptr;
        }
    }
    return image.finish();
}

}  // namespace

void limit_unpacked_size(std::uint64_t bytes) { entry_limit = bytes; }

packed_kind packed_kind_of(const std::string& path) {
    if (auto o = open_archive(path, false)) {
        struct archive_entry* entry = nullptr;
        int r = archive_read_next_header(o->a.get(), &entry);
        if (r == ARCHIVE_OK || r == ARCHIVE_WARN) return packed_kind::archive;
    }
    if (auto o = open_archive(path, true)) {
        struct archive_entry* entry = nullptr;
        int r = archive_read_next_header(o->a.get(), &entry);
        // The raw format reads any file; it is compressed when a filter
        // other than "none" stands before it.
        if ((r == ARCHIVE_OK || r == ARCHIVE_WARN) && archive_filter_count(o->a.get()) > 1)
            return packed_kind::compressed;
    }
    return packed_kind::none;
}

namespace {

// The compressed file's one entry, opened; nothing when the bytes are not
// compressed.
std::optional<opened_archive> open_compressed(std::shared_ptr<image_source> packed, struct archive_entry*& entry) {
    auto o = open_archive(std::move(packed), archive_formats::compressed);
    if (!o) return std::nullopt;
    int r = archive_read_next_header(o->a.get(), &entry);
    if ((r != ARCHIVE_OK && r != ARCHIVE_WARN) || archive_filter_count(o->a.get()) <= 1) return std::nullopt;
    return o;
}

}  // namespace

std::shared_ptr<image_source> unpack_whole(std::shared_ptr<image_source> packed, const std::string& name) {
    struct archive_entry* entry = nullptr;
    auto o = open_compressed(std::move(packed), entry);
    if (!o) return nullptr;
    std::string problem;
    bool fatal = false;
    auto image = entry_data(o->a.get(), entry, problem, fatal);
    if (!image && !name.empty()) notice("Compressed image " + name + " cannot be read: " + problem + ".");
    return image;
}

std::shared_ptr<image_source> unpack_whole(const std::string& path) {
    auto source = file_source(path);
    return source ? unpack_whole(std::move(source), path) : nullptr;
}

std::shared_ptr<image_source> unpack_start(const std::string& path, std::size_t bytes) {
    auto source = file_source(path);
    struct archive_entry* entry = nullptr;
    auto o = source ? open_compressed(std::move(source), entry) : std::nullopt;
    if (!o) return nullptr;
    unpacked_image image(0);
    static thread_local std::vector<char> buf(64 * 1024);
    for (std::size_t got = 0; got < bytes;) {
        la_ssize_t n = archive_read_data(o->a.get(), buf.data(), std::min(buf.size(), bytes - got));
        if (n <= 0) break;
        if (!image.append(buf.data(), static_cast<std::size_t>(n))) return nullptr;
        got += static_cast<std::size_t>(n);
    }
    return image.finish();
}

struct archive_entries_reader {
    std::string path;
    opened_archive o;
    std::size_t headers = 0;
    bool ended = false;
    // An entry read past the end of a KryoFlux stream set, not yet given.
    std::shared_ptr<image_source> pending;
    std::string pending_name;
};
struct archive_entries::reader : archive_entries_reader {};

archive_entries::archive_entries(std::unique_ptr<reader> r) : reader_(std::move(r)) {}
archive_entries::~archive_entries() = default;

std::unique_ptr<archive_entries> archive_entries::open(const std::string& path) {
    auto o = open_archive(path, false);
    if (!o) return nullptr;
    auto r = std::make_unique<reader>();
    r->path = path;
    r->o = std::move(*o);
    return std::unique_ptr<archive_entries>(new archive_entries(std::move(r)));
}

namespace {

// Opens the archive anew and reads past its first `headers` entries.
bool reopen_after(archive_entries_reader& r, std::size_t headers) {
    auto o = open_archive(r.o.file->source, archive_formats::archives);
    if (!o) return false;
    for (std::size_t i = 0; i < headers; ++i) {
        struct archive_entry* entry = nullptr;
        int got = archive_read_next_header(o->a.get(), &entry);
        if (got != ARCHIVE_OK && got != ARCHIVE_WARN) return false;
    }
    r.o = std::move(*o);
    return true;
}

}  // namespace

std::shared_ptr<image_source> archive_entries::next(std::string& name) {
    reader& r = *reader_;
    for (;;) {
        std::shared_ptr<image_source> image = std::move(r.pending);
        if (image) name = std::move(r.pending_name);
        else image = next_entry(name);
        // The stream files of one set that follow each other are one disk.
        auto stream = image ? parse_stream_name(name) : std::nullopt;
        if (!stream || !looks_like_stream(*image)) return image;
        stream_set_builder set;
        set.add(stream->cylinder, stream->head, *image);
        std::string set_name = name;
        while (auto more = next_entry(name)) {
            auto next = parse_stream_name(name);
            if (!next || next->prefix != stream->prefix || !looks_like_stream(*more) ||
                !set.add(next->cylinder, next->head, *more)) {
                r.pending = std::move(more);
                r.pending_name = std::move(name);
                break;
            }
        }
        name = set_name;
        if (auto disk = set.finish()) return disk;
    }
}

std::shared_ptr<image_source> archive_entries::next_entry(std::string& name) {
    reader& r = *reader_;
    struct archive* a = r.o.a.get();
    while (!r.ended) {
        struct archive_entry* entry = nullptr;
        int got = ARCHIVE_RETRY;
        for (int tries = 0; got == ARCHIVE_RETRY && tries < 3; ++tries) got = archive_read_next_header(a, &entry);
        if (got == ARCHIVE_EOF) break;
        if (got != ARCHIVE_OK && got != ARCHIVE_WARN) {
            // A header that cannot be read leaves no way to the next one.
            const char* why = archive_error_string(a);
            notice("Archive " + r.path + " is damaged (" + (why ? why : "unreadable") + "): no more disks in it.");
            break;
        }
        if (++r.headers > header_limit) {
            notice("Archive " + r.path + " holds too many entries: no more disks in it.");
            break;
        }
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        const char* entry_name = archive_entry_pathname(entry);
        name = entry_name ? entry_name : "";
        std::string problem;
        bool fatal = false;
        if (auto image = entry_data(a, entry, problem, fatal)) return image;
        // After damage inside an entry's data libarchive reads no further:
        // the archive is opened again and read up to the entry after it
        // (where the entries' sizes are stored, without unpacking them).
        if (fatal && (r.headers > reopen_limit || !reopen_after(r, r.headers))) {
            ++passed_over_;
            notice("Archive " + r.path + ": " + name + " cannot be read (" + problem + "): no more disks in it.");
            break;
        }
        ++passed_over_;
        notice("Archive " + r.path + ": " + name + " cannot be read (" + problem + "): going on with the next.");
        a = r.o.a.get();
    }
    r.ended = true;
    return nullptr;
}

}  // namespace dsk
