// The drive layer calls libarchive's functions by their own names, as if
// it were linked with the library; the programs are not.  Each function it
// calls is defined here instead, once, to call the library's own, which
// archive_library_ready finds when it loads the library.  A call of a
// function not in the list below fails to link.
#include "drives/archive_library.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/shared_libraries.h"

#define DSK_ARCHIVE_CALLS(X)                                                                         \
    X(struct archive*, archive_read_new, (void), ())                                                 \
    X(int, archive_read_free, (struct archive * a), (a))                                            \
    X(int, archive_read_support_filter_gzip, (struct archive * a), (a))                             \
    X(int, archive_read_support_filter_bzip2, (struct archive * a), (a))                            \
    X(int, archive_read_support_filter_xz, (struct archive * a), (a))                               \
    X(int, archive_read_support_filter_lzma, (struct archive * a), (a))                             \
    X(int, archive_read_support_filter_lzip, (struct archive * a), (a))                             \
    X(int, archive_read_support_filter_zstd, (struct archive * a), (a))                             \
    X(int, archive_read_support_format_raw, (struct archive * a), (a))                              \
    X(int, archive_read_support_format_zip_seekable, (struct archive * a), (a))                     \
    X(int, archive_read_support_format_zip_streamable, (struct archive * a), (a))                   \
    X(int, archive_read_support_format_7zip, (struct archive * a), (a))                             \
    X(int, archive_read_support_format_tar, (struct archive * a), (a))                              \
    X(int, archive_read_support_format_rar, (struct archive * a), (a))                              \
    X(int, archive_read_support_format_rar5, (struct archive * a), (a))                             \
    X(int, archive_read_support_format_cab, (struct archive * a), (a))                              \
    X(int, archive_read_set_callback_data, (struct archive * a, void* data), (a, data))             \
    X(int, archive_read_set_read_callback, (struct archive * a, archive_read_callback * f), (a, f)) \
    X(int, archive_read_set_skip_callback, (struct archive * a, archive_skip_callback * f), (a, f)) \
    X(int, archive_read_set_seek_callback, (struct archive * a, archive_seek_callback * f), (a, f)) \
    X(int, archive_read_open1, (struct archive * a), (a))                                           \
    X(int, archive_read_next_header, (struct archive * a, struct archive_entry * *entry), (a, entry)) \
    X(la_ssize_t, archive_read_data, (struct archive * a, void* buf, size_t n), (a, buf, n))         \
    X(const char*, archive_error_string, (struct archive * a), (a))                                  \
    X(int, archive_filter_count, (struct archive * a), (a))                                         \
    X(__LA_MODE_T, archive_entry_filetype, (struct archive_entry * e), (e))                          \
    X(const char*, archive_entry_pathname, (struct archive_entry * e), (e))                          \
    X(la_int64_t, archive_entry_size, (struct archive_entry * e), (e))                               \
    X(int, archive_entry_size_is_set, (struct archive_entry * e), (e))

namespace dsk {

namespace {

#define DSK_ARCHIVE_NAME(ret, name, params, args) #name,
constexpr const char* function_names[] = {DSK_ARCHIVE_CALLS(DSK_ARCHIVE_NAME)};
#undef DSK_ARCHIVE_NAME
constexpr std::size_t function_count = sizeof function_names / sizeof function_names[0];

struct archive_library {
    bool tried = false;
    bool ready = false;
    void* functions[function_count] = {};
};

archive_library& library() {
    static archive_library l;
    return l;
}

}  // namespace

bool archive_library_ready() {
    archive_library& l = library();
    if (l.tried) return l.ready;
    l.tried = true;
    std::string why;
    void* handle = load_library(DSK_LIBARCHIVE_SONAME, why);
    for (std::size_t i = 0; handle && i < function_count; ++i)
        if (!(l.functions[i] = library_symbol(handle, function_names[i])))
            why = std::string(DSK_LIBARCHIVE_SONAME) + " has no " + function_names[i];
    l.ready = handle && why.empty();
    if (!l.ready) notice("Compressed images and archives cannot be read: " + why + ".");
    return l.ready;
}

// The library's function `index` of the list; called only once the
// library is ready, since no other call can be made without the archive
// that archive_read_new gives.
void* archive_function(std::size_t index) {
    if (!library().ready) {
        notice(std::string("libarchive's ") + function_names[index] + " called before the library was loaded.");
        std::abort();
    }
    return library().functions[index];
}

}  // namespace dsk

namespace {
enum archive_function_index {
#define DSK_ARCHIVE_INDEX(ret, name, params, args) index_##name,
    DSK_ARCHIVE_CALLS(DSK_ARCHIVE_INDEX)
#undef DSK_ARCHIVE_INDEX
};
}  // namespace

#define DSK_ARCHIVE_DEFINE(ret, name, params, args)                                                 \
    ret name params {                                                                               \
        static const auto real = reinterpret_cast<decltype(&::name)>(dsk::archive_function(index_##name)); \
        return real args;                                                                           \
    }
DSK_ARCHIVE_CALLS(DSK_ARCHIVE_DEFINE)
#undef DSK_ARCHIVE_DEFINE
