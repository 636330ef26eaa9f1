#include "catalogue/list_rewrite.h"

#include <string>

#include "platform/file_layer.h"

namespace dsk {

namespace {

file_handle open_list(const std::string& path, bool& ok) {
    auto file = open_for_reading(path);
    ok = file.has_value();
    return ok ? std::move(*file) : file_handle();
}

file_handle create_temp(const std::string& path, bool wanted, bool& ok) {
    std::optional<file_handle> file;
    if (wanted) file = create_for_writing(path);
    ok = file.has_value();
    return ok ? std::move(*file) : file_handle();
}

}  // namespace

list_rewrite::list_rewrite(std::string_view base)
    : base_(base),
      place_(place_of_list(base, list_extension)),
      in_(open_list(place_.list, opened_), std::string(base) + std::string(list_extension)),
      out_(create_temp(place_.temp, opened_, created_)) {
    // The temporary file is forced onto stable storage before it becomes
    // the list; writing it out as it grows keeps that wait short.
    out_.write_back_early();
    in_.feed(&out_);
}

}  // namespace dsk
